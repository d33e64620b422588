// The loaded bundle, reached as a host and a front-end reach it.

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

#include "host/ControlConnection.h"
#include "host/Unit.h"
#include "support/ControlClient.h"
#include "support/GigBuilder.h"
#include "support/OpenFiles.h"
#include "support/TempDirectory.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

using host::Unit;
using testing::Each;

constexpr uint16_t kPort = 8888;
constexpr uint32_t kBlock = 256;
constexpr host::MidiMessage kNoteOn{0x90, 60, 127};

// Both buffers start as NaN, which is unequal even to itself, so a sample that Render leaves
// unwritten fails the comparison. Each call thus also checks that left and right are the same.
std::vector<float> RenderLeft(Unit& unit, uint32_t frames = kBlock) {
    std::vector<float> left(frames, NAN), right(frames, NAN);
    unit.Render(left, right);
    EXPECT_EQ(left, right);
    return left;
}

// The value goes in by address together with its own size, so the same helper serves reading and
// writing, and the selector decides which.
template <class Value>
OSStatus Property(Unit& unit, int32_t selector, uint32_t id, uint32_t scope, Value& value) {
    return unit.Call({.what = selector, .property = {id, scope, 0, &value, sizeof value}});
}

// The parameters behind the selector are all zero, so a call that needs a buffer or a list gets a
// null pointer here.
OSStatus Select(Unit& unit, int32_t selector) {
    ComponentParameters call{};
    call.what = selector;
    return unit.Call(call);
}

// Members are destroyed in reverse order: the connection first, then the instance, then the bundle
// that its code comes from, and last the directory with the instrument files. The instance is
// optional so that a test can close it early and open another.
class AudioUnitTest : public testing::Test {
protected:
    /// Initialises `unit` and connects the front-end.
    void Start(double rate = 44100) {
        // The port is free until an instance initialises, so the client can connect only after
        // this call. Emplacing the client also drops an earlier connection, which lets a test call
        // Start again.
        unit->Initialize(rate, kBlock);
        client.emplace(kPort);
    }

    // The channel number names the file, so loads on different channels do not overwrite each
    // other's sample. A failed ASSERT leaves only this helper, and the test itself runs on.
    void Load(const Wave& wave, int channel = 0) {
        const std::string number = std::to_string(channel);
        const std::string path = WriteGig(directory.Path(number + ".gig"), wave);
        ASSERT_EQ(client->Ask("LOAD INSTRUMENT '" + path + "' 0 " + number), "OK");
    }

    // A constant signal with a loop holds one level for as long as the note is held, so a test can
    // compare any settled sample with a fixed number.
    static Wave Steady(int value) { return {.signal = Constant(value), .loop = {100, 500}}; }

    TempDirectory directory;
    host::Bundle bundle{VARNOX_BUNDLE};
    std::optional<Unit> unit{bundle};
    std::optional<ControlClient> client;
};

TEST_F(AudioUnitTest, ANoteSoundsFromItsFrameOn) {
    Start();
    Load(Steady(16384));
    unit->Send(kNoteOn, 100);
    const std::vector<float> block = RenderLeft(*unit);
    EXPECT_THAT(std::vector(block.begin(), block.begin() + 100), Each(0.0f));
    // The input 16384 is half of 16-bit full scale, or 0.5, and comes out at about 0.36 of that.
    // Frame 100 already has the full level, so the note starts exactly there and without a fade.
    EXPECT_NEAR(block[100], 0.180028, 1e-5);
}

