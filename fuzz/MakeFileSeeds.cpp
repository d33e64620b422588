// Writes the seeds of the file fuzzer: make_file_seeds fuzz/seeds/file

#include <fstream>
#include <iostream>

#include "support/Bytes.h"
#include "support/GigBuilder.h"

namespace Varnox::test {
namespace {

/// What sets one of the least files apart besides its byte order, cues and dimensions.
struct Variant {
    // Goes into "vers"; a 3 also moves the cells' cue numbers within "3lnk".
    int version = 2;
    Bytes firstCell = Bytes();   ///< Chunks behind the first cell's "wsmp".
    Bytes secondCell = Bytes();  ///< The chunks of the second of the two cells.
};

/// The least that exercises every reader, so that most mutations hit something that is parsed.
std::string Minimal(std::endian order, const Bytes& cues, const Bytes& slots,
                    const Variant& variant = {}) {
    // Each nested piece starts from this, so that its numbers follow the file's byte order.
    // Whatever the caller passes in has to be in that order already.
    const auto bytes = [order] { return Bytes(order); };
    // The DLS layout: a 20-byte header with unity note 60 and one loop, then the loop's 16 bytes,
    // which cover frames 1 and 2 of the four in `wave`.
    const Bytes wsmp = bytes().U32(20).U16(60, 0).U32(0, 0, 1).U32(16, 1, 1, 2);
    // Behind the four-byte cell count there is room for five slots of eight bytes, 4 + 5 * 8 = 44,
    // or in version 3 for eight, 4 + 8 * 8 = 68.
    const size_t cuesAt = variant.version == 3 ? 68 : 44;
    // Cell 0 uses cue 0 and cell 1 uses cue 1; which wave that means is up to `cues`.
    const Bytes links = bytes().U32(2).Raw(slots).PadTo(cuesAt).U32(0, 1);
    const Bytes region =
        bytes()
            .Chunk("rgnh", bytes().U16(0, 127, 0, 127, 1, 0, 0))
            .Chunk("wsmp", wsmp)
            .Chunk("wlnk", bytes().U32(0, 1, 1))
            .List("lar2", bytes().Chunk("art2", bytes().U32(8, 1).U16(1, 2, 3, 4).U32(5)))
            .Chunk("3lnk", links)
            .List("3prg", bytes()
                              .List("3ewl", bytes().Chunk("wsmp", wsmp).Raw(variant.firstCell))
                              .List("3ewl", variant.secondCell));
    const Bytes instrument = bytes()
                                 .Chunk("insh", bytes().U32(1, 0x305, 7))
                                 .List("lrgn", bytes().List("rgn ", region))
                                 .List("lart", bytes().Chunk("art1", bytes().U32(8, 0)));
    const Bytes wave = bytes()
                           .Chunk("fmt ", bytes().U16(1, 2).U32(44100, 176400).U16(4, 16))
                           .Chunk("data", bytes().U16(1, 2, 3, 4, 5, 6, 7, 8));
    // The cue count in "ptbl" stays 2 however long `cues` is, so twice the bytes make cues of
    // eight bytes each.
    return bytes()
        .Chunk("vers", bytes().U16(0, variant.version, 0, 0))
        .Chunk("colh", bytes().U32(1))
        .Chunk("dlid", "0123456789abcdef")
        .List("INFO", bytes().Chunk("INAM", "odd"))
        .List("lins", bytes().List("ins ", instrument))
        .Chunk("ptbl", bytes().U32(8, 2).Raw(cues))
        .List("wvpl", bytes().List("wave", wave).List("wave", wave))
        .Riff("DLS ");
}

void WriteMinimalFiles(const std::string& directory) {
    // Where the second wave starts in "wvpl", counted from the first: 12 bytes of list header, 24
    // of "fmt " and 24 of "data". It has to change along with `wave` in Minimal.
    constexpr uint32_t kSecondWave = 60;
    constexpr auto little = std::endian::little;
    constexpr auto big = std::endian::big;
    const auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(directory + name, std::ios::binary) << bytes;
    };
    // One bit and two zones, in the eight bytes that a slot takes.
    const auto slot = [](::gig::dimension_t kind) { return Bytes().U8(kind, 1, 0, 0, 2).PadTo(8); };
    const Bytes cues = Bytes().U32(0, kSecondWave);
    const Bytes velocity = slot(::gig::dimension_velocity);
    const Bytes layer = slot(::gig::dimension_layer);

    write("/minimal.dls", Minimal(little, cues, velocity));
    // The cues are swapped, so that cell 0 plays the second wave. The slot consists of single
    // bytes and therefore suits either byte order.
    write("/big-endian.dls", Minimal(big, Bytes(big).U32(kSecondWave, 0), velocity));
    // The second cue's upper half is 1, which names the first extension file, and its lower half
    // is the offset there. The fuzzer links that name to the input itself, so the wave is found.
    write("/extended.gig", Minimal(little, Bytes().U32(0, 0, 1, kSecondWave), velocity));
    // An empty slot comes first, so the only dimension is not where a reader would first look for
    // it.
    write("/slot-gap.gig", Minimal(little, cues, Bytes().Zeros(8).Raw(velocity)));
    // Two dimensions of one bit call for four cells, and of the same kind at that, while the file
    // has only its two.
    write("/two-layers.gig", Minimal(little, cues, Bytes().Raw(layer).Raw(layer)));

