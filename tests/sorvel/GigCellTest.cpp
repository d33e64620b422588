/*
 * Tests the parameters of a single cell of a gig region, from the bytes of its "3ewa" chunk to the
 * fields and back. EveryField builds a chunk with known values, LoadCellWith replaces bytes of it
 * by offset, and SavedParameters saves, reloads and returns the chunk as it is on disk. Around
 * this round trip the tests cover limits, codes that cannot be saved, and the velocity tables
 * derived from curve, depth and scaling. Those tables may be shared by cells of several files, so
 * copying, deletion and use on two threads are tested as well.
 */
#include <cmath>
#include <map>
#include <thread>

#include "GigFixture.h"

namespace Varnox::test {
namespace {

using Cell = gig::DimensionRegion;
using testing::DoubleNear;

struct GigCell : GigFixture {
    /// A "3ewa" chunk in which every field has a value of its own. What no field covers is 0xEE.
    static String EveryField() {
        // A gap that a save fills with zeros, or a field read from the wrong place, shows up
        // against this pattern.
        constexpr int kGap = 0xEEEE;
        Bytes body = Bytes().U32(148, Exponent(1), Exponent(2));
        body.U16(kGap, 3, kGap, -4, kGap, 5, kGap, -6).U32(Exponent(7), Exponent(8));
        // From the lowest bit up, the byte after a controller code holds the invert flag and then
        // attack, decay and release influence with two bits each. The first one gives true, 1, 2
        // and 3.
        body.U16(kGap, 9).U32(Exponent(10)).U8(3, 0b0'11'10'01'1, 255, 0b0'01'11'10'0);
        body.U32(Exponent(11), Exponent(12), Exponent(13)).U16(kGap, 14).U32(Exponent(15));
        // The largest number stands for an endless sustain in place of a decay time.
        body.U16(kGap, 16).U32(Exponent(17)).U16(kGap, 18).U32(0x7FFFFFFF).U16(kGap, 19);
        // A curve and its depth share one byte as curve * 5 + depth, so 14 is curve 2 with depth
        // 4, and 7 is curve 1 with depth 2.
        body.U32(Exponent(20)).U16(kGap, 21).U8(14, 7, 22, 23).U16(kGap, kGap, 24, kGap);
        body.U8(0b100001, 70, 1, 0xEE, 0b1110'0010, 47, 0b1100'0011, 0b0110'0100);
        body.U16(-1200, kGap).U8(25 << 2, 0b10).U16(kGap).U8(26, 0xEE).U16(kGap);
        // The top bit of a byte is a flag beside a 7-bit number. The 30 stands without it because
        // the flag for dynamic resonance is on when its bit is clear.
        body.U8(27).U16(kGap).U8(0x80, 0x80 | 28, 0x84, 0x80 | 29, 0xEE, 30, 0x80 | 31, 13, 0);
        return body.U8(1, 2, 3, 4, 5, 6, 7, 8).Str();
    }

    /// The stored form of about `value` seconds or hertz.
    static int32_t Exponent(double value) {
        // The number is a logarithm to a base just above 1: 1 is stored as 0, a doubling adds 1200
        // * 65536, and values below 1 are negative. The cast drops the fraction, hence the
        // tolerance in the test of the fields.
        return static_cast<int32_t>(std::log(value) / std::log(1.000000008813822));
    }

    Cell& LoadCell(std::string_view parameters) {
        // The gain of 13107200 is 200 * 65536, or 20 dB in tenths, which is read as an attenuation
        // factor of 0.1. The four bytes after it are the crossfade.
        const Bytes sampler = Bytes().U32(20).U16(60, 0).U32(13107200).U8(10, 20, 30, 40).U32(0);
        const Bytes cell = Bytes().Chunk("wsmp", sampler).Chunk("3ewa", parameters);
        return *LoadRegion(Links({}, {0}).Raw(Cells({cell}))).DimensionRegions[0];
    }

    Cell& LoadCellWith(const std::map<size_t, uint8_t>& bytes) {
        String parameters = EveryField();
        // The offsets count from the start of the chunk, so its size word takes 0 to 3.
        for (const auto& [offset, value] : bytes) parameters[offset] = static_cast<char>(value);
        return LoadCell(parameters);
    }

    String SavedParameters() {
        // The reload replaces the open file, so a test that needs the edited values afterwards has
        // to copy them first.
        SaveAndReload();
        return RegionOnDisk("3prg/3ewl/3ewa");
    }
};

TEST_F(GigCell, EveryParameterIsReadFromItsPlace) {
    const Cell& cell = LoadCell(EveryField());
    // In the order of the chunk, in which the plain numbers count up.
    const auto all = [](auto... values) { return std::vector{static_cast<double>(values)...}; };
    // The two depths that are stored as negative numbers are negated here to fit into the count.
    const std::vector<double> numbers =
        all(cell.LFO3Frequency, cell.EG3Attack, cell.LFO1InternalDepth, -cell.LFO3InternalDepth,
            cell.LFO1ControlDepth, -cell.LFO3ControlDepth, cell.EG1Attack, cell.EG1Decay1,
            cell.EG1Sustain, cell.EG1Release, cell.LFO1Frequency, cell.EG2Attack, cell.EG2Decay1,
            cell.EG2Sustain, cell.EG2Release, cell.LFO2ControlDepth, cell.LFO2Frequency,
            cell.LFO2InternalDepth, cell.EG1PreAttack, cell.EG2Decay2, cell.EG2PreAttack,
            cell.VelocityResponseCurveScaling, cell.AttenuationControllerThreshold,
            cell.SampleStartOffset, cell.Byte120Value, cell.VelocityUpperLimit,
            cell.ReleaseTriggerDecay, cell.VCFCutoff, cell.VCFVelocityScale, cell.VCFResonance,
            cell.VCFKeyboardTrackingBreakpoint);
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_NEAR(numbers[i], i + 1, 1e-5);

    EXPECT_EQ(all(cell.EG1Controller.controller_number, cell.EG1ControllerInvert,
                  cell.EG1ControllerAttackInfluence, cell.EG1ControllerDecayInfluence,
                  cell.EG1ControllerReleaseInfluence, cell.EG1InfiniteSustain, cell.EG1Hold),
              all(1, true, 1, 2, 3, true, true));
    EXPECT_EQ(all(cell.EG2Controller.type, cell.EG2ControllerInvert,
                  cell.EG2ControllerAttackInfluence, cell.EG2ControllerDecayInfluence,
                  cell.EG2ControllerReleaseInfluence, cell.EG2InfiniteSustain, cell.EG3Depth),
              all(gig::leverage_ctrl_t::type_velocity, false, 2, 3, 1, false, -1200));
    EXPECT_EQ(all(cell.LFO1Controller, cell.LFO1Sync, cell.LFO1FlipPhase, cell.LFO2Controller,
                  cell.LFO2Sync, cell.LFO2FlipPhase, cell.LFO3Controller, cell.LFO3Sync),
              all(4, true, false, 3, false, true, 2, true));
    EXPECT_EQ(
        all(cell.VCFEnabled, cell.VCFType, cell.VCFCutoffController, cell.VCFCutoffControllerInvert,
            cell.VCFResonanceController, cell.VCFResonanceDynamic, cell.VCFKeyboardTracking),
        all(true, gig::vcf_type_lowpassturbo, gig::vcf_cutoff_ctrl_foot, true, 2, true, true));
    EXPECT_EQ(all(cell.VelocityResponseCurve, cell.VelocityResponseDepth,
                  cell.ReleaseVelocityResponseCurve, cell.ReleaseVelocityResponseDepth,
                  cell.VCFVelocityCurve, cell.VCFVelocityDynamicRange),
              all(2, 4, 1, 2, 2, 3));
    // A pan byte above 63 means 63 minus the byte, so 70 is read as -7. The pitch track flag is
    // off because its bit is set.
    EXPECT_EQ(all(cell.PitchTrack, cell.DimensionBypass, cell.Pan, cell.AttenuationController.type,
                  cell.InvertAttenuationController, cell.DimensionUpperLimits[7]),
              all(false, 2, -7, gig::leverage_ctrl_t::type_channelaftertouch, true, 8));
    EXPECT_THAT(cell.Crossfade, testing::FieldsAre(10, 20, 30, 40));
    EXPECT_THAT(cell.SampleAttenuation, DoubleNear(0.1, 1e-9));
}

TEST_F(GigCell, AnUntouchedCellIsSavedByteForByte) {
    LoadCell(EveryField());
    EXPECT_EQ(SavedParameters(), EveryField());
    EXPECT_THAT(opened->Cell().Crossfade, testing::FieldsAre(10, 20, 30, 40));

    // This form ends before the eight limits. It has to stay at 140 bytes when saved, as long as
    // no limit is set.
    const String older = Bytes().U32(140).Str() + EveryField().substr(4, 136);
    EXPECT_THAT(LoadCell(older).DimensionUpperLimits, testing::Each(0));
    EXPECT_EQ(SavedParameters(), older);
}

TEST_F(GigCell, AShortChunkGrowsOnlyToKeepUpperLimits) {
    // Up to 147 bytes a chunk has no room for the eight limits, which then read as not given.
    for (const size_t size : {140, 147}) {
        const String fields = EveryField().substr(4, 136);
        // The longer one has 7 bytes after the known fields, one too few for the limits, so they
        // must not be taken for some of them.
        const String shorter = Bytes().U32(size).Str() + fields + String(size - 140, '\xEE');
        Cell& cell = LoadCell(shorter);
        ASSERT_THAT(cell.DimensionUpperLimits, testing::Each(0)) << size;
        // One limit is enough to make the chunk grow to 148 bytes. The other seven are written as
        // 0, and the filler is gone.
        cell.DimensionUpperLimits[2] = 90;
        EXPECT_EQ(SavedParameters(),
                  Bytes().U32(148).Str() + fields + Bytes().U8(0, 0, 90).PadTo(8).Str())
            << size;
        EXPECT_THAT(opened->Cell().DimensionUpperLimits,
                    testing::ElementsAre(0, 0, 90, 0, 0, 0, 0, 0));
    }
}

TEST_F(GigCell, TimesOutsideTheFormatAreLimited) {
    // Zero, negative times and NaN have no logarithm to store and become the smallest number. The
    // upper limit stops one short of INT32_MAX, which is the mark of an endless sustain.
    const std::pair<double, int32_t> cases[] = {{0.5, Exponent(0.5)},
                                                {0, INT32_MIN},
                                                {-1, INT32_MIN},
                                                {NAN, INT32_MIN},
                                                {1e300, INT32_MAX - 1}};
    for (const auto& [seconds, stored] : cases) {
        LoadCell(EveryField()).EG1Attack = seconds;
        EXPECT_EQ(SavedParameters().substr(28, 4), Bytes().U32(stored).Str()) << seconds;
    }
}

TEST_F(GigCell, OddCodesAreLimitedOrRefused) {
    // The lowest pan is -64, stored as 127, and larger bytes are limited to it.
    for (const auto& [byte, pan] :
         std::map<uint8_t, int>{{63, 63}, {64, -1}, {127, -64}, {200, -64}})
        EXPECT_EQ(LoadCellWith({{109, byte}}).Pan, pan);
    EXPECT_EQ(GigError([&] { LoadCellWith({{44, 2}}); }), "Unknown leverage controller type.");

    // Code 20 would be curve 4, which does not exist. The cell still loads and answers with a
    // straight line, but it cannot be saved.
    EXPECT_DOUBLE_EQ(LoadCellWith({{96, 20}, {98, 0}}).GetVelocityAttenuation(64), 64 / 127.0);
    const String before = ReadFile(path);
    EXPECT_EQ(GigError([&] { opened->file.Save(); }),
              "Could not update DimensionRegion's chunk, unknown VelocityResponseCurve selected");

    LoadCellWith({{96, 20}, {98, 0}}).EG2Controller = {gig::leverage_ctrl_t::type_controlchange, 7};
    // A valid curve clears the first obstacle, so that the save gets as far as the controller, for
    // whose number there is no code.
    opened->Cell().SetVelocityResponseCurve(gig::curve_type_linear);
    EXPECT_EQ(GigError([&] { opened->file.Save(); }),
              "leverage controller number is not supported by the gig format");
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(GigCell, VelocityTablesFollowTheirCurveAndScaling) {
    const double between = (17 + 40 * 3 / 35.0) / 127;  // at 60, from (57, 17) to (92, 57)
    const double high = 100 / 127.0;
    const struct {
        uint8_t code, scaling, velocity;
        double factor;
    } cases[] = {
        {0, 0, 60, between},
        {0, 40, 60, 2 * between},
        {5, 40, 100, 1},
        {5, 10, 20, 10 / 127.0},
        {5, 10, 100, high / (3 - 2 * high)},
        {9, 20, 1, 1},
        {9, 20, 0, 0},
        {12, 20, 79, 74 / 127.0},
        {5, 20, 255, 1},
    };
    for (const auto& [code, scaling, velocity, factor] : cases)
        EXPECT_NEAR(LoadCellWith({{96, code}, {98, scaling}}).GetVelocityAttenuation(velocity),
                    factor, 1e-12)
            << +code << ' ' << +scaling << ' ' << +velocity;

    // The release and the cutoff each have a curve of their own in place of the first.
    Cell& cell = LoadCellWith({{97, 0}, {138, 0}});
    EXPECT_NEAR(cell.GetVelocityRelease(67), 73 / 127.0, 1e-12);
    EXPECT_NEAR(cell.GetVelocityCutoff(77), 70 / 127.0, 1e-12);
    // While a controller was set, the stored scale had no effect and the factor was the plain 70 /
    // 127. The setter has to bring in the table for the new scale.
    cell.SetVCFCutoffController(gig::vcf_cutoff_ctrl_none);  // now the scale of 29 counts
    EXPECT_NEAR(cell.GetVelocityCutoff(77), 70 / 127.0 * 29 / 20, 1e-12);
}

TEST_F(GigCell, AnAssignedCellOwnsItsLoopsAndKeepsItsPlace) {
    gig::Instrument& instrument =
        Load({3, Waves(1), {Regions({Cells({UnityNote(50)}), Cells({UnityNote(70)})})}})
            .Instrument();
    const DLS::sample_loop_t loop{16, 0, 5, 6};
    opened->Cell().AddSampleLoop(&loop);
    Cell& target = *opened->Region(1).DimensionRegions[0];
    // The assignment takes over the parameters and copies the loop, but the target must stay in
    // its own region.
    target = opened->Cell();
    EXPECT_EQ(target.GetParent(), &opened->Region(1));
    // Deleting the source before the save would leave the target with dead loops if the two shared
    // them.
    instrument.DeleteRegion(&opened->Region(0));

    const Cell& saved = SaveAndReload().Cell();
    EXPECT_EQ(saved.UnityNote, 50);
    EXPECT_THAT(saved.SampleLoops, testing::ElementsAre(testing::FieldsAre(16, 0, 5, 6)));
}

// With all flags set at once, two that had changed places would not show.
TEST_F(GigCell, EachFlagHasItsOwnBit) {
    // Byte offset, bit and field. The bits that are not listed must stay clear when one flag
    // changes.
    const std::tuple<size_t, int, bool Cell::*> flags[] = {
        {45, 0, &Cell::EG1ControllerInvert},
        {47, 0, &Cell::EG2ControllerInvert},
        {108, 0, &Cell::PitchTrack},
        {110, 0, &Cell::Byte110Flag},
        {112, 5, &Cell::LFO3Sync},
        {112, 7, &Cell::InvertAttenuationController},
        {114, 5, &Cell::LFO2Sync},
        {114, 7, &Cell::LFO2FlipPhase},
        {115, 6, &Cell::LFO1Sync},
        {115, 7, &Cell::LFO1FlipPhase},
        {121, 0, &Cell::Byte121Flag0},
        {121, 1, &Cell::Byte121Flag1},
        {131, 7, &Cell::EG1Hold},
        {132, 7, &Cell::VCFEnabled},
        {134, 7, &Cell::VCFCutoffControllerInvert},
        {136, 7, &Cell::VCFResonanceDynamic},
        {137, 7, &Cell::VCFKeyboardTracking},
    };
    const String blank = Bytes().U32(148).PadTo(148).Str();
    for (const auto& [offset, bit, flag] : flags) {
        Cell& cell = LoadCell(blank);
        // Flipping, and not setting, also works for the two flags that are on while their bit is
        // clear. In a blank chunk the edit always sets the bit.
        cell.*flag = !(cell.*flag);
        const gig::Parameters edited = cell;

        String expected = blank;
        expected[offset] = static_cast<char>(1 << bit);
        EXPECT_EQ(SavedParameters(), expected) << offset << '.' << bit;
        EXPECT_TRUE(edited == opened->Cell()) << offset << '.' << bit;
    }
}

TEST_F(GigCell, OddLeverageCodesStandForControllers) {
    uint8_t code = 1;
    // The order matters: the numbers take the codes 1, 3, 5 and so on up to 45, so 64 is code 1
    // and 95 is code 45.
    for (const uint32_t number :
         {64, 1, 2, 4, 67, 5, 12, 13, 16, 17, 18, 19, 65, 66, 80, 81, 82, 83, 91, 92, 93, 94, 95}) {
        EXPECT_THAT(LoadCellWith({{113, code}}).AttenuationController,
                    testing::FieldsAre(gig::leverage_ctrl_t::type_controlchange, number));
        EXPECT_EQ(SavedParameters()[113], code);
        code += 2;
    }
}

TEST_F(GigCell, SharedTablesLastWhileFilesComeAndGoOnOtherThreads) {
    LoadCellWith({{96, 5}, {98, 0}});
    // With no other file open, the threads keep creating the tables and giving up the last use of
    // them.
    opened.reset();
    const auto openAndClose = [&] {
        for (int i = 0; i < 50; ++i) {
            OpenGig own(path);
            // The copy outlives the region that it came from, so it must keep its table alive by
            // itself.
            const Cell copy(nullptr, own.Cell());
            own.Instrument().DeleteRegion(&own.Region());
            ASSERT_DOUBLE_EQ(copy.GetVelocityAttenuation(64), 64 / 127.0);
        }
    };
    // Started before the loop of this thread, so that the two overlap. It joins at the end of the
    // scope, while the fixture still exists.
    const std::jthread other(openAndClose);
    openAndClose();
}

}  // namespace
}  // namespace Varnox::test