TEST_F(AudioUnitTest, EachKindOfMessageReachesTheEngine) {
    Start();
    Load({.frames = 20000, .signal = Ramp()});
    // The ramp turns pitch into level: the faster the sample is read, the higher the last frame
    // lies. With 16 blocks the loop renders 15 and the return renders the last, so the result is
    // frame 4095 after the messages.
    const auto play = [&](std::initializer_list<host::MidiMessage> messages, int blocks = 16) {
        unit->Send({0xB0, 120, 0});  // all sound off
        RenderLeft(*unit);
        for (const auto message : messages) unit->Send(message);
        while (--blocks > 0) RenderLeft(*unit);
        return RenderLeft(*unit).back();
    };

    const float plain = play({kNoteOn});
    ASSERT_GT(plain, 0.04f);
    EXPECT_EQ(play({{0x91, 60, 127}}), 0) << "a new channel hears only the first MIDI channel";
    // Neither message may change the note: the first is polyphonic aftertouch, and the second is a
    // bend to 64 * 128 + 0 = 8192, the centre.
    EXPECT_EQ(play({kNoteOn, {0xA0, 60, 1}, {0xE0, 0, 64}}), plain);
    // A bend of 0 lies 8192 below the centre, the full two semitones down, so the ramp is read at
    // 0.891 of its normal speed.
    EXPECT_NEAR(play({{0xE0, 0, 0}, kNoteOn}) / plain, std::exp2(-2 / 12.0), 0.01);
    // The centre bend comes first so that the bend of the line before cannot carry over. The ratio
    // is above 1 because volume 100 is louder than what the channel had until then.
    EXPECT_NEAR(play({{0xE0, 0, 64}, {0xB0, 7, 100}, kNoteOn}) / plain, 1.360909, 0.001);

    unit->Send({0x90, 60, 0});
    // These 58 blocks and the one below bring the note to 4096 + 59 * 256 = 19200 frames, still
    // short of the sample's 20000. The drop in level therefore comes from the release and not from
    // the sample running out.
    for (int i = 0; i < 58; ++i) RenderLeft(*unit);
    EXPECT_LT(RenderLeft(*unit).back(), plain / 4) << "velocity 0 did not release the note";
}

TEST_F(AudioUnitTest, APitchBendWithADataByteAbove127IsDropped) {
    Start();
    Load({.frames = 20000, .signal = Ramp()});
    const auto play = [&](std::optional<host::MidiMessage> bend) {
        unit->Send({0xB0, 120, 0});  // all sound off
        RenderLeft(*unit);
        // Each run first bends down, so a dropped second bend leaves this one in force and the
        // level equals that of the run without it.
        unit->Send({0xE0, 0, 0});  // two semitones down
        if (bend) unit->Send(*bend);
        unit->Send(kNoteOn);
        for (int block = 1; block < 16; ++block) RenderLeft(*unit);
        return RenderLeft(*unit).back();
    };

    const float bent = play({});
    // Without this check, silence in every run would pass the comparisons below.
    ASSERT_GT(bent, 0.03f);
    // The first three would read as the centre, as -7937 and as 200.
    for (const host::MidiMessage bend : {host::MidiMessage{0xE0, 128, 63},
                                         {0xE0, 255, 0},
                                         {0xE0, 200, 64},
                                         {0xE0, 0, 128},
                                         {0xE0, 255, 255}}) {
        EXPECT_EQ(play(bend), bent) << int(bend.data1) << ' ' << int(bend.data2);
    }
    // Here 63 * 128 + 127 = 8191, one below the centre. Both data bytes are valid, 127 being the
    // highest, so this bend must take effect.
    EXPECT_NE(play({{0xE0, 127, 63}}), bent) << "a bend just below the centre";
}