    // Version 2 stores no upper limits, so without "3ewa" cell 0 splits the velocities in
    // halves. The second cell answers velocity with a curve of its own.
    constexpr uint8_t kLinearCurve = 9, kPlainScaling = 20;
    // The curve, a zero and the scaling land in bytes 96 to 98. The padding in the next statement
    // then fills the chunk up to the 140 that its first field states.
    const Bytes parameters = Bytes().U32(140).PadTo(96).U8(kLinearCurve, 0, kPlainScaling);
    const Bytes shortParameters = Bytes().Chunk("3ewa", Bytes(parameters).PadTo(140));
    write("/version2-cell-without-parameters.gig",
          Minimal(little, cues, velocity, {.secondCell = shortParameters}));
    // Version 3 cells may have parameters as short as version 2 writes them, without the upper
    // limits; those that an edit gives them must still be saved.
    write("/version3-short-parameters.gig",
          Minimal(little, cues, velocity,
                  {.version = 3, .firstCell = shortParameters, .secondCell = shortParameters}));
}

void WriteVersion2(const std::string& path) {
    GigBuilder gig(2);
    const SampleId plain = gig.AddSample({.frames = 40, .loop = {5, 20, LoopKind::Backward, 2}});
    // The loop covers frames 2040 to 2069 and so crosses frame 2048, where compressed 16-bit audio
    // begins its second block.
    const SampleId packed = gig.AddSample({.frames = 2100, .loop = {2040, 30}, .modes = {1, 0}});
    const SampleId stereo = gig.AddSample({.frames = 50, .channels = 2, .modes = {1, 0}});
    gig.AddInstrument()
        .AddRegion(0, 127)
        .Dimension(::gig::dimension_velocity, 3)
        .Samples({plain, packed, stereo});
    gig.Write(path);
}

void WriteVersion3(const std::string& path) {
    GigBuilder gig(3);
    const SampleId plain = gig.AddSample({.frames = 20, .bits = 24});
    // At 24 bits a compressed block has 256 frames, and this loop, from 200 to 289, again runs
    // across a boundary.
    const SampleId packed = gig.AddSample({.frames = 600,
                                           .channels = 2,
                                           .bits = 24,
                                           .loop = {200, 90, LoopKind::Bidirectional, 1},
                                           .modes = {2, 3, 4, 5}});
    InstrumentPlan& instrument = gig.AddInstrument();
    // Key 60 belongs to the second region below, so the controller sets off a note with layers.
    instrument.ControllerTrigger(64, {{.TriggerPoint = 64, .Key = 60}});
    instrument.AddRegion(0, 59, plain);
    instrument.AddRegion(60, 127)
        .Dimension(::gig::dimension_layer, 2)
        .Dimension(::gig::dimension_modwheel, 2)
        .Samples({packed, plain});
    // Puts a sample into a group added for it, so that the samples do not all share one.
    gig.Edit([](::gig::File& file) { file.AddGroup()->AddSample(file.GetFirstSample()); });
    gig.Write(path);
}

/// Switches on all that a voice can do, with stages short enough for the fuzzer's piece to pass.
void Modulate(::gig::DimensionRegion& cell, uint32_t index) {
    using Source = ::gig::leverage_ctrl_t;
    // Cells take these in turn: 0 to 3 get one each, and 4 would begin again.
    constexpr ::gig::vcf_type_t kFilters[] = {::gig::vcf_type_lowpassturbo,
                                              ::gig::vcf_type_bandpass, ::gig::vcf_type_highpass,
                                              ::gig::vcf_type_bandreject};
    cell.EG1Attack = cell.EG2Attack = cell.EG3Attack = 0.004;
    cell.EG1Decay2 = cell.EG2Decay2 = 0.5;
    cell.EG1Release = cell.EG2Release = 0.01;
    cell.EG1Sustain = cell.EG2Sustain = 600;
    // Odd cells hold their level, while even ones go on falling through the second decay, so both
    // ways through the envelope are taken.
    cell.EG1InfiniteSustain = cell.EG2InfiniteSustain = cell.EG1Hold = index % 2;
    cell.EG1Controller = {Source::type_velocity};
    cell.EG2Controller = {Source::type_channelaftertouch};
    cell.EG1ControllerAttackInfluence = cell.EG2ControllerDecayInfluence = 1;
    cell.EG3Depth = -300;

    cell.LFO1Frequency = cell.LFO2Frequency = cell.LFO3Frequency = 9;
    cell.LFO1InternalDepth = cell.LFO2InternalDepth = cell.LFO3InternalDepth = 200;
    cell.LFO1ControlDepth = cell.LFO2ControlDepth = cell.LFO3ControlDepth = 400;
    cell.LFO1Controller = ::gig::lfo1_ctrl_internal_breath;
    cell.LFO2Controller = ::gig::lfo2_ctrl_internal_foot;
    cell.LFO3Controller = ::gig::lfo3_ctrl_internal_aftertouch;

    cell.VCFEnabled = cell.VCFKeyboardTracking = true;
    cell.VCFType = kFilters[index % std::size(kFilters)];
    cell.VCFCutoff = cell.VCFResonance = cell.VCFKeyboardTrackingBreakpoint = 60;
    // Even cells hand cutoff, resonance and attenuation to controllers and odd ones keep them
    // fixed. With the order of kFilters, the turbo lowpass and the highpass are the ones that get
    // swept.
    if (index % 2 == 0) {
        cell.SetVCFCutoffController(::gig::vcf_cutoff_ctrl_modwheel);
        cell.VCFResonanceController = ::gig::vcf_res_ctrl_generalpurpose3;
        cell.AttenuationController = {Source::type_controlchange, 2};
        cell.Crossfade = {0, 10, 100, 127};
    }
    // Lies ahead of the loops in WriteModulated, which start at frames 10 and 5.
    cell.SampleStartOffset = 3;
    cell.ReleaseTriggerDecay = 4;
}

void WriteModulated(const std::string& path) {
    GigBuilder gig;
    const SampleId mono = gig.AddSample({.frames = 60, .loop = {10, 40}});
    const SampleId stereo =
        gig.AddSample({.frames = 30, .channels = 2, .bits = 24, .loop = {5, 20}});
    // Two dimensions of two zones give four cells, as many as there are filter types in Modulate.
    // The release trigger dimension is what gives ReleaseTriggerDecay something to act on.
    gig.AddInstrument()
        .AddRegion(0, 127)
        .Dimension(::gig::dimension_layer, 2)
        .Dimension(::gig::dimension_releasetrigger, 2)
        .Samples({mono, stereo})
        .Edit(Modulate);
    gig.Write(path);
}

void WriteSwitched(const std::string& path) {
    GigBuilder gig;
    const SampleId sample = gig.AddSample({.frames = 60, .loop = {0, 60, LoopKind::Forward, 9}});
    // The switches take keys 0 to 21, and the regions begin at 22, so that no key is both.
    InstrumentPlan& first = gig.AddInstrument().KeySwitches(0, 21);
    // The controller plays key 70 when it rises through 64 and again when it falls through 30;
    // that key lies in the round robin region. The velocity of 255 is beyond the MIDI range.
    first.ControllerTrigger(1, {{.TriggerPoint = 64, .Key = 70, .Velocity = 255},
                                {.TriggerPoint = 30, .Descending = true, .Key = 70}});
    // Shares key group 1 with the region below, so that a note in one can cut off a note in the
    // other.
    first.AddRegion(22, 60, sample).KeyGroup(1).Dimension(::gig::dimension_keyboard, 2);
    first.AddRegion(61, 127, sample).KeyGroup(1).Dimension(::gig::dimension_roundrobin, 2);
    gig.AddInstrument().AddRegion(0, 127, sample).Dimension(::gig::dimension_random, 2);
    gig.Write(path);
}

/// Each is only a little longer than a sample's cache.
void WriteStreamedFiles(const std::string& directory) {
    // With 32768 frames in the cache, 232 are left to come from disk.
    constexpr uint32_t kFrames = 33000;
    WriteGig(directory + "/streamed.gig", {.frames = kFrames, .modes = {1}});
    // The loop runs from 30000 to 32900 and so crosses the end of the cache. Index 1 takes the odd
    // path through Modulate: a bandpass without controllers, and a sustain that does not die away.
    WriteGig(directory + "/streamed-loop.gig",
             {.frames = kFrames, .loop = {30000, 2900, LoopKind::Bidirectional, 2}},
             [](::gig::DimensionRegion& cell) { Modulate(cell, 1); });
    // This loop ends at 32500, still within the cache, so only the frames behind it have to be
    // streamed.
    WriteGig(directory + "/streamed-stereo.gig", {.frames = kFrames,
                                                  .channels = 2,
                                                  .bits = 24,
                                                  .loop = {32000, 500, LoopKind::Backward, 3},
                                                  .modes = {5}});
}

}  // namespace
}  // namespace Varnox::test

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "Usage: make_file_seeds DIRECTORY\n";
        return 1;
    }
    // Has to exist already, since std::ofstream creates no directories, and needs no slash at its
    // end, because each name brings one. Existing seeds of the same names are overwritten.
    const std::string directory = argv[1];
    Varnox::test::WriteMinimalFiles(directory);
    Varnox::test::WriteVersion2(directory + "/version2.gig");
    Varnox::test::WriteVersion3(directory + "/version3.gig");
    Varnox::test::WriteModulated(directory + "/modulated.gig");
    Varnox::test::WriteSwitched(directory + "/switched.gig");
    Varnox::test::WriteStreamedFiles(directory);
}
