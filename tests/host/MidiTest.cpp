/*
 * Pins down, byte by byte, how MIDI data turn into timed messages. Files built in memory by
 * MidiFileBytes go through ParseMidiFile, and the result is compared event by event, or the
 * refusal by its text. A song written by hand goes through LetGoAtTheEnd, and a MidiStream is fed
 * single bytes as from a cable. The tests share no state. Literals that hold a zero byte carry the
 * s suffix, as the byte would otherwise end them.
 */
#include <gmock/gmock.h>

#include "host/Failure.h"
#include "host/MidiFile.h"
#include "host/MidiStream.h"
#include "host/SongEnd.h"
#include "support/MidiFileBytes.h"

namespace host {
namespace {

using namespace std::string_literals;
using testing::DoubleEq;
using testing::ElementsAre;
using testing::FieldsAre;
using Varnox::test::MidiFileBytes;

// Times come out of tick arithmetic and may differ in the last bits, hence DoubleEq; the message
// must match exactly.
auto At(double seconds, MidiMessage message) {
    return FieldsAre(DoubleEq(seconds), message);
}

TEST(MidiFile, TracksAreMergedUnderOneTempoMap) {
    // 0x60 is tick 96, one beat in, where FF 51 sets 0x0F4240 = 1,000,000 microseconds a beat. 83
    // 00 is 3 * 128 = 384 ticks, so this track ends at 0.5 + 4 * 1 = 4.5 s, long after the last
    // note.
    const std::string tempoTrack =
        "\x60\xFF\x51\x03\x0F\x42\x40"s  // after a beat of 0.5 s, beats of 1 s
        "\x83\x00\xFF\x2F\x00"s;         // four more beats
    // The last event is at tick 48 + 144 = 192: 96 ticks at 0.5 s a beat and 96 at 1 s a beat make
    // 1.5 s, although the tempo change stands in another track. The sysex and the text event yield
    // nothing.
    const std::string notes =
        "\x00\xC1\x05"
        "\x00\x91\x3C\x64"
        "\x30\x3E\x65"  // running status
        "\x00\xF0\x02\x7E\xF7"
        "\x00\xFF\x01\x02hi"
        "\x81\x10\x81\x3C\x00"s;  // 144 ticks later
    // The third track's event, at tick 72 or 0.375 s, has to land between two events of the
    // second.
    const Song song = ParseMidiFile(MidiFileBytes(1, 96, {tempoTrack, notes, "\x48\xE2\x00\x40"s}));

    EXPECT_THAT(song.events,
                ElementsAre(At(0, {0xC1, 5}), At(0, {0x91, 60, 100}), At(0.25, {0x91, 62, 101}),
                            At(0.375, {0xE2, 0, 64}), At(1.5, {0x81, 60, 0})));
    EXPECT_DOUBLE_EQ(song.seconds, 4.5);
}

TEST(MidiFile, TimeCodeIgnoresTheTempo) {
    // The high byte 0xE7 is -25, for 25 frames a second, and 0x28 is 40 ticks a frame. At 1000
    // ticks a second the delta of 100 makes 0.1 s.
    constexpr int k25FramesOf40Ticks = 0xE728;
    const Song song = ParseMidiFile(
        MidiFileBytes(0, k25FramesOf40Ticks, {"\x00\xFF\x51\x03\x0F\x42\x40\x64\x90\x3C\x01"s}));
    EXPECT_THAT(song.events, ElementsAre(At(0.1, {0x90, 60, 1})));
}

TEST(MidiFile, BrokenFilesAreRefusedWithTheReason) {
    const std::string good = MidiFileBytes(0, 96, {"\x00\x90\x3C\x64"s});
    // The third file is whole, but its text event announces 127 bytes that do not follow. A delta
    // time has at most four bytes, and a tempo has exactly three, not all 0.
    const std::pair<std::string, std::string> cases[] = {
        {"", "not a Standard MIDI File"},
        {good.substr(0, good.size() - 1), "cut short"},
        {MidiFileBytes(0, 96, {"\x00\xFF\x01\x7F"s}), "cut short"},
        {MidiFileBytes(2, 96, {""}), "format 0 and 1"},
        {MidiFileBytes(0, 0, {""}), "no time base"},
        {MidiFileBytes(0, 96, {"\x00\x3C\x64"s}), "broken message"},
        {MidiFileBytes(0, 96, {"\x00\x90\x3C\x90"s}), "broken message"},
        {MidiFileBytes(0, 96, {"\xFF\xFF\xFF\xFF\x00"s}), "broken number"},
        {MidiFileBytes(0, 96, {"\x00\xFF\x51\x03\x00\x00\x00"s}), "broken tempo"},
        {MidiFileBytes(0, 96, {"\x00\xFF\x51\x00"s}), "broken tempo"},
        {MidiFileBytes(0, 96, {"\x00\xFF\x51\x02\x07\xA1"s}), "broken tempo"},
    };
    for (const auto& test : cases)
        EXPECT_THAT([&] { ParseMidiFile(test.first); },
                    testing::ThrowsMessage<Failure>(testing::HasSubstr(test.second)));
}

TEST(MidiFile, TracksBeyondTheHeadersCountArePlayedAndLooseBytesAfterThemAreNot) {
    std::string bytes = MidiFileBytes(1, 96, {"\x00\x90\x3C\x64"s, "\x60\x91\x3E\x64"s});
    // The count takes bytes 10 and 11, high byte first, so byte 11 alone sets counts below 256.
    constexpr size_t kTrackCount = 11;  // after "MThd", its length and the format
    for (const char counted : {'\0', '\1'}) {
        SCOPED_TRACE(static_cast<int>(counted));
        bytes[kTrackCount] = counted;
        // Nothing, a chunk that announces 9 bytes but has one, and a rest too short for a chunk
        // header.
        for (const std::string& after : {""s, "MTrk\0\0\0\x09\0"s, "\0\0\0"s}) {
            const Song song = ParseMidiFile(bytes + after);
            EXPECT_THAT(song.events, ElementsAre(At(0, {0x90, 60, 100}), At(0.5, {0x91, 62, 100})));
            EXPECT_DOUBLE_EQ(song.seconds, 0.5);
        }
    }
}

TEST(SongEnd, LetsGoOfTheKeysAndPedalsStillHeld) {
    // A pedal is down from 64 up: 64 on controller 66 has to be let go at the end, 63 on
    // controller 64 does not.
    Song song{.events = {{0, {0x90, 60, 100}},
                         {0, {0x90, 62, 100}},
                         {0, {0x93, 60, 100}},
                         {0, {0xB3, 64, 127}},
                         {0, {0xB4, 66, 64}},
                         {0, {0x95, 70, 100}},
                         {0, {0xB5, 64, 100}},
                         {0.5, {0x80, 62, 0}},  // let go by the song
                         {0.5, {0x94, 61, 1}},
                         {0.5, {0x94, 61, 0}},    // by a note-on at 0
                         {0.6, {0xB5, 121, 0}},   // pedals up
                         {0.7, {0xB5, 123, 0}},   // keys up
                         {0.8, {0xB4, 64, 63}}},  // the sustain pedal of channel 5 was never down
              .seconds = 2};
    const std::vector<Song::Event> given = song.events;
    LetGoAtTheEnd(song);
    // std::equal reads as many events as were given, so a shorter list has to stop the test here.
    ASSERT_GE(song.events.size(), given.size());
    EXPECT_TRUE(std::equal(given.begin(), given.end(), song.events.begin(),
                           [](const auto& a, const auto& b) {
                               return a.seconds == b.seconds && a.message == b.message;
                           }));
    EXPECT_THAT(std::vector(song.events.begin() + given.size(), song.events.end()),
                ElementsAre(At(2, {0x80, 60, 64}), At(2, {0x83, 60, 64}), At(2, {0xB3, 64, 0}),
                            At(2, {0xB4, 66, 0})));
}

TEST(MidiStream, FindsChannelMessagesAmongAllElse) {
    // F0 ends the running status, so 03 04 yield nothing, and D2 drops the unfinished B0 07. D2
    // takes one data byte, so 10 and 11 are a message each.
    const uint8_t cable[] = {0x3C, 0x40,              // joined in mid-message
                             0x90, 0x3C, 0xF8, 0x40,  // a clock inside a note
                             0x3E, 0x41,              // running status
                             0xF0, 0x01, 0x02, 0xF7, 0x03, 0x04, 0xB0, 0x07,  // cut off
                             0xD2, 0x10, 0x11};
    MidiStream stream;
    std::vector<MidiMessage> messages;
    for (const uint8_t byte : cable)
        if (const auto message = stream.Feed(byte)) messages.push_back(*message);
    EXPECT_THAT(messages, ElementsAre(MidiMessage{0x90, 60, 64}, MidiMessage{0x90, 62, 65},
                                      MidiMessage{0xD2, 16}, MidiMessage{0xD2, 17}));
}

}  // namespace
}  // namespace host
