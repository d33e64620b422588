/*
 * Checks how an engine channel keeps its mute, solo, bank, registered parameter and instrument
 * map. Most setters are judged by their getter, some also by StatusChanged(false), which tells
 * whether something changed and clears the mark for the next call. A check of the status thus
 * covers only what happened since the one before it.
 */
#include <gtest/gtest.h>

#include "drivers/midi/MidiInstrumentMapper.h"
#include "support/ErrorOf.h"
#include "support/FakeEngine.h"

namespace Varnox::test {
namespace {

TEST(EngineChannel, MuteAndSoloAreReportedOnlyWhenTheyChange) {
    FakeEngineChannel channel;
    // A new channel already holds 0 and false, so these calls mark nothing, and neither do the two
    // rejected values.
    channel.SetMute(0);
    channel.SetSolo(false);
    EXPECT_EQ(ErrorOf([&] { channel.SetMute(2); }), "Invalid Mute state: 2");
    EXPECT_EQ(ErrorOf([&] { channel.SetMute(-2); }), "Invalid Mute state: -2");
    EXPECT_FALSE(channel.StatusChanged(false));

    channel.SetMute(-1);
    EXPECT_EQ(channel.GetMute(), -1);
    EXPECT_TRUE(channel.StatusChanged(false));
    channel.SetSolo(true);
    EXPECT_TRUE(channel.GetSolo());
    EXPECT_TRUE(channel.StatusChanged(false));
}

TEST(EngineChannel, EachProgramChangeEndsABankSelection) {
    constexpr int kNotSent = -1;
    const struct {
        int sentMsb, sentLsb, msb, lsb;
    } selections[] = {
        {kNotSent, kNotSent, 0, 0}, {1, kNotSent, 0, 1}, {1, 2, 1, 2},
        {kNotSent, kNotSent, 1, 2}, {kNotSent, 5, 0, 5}, {3, 4, 3, 4},
        {9, kNotSent, 0, 9},
    };
    // All rows share one channel, so each also tests what the row before left. An MSB sent alone
    // ends up as the LSB: 1 gives 0, 1. An LSB sent alone gets MSB 0, not the 1 of an earlier row.
    // With nothing sent, the last bank stays.
    FakeEngineChannel channel;
    for (const auto& [sentMsb, sentLsb, msb, lsb] : selections) {
        SCOPED_TRACE(testing::Message() << "sent " << sentMsb << ", " << sentLsb);
        if (sentMsb != kNotSent) channel.SetMidiBankMsb(sentMsb);
        if (sentLsb != kNotSent) channel.SetMidiBankLsb(sentLsb);
        channel.SetMidiProgram(10);
        EXPECT_EQ(channel.GetMidiBankMsb(), msb);
        EXPECT_EQ(channel.GetMidiBankLsb(), lsb);
    }
}

TEST(EngineChannel, RegisteredParameterIsSelectedByEitherByte) {
    FakeEngineChannel channel;
    EXPECT_EQ(channel.GetMidiRpnController(), -1);
    channel.SetMidiRpnControllerMsb(1);
    channel.SetMidiRpnControllerLsb(2);
    // The bytes are joined with eight bits each: 1 * 256 + 2.
    EXPECT_EQ(channel.GetMidiRpnController(), 258);
    channel.ResetMidiRpnController();
    EXPECT_EQ(channel.GetMidiRpnController(), -1);
    // The byte that was not sent counts as 0, so this selects parameter 0, while -1 stands for
    // none.
    channel.SetMidiRpnControllerLsb(0);
    EXPECT_EQ(channel.GetMidiRpnController(), 0);
}

TEST(EngineChannel, UsesOnlyMapsThatExist) {
    FakeEngineChannel channel;
    const auto askForMap = [&] { channel.GetMidiInstrumentMap(); };
    EXPECT_EQ(ErrorOf(askForMap), "EngineChannel is using no MIDI instrument map");
    EXPECT_EQ(ErrorOf([&] { channel.SetMidiInstrumentMap(77); }),
              "MIDI instrument map doesn't exist");
    channel.SetMidiInstrumentMapToNone();
    EXPECT_FALSE(channel.StatusChanged(false));

    channel.SetMidiInstrumentMapToDefault();
    EXPECT_TRUE(channel.StatusChanged(false));
    EXPECT_EQ(ErrorOf(askForMap), "EngineChannel is using default MIDI instrument map");

    const int map = MidiInstrumentMapper::AddMap("keys");
    channel.SetMidiInstrumentMap(map);
    EXPECT_TRUE(channel.StatusChanged(false));
    EXPECT_EQ(channel.GetMidiInstrumentMap(), map);

    MidiInstrumentMapper::RemoveMap(map);
    // The channel is already assigned this map, so setting it again passes although the map is
    // gone; 77 was refused above.
    EXPECT_NO_THROW(channel.SetMidiInstrumentMap(map));
    // The loss is noticed only when the map is asked for. The fallback to no map does not mark the
    // status.
    EXPECT_EQ(ErrorOf(askForMap),
              "Assigned MIDI instrument map doesn't exist anymore, falling back to NONE");
    EXPECT_TRUE(channel.UsesNoMidiInstrumentMap());
    EXPECT_FALSE(channel.StatusChanged(false));
}

}  // namespace
}  // namespace Varnox::test
