// A front-end at work with the real engine and real files.

#include <gmock/gmock.h>
#include <sys/stat.h>

#include "ControlLock.h"
#include "engines/gig/Registration.h"
#include "network/ServerTest.h"
#include "support/GigBuilder.h"
#include "support/TempDirectory.h"

namespace Varnox::test {
namespace {

using testing::StartsWith;

class FrontEnd : protected TempDirectory, public ServerTest {
protected:
    FrontEnd() {
        Varnox::gig::RegisterEngineType();
        GigBuilder builder;
        const SampleId tone = builder.AddSample({.signal = Constant(10000), .loop = {100, 800}});
        builder.AddInstrument("Two\r\nlines").AddRegion(36, 38, tone);
        builder.AddInstrument("Organ").AddRegion(0, 127, tone);
        file = "'" + builder.Write(Path("100%.gig")) + "'";
        Do({"ADD CHANNEL", "LOAD ENGINE gig 0", "SET CHANNEL AUDIO_OUTPUT_TYPE 0 FAKE"});
    }

    /// The left channel, once the attack is over.
    float SettledLevel() {
        const ControlLock lock;
        return FakeAudioDevice::Of(sampler.GetAudioOutputDevices().at(0)).Record(44100)[0].back();
    }

    String file;
};

TEST_F(FrontEnd, LoadsAnInstrumentAndPlaysIt) {
    Do({"LOAD INSTRUMENT " + file + " 1 0", "SEND CHANNEL MIDI_DATA NOTE_ON 0 60 127"});
    const float level = SettledLevel();
    EXPECT_GT(level, 0.01f);
    EXPECT_EQ(Ask("GET CHANNEL VOICE_COUNT 0"), "1");

    auto info = client->Fields("GET CHANNEL INFO 0");
    EXPECT_EQ(info["INSTRUMENT_FILE"], Path("100%.gig"));
    EXPECT_EQ(info["INSTRUMENT_NAME"], "Organ");
    EXPECT_EQ(info["INSTRUMENT_STATUS"], "100");

    // The first note keeps its volume.
    Do({"SET CHANNEL VOLUME 0 0.5", "SEND CHANNEL MIDI_DATA NOTE_ON 0 62 127"});
    EXPECT_NEAR(SettledLevel(), level + level / 2, level / 100);

    Do({"RESET CHANNEL 0"});
    EXPECT_EQ(SettledLevel(), 0);
    EXPECT_EQ(Ask("GET TOTAL_VOICE_COUNT"), "0");
}

TEST_F(FrontEnd, FollowsABackgroundLoadThroughNotifications) {
    Do({"SUBSCRIBE CHANNEL_INFO"});
    const auto finalStatus = [&] {
        for (;;) {
            EXPECT_EQ(client->NextNotification(), "CHANNEL_INFO:0");
            const int status = std::stoi(client->Fields("GET CHANNEL INFO 0")["INSTRUMENT_STATUS"]);
            if (status < 0 || status == 100) return status;
        }
    };
    Do({"LOAD INSTRUMENT NON_MODAL " + file + " 1 0"});
    EXPECT_EQ(finalStatus(), 100);
    Do({"LOAD INSTRUMENT NON_MODAL '/no such file' 0 0"});
    EXPECT_LT(finalStatus(), 0);
}

TEST_F(FrontEnd, SeesAKeyboardsNotesOnTheChannel) {
    Do({"SET CHANNEL MIDI_INPUT_TYPE 0 FAKE", "SUBSCRIBE CHANNEL_MIDI"});
    {
        const ControlLock lock;
        FakeMidiDevice::Of(sampler.GetMidiInputDevices().at(0)).Send({0x90, 60, 100});
    }
    EXPECT_EQ(client->NextNotification(), "CHANNEL_MIDI:0 NOTE_ON 60 100");
}

TEST_F(FrontEnd, QueriesAFileWithoutLoadingIt) {
    EXPECT_EQ(Ask("GET FILE INSTRUMENTS " + file), "2");
    EXPECT_EQ(Ask("LIST FILE INSTRUMENTS " + file), "0,1");
    EXPECT_EQ(Ask("GET FILE INSTRUMENT INFO " + file + " 0"),
              "NAME: Two\\x0d\\x0alines\nFORMAT_FAMILY: GIG\nFORMAT_VERSION: 3\nPRODUCT: \n"
              "ARTISTS: \nKEY_BINDINGS: 36,37,38\nKEYSWITCH_BINDINGS: ");
    EXPECT_EQ(Ask("GET FILE INSTRUMENT INFO " + file + " 2"),
              "ERR:0:Invalid instrument index 2 for instrument file '" + Path("100%%.gig") + "'");
}

TEST_F(FrontEnd, FilesThatAreNoInstrumentsAreRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    for (const String& path :
         {Write("text", "Just some words"), Path("fifo"), String("/dev/zero")}) {
        EXPECT_EQ(Ask("GET FILE INSTRUMENTS '" + path + "'"), "ERR:0:Unknown file format");
        EXPECT_THAT(Ask("LOAD INSTRUMENT '" + path + "' 0 0"),
                    StartsWith("ERR:0:gig::Engine error: Failed to load instrument, cause: "));
    }
}

}  // namespace
}  // namespace Varnox::test
