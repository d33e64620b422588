/*
 * Provides an instrument that covers the whole keyboard with three differently built regions, and
 * random channel messages to play it with. The messages depend only on the generator passed in, so
 * equal seeds give equal performances.
 */
#include "support/BusyPlay.h"

#include "engines/gig/Midi.h"

namespace Varnox::test {

using namespace gig::midi;

GigBuilder BusyInstrument() {
    GigBuilder gig;
    const std::vector<SampleId> samples = {
        gig.AddSample({.frames = 500}),
        gig.AddSample({.frames = 3000, .channels = 2, .bits = 24, .loop = {100, 900}}),
        gig.AddSample({.frames = 60'000, .loop = {1000, 50'000, LoopKind::Bidirectional}}),
        gig.AddSample({.frames = 60'000, .channels = 2, .compressed = true})};
    const auto modulated = [](::gig::DimensionRegion& cell) {
        cell.VCFEnabled = true;
        cell.VCFCutoff = 90;
        cell.LFO1InternalDepth = cell.LFO2InternalDepth = cell.LFO3InternalDepth = 200;
    };

    InstrumentPlan& instrument = gig.AddInstrument();
    instrument.KeySwitches(0, 3).ControllerTrigger(kSustain, {{.TriggerPoint = 64, .Key = 60}});
    instrument.AddRegion(0, 39)
        .Dimension(::gig::dimension_keyboard, 4)
        .Samples(samples)
        .KeyGroup(1);
    instrument.AddRegion(40, 79)
        .Dimension(::gig::dimension_layer, 2)
        .Dimension(::gig::dimension_releasetrigger, 2)
        .Samples(samples)
        .Edit(modulated);
    instrument.AddRegion(80, 127).Dimension(::gig::dimension_random, 4).Samples(samples);
    return gig;
}

std::array<uint8_t, 3> RandomMessage(std::minstd_rand& random) {
    // Repeated entries are weights: three in ten messages are note-ons, two are note-offs and two
    // are controllers.
    constexpr uint8_t kStatuses[] = {0x90, 0x90, 0x90, 0x80, 0x80, 0xB0, 0xB0, 0xA0, 0xD0, 0xE0};
    // Poly mode is listed twice, so it is chosen twice as often as mono mode.
    constexpr uint8_t kMeaningful[] = {kSustain,    kSostenuto,  kPortamento, kPortamentoTime,
                                       kRpnLsb,     kRpnMsb,     kDataEntry,  kMonoModeOn,
                                       kPolyModeOn, kPolyModeOn, kPan,        kAllNotesOff};
    const auto below = [&](size_t limit) { return static_cast<uint8_t>(random() % limit); };

    const uint8_t status = kStatuses[below(std::size(kStatuses))];
    const bool meaningful = status == 0xB0 && below(2);
    // The range is 0 to 129, so 128 and 129 are the values that do not fit into seven bits.
    const uint8_t data1 = meaningful ? kMeaningful[below(std::size(kMeaningful))] : below(130);
    // A quarter of the values are 0, 1 or 2, which makes note-ons with velocity 0 common.
    const uint8_t data2 = below(4) ? below(130) : below(3);
    return {static_cast<uint8_t>(status | below(2)), data1, data2};
}

}  // namespace Varnox::test