TEST_F(AudioUnitTest, APluginMidiDeviceHasOnePortFromItsCreationOn) {
    Start();
    const std::string onePort = "ERR:0:A Plugin MIDI input device has exactly one port";
    const std::pair<std::string, std::string> refused[] = {
        {"0", "ERR:0:Invalid device parameter value: too small"},
        {"2", onePort},
        {"3", onePort},
        {"100", onePort},
        {"101", "ERR:0:Invalid device parameter value: too big"},
    };
    // The range check answers for 0 and 101. The values 2 to 100 pass it and meet the rule of one
    // port.
    for (const auto& [ports, answer] : refused)
        EXPECT_EQ(client->Ask("CREATE MIDI_INPUT_DEVICE Plugin PORTS='" + ports + "'"), answer);
    // The one device belongs to the instance itself, so no refused creation left a device behind.
    EXPECT_EQ(client->Ask("GET MIDI_INPUT_DEVICES"), "1");

    for (const std::string parameters : {"", " PORTS='1'"}) {
        const std::string answer = client->Ask("CREATE MIDI_INPUT_DEVICE Plugin" + parameters);
        ASSERT_THAT(answer, testing::StartsWith("OK[")) << parameters;
        // Takes the number out of the brackets: "OK[1]" has 5 characters, so substr(3, 1) gives
        // "1".
        const std::string device = answer.substr(3, answer.size() - 4);
        EXPECT_EQ(client->Fields("GET MIDI_INPUT_DEVICE INFO " + device)["PORTS"], "1");
        EXPECT_EQ(client->Fields("GET MIDI_INPUT_PORT INFO " + device + " 0")["NAME"], "'Port 0'");
    }
}

TEST_F(AudioUnitTest, AProgramChangeAlwaysLooksInBankZero) {
    Start();
    const std::string path = WriteGig(directory.Path("mapped.gig"), Steady(1));
    client->Ask("ADD MIDI_INSTRUMENT_MAP");
    client->Ask("SET CHANNEL MIDI_INSTRUMENT_MAP 0 0");
    ASSERT_EQ(client->Ask("MAP MIDI_INSTRUMENT 0 0 5 gig '" + path + "' 0 1.0"), "OK");

    // Controller 32 asks for bank 1, where the map has no entry. Program 5 can load only if the
    // lookup stays in bank 0.
    unit->Send({0xB0, 32, 1});
    unit->Send({0xC0, 5});
    // The program change gets no answer over the connection, so the test polls the channel until
    // the load shows.
    EXPECT_TRUE(WaitUntil(
        [&] { return client->Fields("GET CHANNEL INFO 0")["INSTRUMENT_STATUS"] == "100"; }));
}

TEST_F(AudioUnitTest, TwoInstancesShareOneServerAndSoundApart) {
    Start();
    std::optional<Unit> second(bundle);
    second->Initialize(44100, kBlock);
    { const Unit neverInitialised(bundle); }
    // There are only two channels although three instances were opened, as one that is never
    // initialised adds none.
    EXPECT_EQ(client->Ask("LIST CHANNELS"), "0,1");
    Load(Steady(16384), 0);
    // The other sign and half the size show which channel a sound comes from.
    Load(Steady(-8192), 1);

    second->Send(kNoteOn);
    EXPECT_THAT(RenderLeft(*unit), Each(0.0f));
    EXPECT_NEAR(RenderLeft(*second)[0], -0.180028 / 2, 1e-5);

    // The channel that a front-end wires to an instance goes with it.
    client->Ask("ADD CHANNEL");
    // Channel 2 now plays into the first instance's device, so closing that instance must remove
    // channels 0 and 2 and leave 1.
    client->Ask("SET CHANNEL AUDIO_OUTPUT_DEVICE 2 0");
    unit.reset();
    EXPECT_EQ(client->Ask("LIST CHANNELS"), "1");
    // The second instance's held note plays on after the first has gone.
    EXPECT_LT(RenderLeft(*second)[0], -0.08);

    second.reset();
    // The server ends with the last instance, which frees the port for the fresh start below,
    // where channels count from 0 again.
    EXPECT_NO_THROW(host::ControlConnection::RequireFreePort());
    unit.emplace(bundle);
    Start();
    EXPECT_EQ(client->Ask("LIST CHANNELS"), "0");
}

TEST_F(AudioUnitTest, InitialisingAgainLeavesOneEmptyChannelOnNewDevices) {
    Start();
    Load(Steady(16384));
    EXPECT_EQ(Select(*unit, kAudioUnitUninitializeSelect), noErr);
    // The fraction shows that the rate is cut off and not rounded: 48000.9 has to read as 48000
    // below.
    unit->Initialize(48000.9, 64);

    EXPECT_EQ(client->Ask("LIST CHANNELS"), "0");
    EXPECT_EQ(client->Ask("LIST MIDI_INPUT_DEVICES"), "0");
    EXPECT_EQ(client->Fields("GET CHANNEL INFO 0")["INSTRUMENT_FILE"], "NONE");
    auto device = client->Fields("GET AUDIO_OUTPUT_DEVICE INFO 0");
    EXPECT_EQ(device["DRIVER"], "Plugin");
    EXPECT_EQ(device["SAMPLERATE"], "48000");
    EXPECT_EQ(device["FRAGMENTSIZE"], "64");
}

TEST_F(AudioUnitTest, AMidiDeviceThatAnotherChannelUsesOutlivesItsInstance) {
    Start();
    Unit second(bundle);
    second.Initialize(44100, kBlock);
    // Channel 1 belongs to the second instance and now listens to device 0, which belongs to the
    // first.
    ASSERT_EQ(client->Ask("SET CHANNEL MIDI_INPUT_DEVICE 1 0"), "OK");

    // Initialising again has to replace device 0, which is still in use, so it fails and leaves
    // the instance uninitialised, as the next call shows.
    EXPECT_EQ(Select(*unit, kAudioUnitInitializeSelect), kComponentErr_Failed);
    EXPECT_EQ(Select(*unit, kMusicDeviceMIDIEventSelect), kAudioUnitErr_Uninitialized);
    unit.reset();
    EXPECT_EQ(client->Ask("LIST MIDI_INPUT_DEVICES"), "0,1");
    EXPECT_EQ(client->Ask("RESET"), "OK");
}

TEST_F(AudioUnitTest, TheStatisticsThreadReportsVoices) {
    Start();
    Load(Steady(16384));
    // Subscribing before the note makes its voice the next notification to arrive.
    client->Ask("SUBSCRIBE TOTAL_VOICE_COUNT");
    unit->Send(kNoteOn);
    RenderLeft(*unit);
    EXPECT_EQ(client->NextNotification(), "TOTAL_VOICE_COUNT:1");
}

TEST_F(AudioUnitTest, DescribesItselfWithoutStartingTheSampler) {
    EXPECT_EQ(Select(*unit, kComponentVersionSelect), 26);
    for (const auto& [scope, buses] :
         {std::pair(kAudioUnitScope_Input, 0u), std::pair(kAudioUnitScope_Output, 1u)}) {
        // The start value matches neither expected count, so a call that writes nothing fails the
        // test.
        uint32_t count = 99;
        Property(*unit, kAudioUnitGetPropertySelect, kAudioUnitProperty_ElementCount, scope, count);
        EXPECT_EQ(count, buses);
    }

    AudioUnitClassInfo info{};
    const auto classInfo = [&](int32_t selector) {
        return Property(*unit, selector, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global,
                        info);
    };
    EXPECT_EQ(classInfo(kAudioUnitGetPropertySelect), noErr);
    EXPECT_EQ(classInfo(kAudioUnitSetPropertySelect), noErr);
    // The unchanged data was accepted just before, so this one byte alone causes the refusal.
    info.subtype[0] = '?';
    EXPECT_EQ(classInfo(kAudioUnitSetPropertySelect), kAudioUnitErr_InvalidPropertyValue);

    EXPECT_NO_THROW(host::ControlConnection::RequireFreePort());
}

TEST_F(AudioUnitTest, TakesOnlyTwoFloatChannelsAtASaneRateAndOnlyBeforeInitialize) {
    AudioStreamBasicDescription usual{};
    Property(*unit, kAudioUnitGetPropertySelect, kAudioUnitProperty_StreamFormat,
             kAudioUnitScope_Output, usual);
    // Each call edits a fresh copy of the format the unit reported, so a refusal is due to the one
    // edited field.
    const auto set = [&](auto edit) {
        AudioStreamBasicDescription format = usual;
        edit(format);
        return Property(*unit, kAudioUnitSetPropertySelect, kAudioUnitProperty_StreamFormat,
                        kAudioUnitScope_Output, format);
    };
    EXPECT_EQ(set([](auto& f) { f.mChannelsPerFrame = 1; }), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(set([](auto& f) { f.mFormatFlags = 0; }), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(set([](auto& f) { f.mSampleRate = 0; }), kAudioUnitErr_FormatNotSupported);
    // NaN compares false with every bound, so a test for "too low or too high" alone would let it
    // through.
    EXPECT_EQ(set([](auto& f) { f.mSampleRate = NAN; }), kAudioUnitErr_FormatNotSupported);
    Start();
    // The format is unchanged, so the refusal comes from the unit being initialised.
    EXPECT_EQ(set([](auto&) {}), kAudioUnitErr_PropertyNotWritable);

    uint32_t more = 2 * kBlock;
    EXPECT_EQ(Property(*unit, kAudioUnitSetPropertySelect, kAudioUnitProperty_MaximumFramesPerSlice,
                       kAudioUnitScope_Global, more),
              kAudioUnitErr_PropertyNotWritable);
}

TEST_F(AudioUnitTest, RefusesWhatItCannotRender) {
    // The buffers hold one frame more than the unit's limit, so the render of kBlock + 1 frames
    // fails on the limit and not on the buffer size.
    float samples[2][kBlock + 1];
    const auto render = [&](uint32_t frames, std::vector<AudioBuffer> buffers) {
        AudioBufferList list{static_cast<uint32_t>(buffers.size()), buffers.data()};
        return unit->Call({.what = kAudioUnitRenderSelect, .render = {0, {}, 0, frames, &list}});
    };
    const AudioBuffer left{1, sizeof samples[0], samples[0]};
    const AudioBuffer right{1, sizeof samples[1], samples[1]};

    EXPECT_EQ(render(1, {left, right}), kAudioUnitErr_Uninitialized);
    EXPECT_EQ(Select(*unit, kMusicDeviceMIDIEventSelect), -10867);
    Start();
    EXPECT_EQ(render(kBlock, {left, right}), noErr);
    EXPECT_EQ(render(kBlock + 1, {left, right}), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ(render(2, {left}), kComponentErr_BadParameter);
    // Two float frames need 8 bytes. Here the size is right and only the pointer is null, and in
    // the next call the size is one byte short.
    EXPECT_EQ(render(2, {left, {1, 8, nullptr}}), kComponentErr_BadParameter);
    EXPECT_EQ(render(2, {left, {1, 7, samples[1]}}), kComponentErr_BadParameter);
    EXPECT_EQ(Select(*unit, kAudioUnitRenderSelect), kComponentErr_BadParameter);
    EXPECT_EQ(Select(*unit, 12345), kComponentErr_BadSelector);
    // These selectors are accepted without effect, unlike the unknown one above, so even a call
    // with zeroed parameters succeeds.
    for (const int ignored :
         {kMusicDeviceSysExSelect, kMusicDeviceStartNoteSelect, kMusicDeviceStopNoteSelect})
        EXPECT_EQ(Select(*unit, ignored), noErr);
}

/// A render thread keeps notes streaming from disk while the test does its worst.
class StreamingAudioUnitTest : public AudioUnitTest {
protected:
    void StartStreaming() {
        Start();
        Load({.frames = 400'000, .loop = {1000, 390'000}});
        renderThread = std::jthread([this](const std::stop_token& stop) {
            for (int block = 0; !stop.stop_requested(); ++block) {
                if (block % 64 == 0) unit->Send(kNoteOn);
                // The result is stored before the counter goes up, so whoever sees the new count
                // also sees the result of that block or a later one.
                silent = std::ranges::count(RenderLeft(*unit), 0.0f) == kBlock;
                ++blocks;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the host's pace
            }
        });
        ASSERT_TRUE(WaitUntil([&] { return client->Ask("GET TOTAL_STREAM_COUNT") != "0"; }));
    }

    bool NextBlockIsSilent() {
        // A block may already be under way at the call, so one more is not enough. If the count is
        // 10, block 11 may have begun earlier, and the wait ends at 12, which began afterwards.
        EXPECT_TRUE(WaitUntil([&, after = blocks + 1] { return blocks > after; }));
        return silent;
    }

    std::atomic<int> blocks = 0;
    std::atomic<bool> silent = true;
    // Declared last and so destroyed first: its destructor asks the thread to stop and joins it
    // while the counters and the instance still exist.
    std::jthread renderThread;
};

TEST_F(StreamingAudioUnitTest, ResetLeavesSilenceUntilTheNextInitialize) {
    StartStreaming();
    EXPECT_EQ(client->Ask("RESET"), "OK");
    EXPECT_TRUE(NextBlockIsSilent());
    // Assigning an empty thread stops and joins the old one, so from here on only the test calls
    // the instance.
    renderThread = {};

    unit->Send(kNoteOn);
    Select(*unit, kAudioUnitUninitializeSelect);
    Start();
    Load(Steady(16384));
    unit->Send(kNoteOn);
    // This is the level of a single note, so the note sent after the reset has not carried over.
    EXPECT_NEAR(RenderLeft(*unit)[0], 0.180028, 1e-5);
}

TEST_F(StreamingAudioUnitTest, AddedChannelsHaveBuffersAndAnAddedPortIsRefused) {
    StartStreaming();
    EXPECT_EQ(client->Ask("SET MIDI_INPUT_DEVICE_PARAMETER 0 PORTS=2"),
              "ERR:0:A Plugin MIDI input device has exactly one port");
    EXPECT_EQ(client->Fields("GET MIDI_INPUT_DEVICE INFO 0")["PORTS"], "1");
    EXPECT_EQ(client->Ask("SET AUDIO_OUTPUT_DEVICE_PARAMETER 0 CHANNELS=4"), "OK");
    EXPECT_TRUE(WaitUntil([&] { return !NextBlockIsSilent(); }));

    renderThread = {};
    // Channels 2 and 3 have no counterpart in the two buffers the host passes in, so the host must
    // get written zeros. Unwritten buffers would still be NaN and fail.
    EXPECT_EQ(client->Ask("SET CHANNEL AUDIO_OUTPUT_CHANNEL 0 0 2"), "OK");
    EXPECT_EQ(client->Ask("SET CHANNEL AUDIO_OUTPUT_CHANNEL 0 1 3"), "OK");
    unit->Send(kNoteOn);
    EXPECT_THAT(RenderLeft(*unit), Each(0.0f));
}

TEST_F(StreamingAudioUnitTest, ClosingDropsTheQueuedLoadsAndClosesTheFiles) {
    StartStreaming();
    renderThread = {};
    for (int load = 0; load < 8; ++load) {
        const std::string number = std::to_string(load);
        // Each load has its own file. NON_MODAL answers before the load is done, so loads can
        // still be waiting when the instance closes.
        const std::string path = WriteGig(directory.Path("queued" + number), {.frames = 50'000});
        EXPECT_EQ(client->Ask("LOAD INSTRUMENT NON_MODAL '" + path + "' 0 0"), "OK");
    }
    unit.reset();

    EXPECT_EQ(OpenFiles(directory.Path()), 0);
}

TEST_F(StreamingAudioUnitTest, TheProcessCanEndWithAnInstanceOpen) {
    // The threadsafe style starts the test program anew for the child, which a process with
    // running threads needs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto leave = [this] {
        StartStreaming();
        client->Ask("LOAD INSTRUMENT NON_MODAL '" + directory.Path("0.gig") + "' 0 0");
        // exit does not destroy the fixture, so the instance is still open and the render thread
        // still running. HasFailure turns a failed check in the child into exit code 1, which the
        // parent reports.
        std::exit(HasFailure());
    };
    EXPECT_EXIT(leave(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Varnox::test
