#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "ControlLock.h"
#include "common/Exception.h"
#include "common/global_private.h"
#include "hostplugins/Plugin.h"
#include "support/ControlClient.h"
#include "support/GigBuilder.h"
#include "support/TempDirectory.h"

namespace Varnox::test {
namespace {

struct Instance : Plugin {
    Instance() : Plugin(true) {
        const ControlLock lock;
        Init(44100, 256, 0);
        InitState();
    }
};

class PluginState : public testing::Test {
protected:
    ~PluginState() override { GLOBAL_VOLUME = 0.35; }

    TempDirectory directory;
    const String file = WriteGig(directory.Path("my  piano .gig"), {});
    Instance plugin;
    ControlClient client{8888};
};

TEST_F(PluginState, RoundTripsAndConcernsOnlyItsOwnInstance) {
    const String fresh = "0 1 \n-1 0 0\n";
    EXPECT_EQ(plugin.GetState(), "0.35\n" + fresh);

    Instance other;
    const String state = "0.5\n16 0.25 " + file + "\n0 1 0\n3 1e-05 \n-1 0 1\n";
    EXPECT_TRUE(plugin.SetState(state));
    EXPECT_EQ(plugin.GetState(), state);
    EXPECT_EQ(other.GetState(), "0.5\n" + fresh);
    EXPECT_EQ(client.Fields("GET CHANNEL INFO 2")["INSTRUMENT_STATUS"], "100");
}

TEST_F(PluginState, ReadsAsFarAsTheTextIsWhole) {
    const std::pair<String, String> cases[] = {
        {"garbage", "0.35\n"},
        {"", "0.35\n"},
        {"0.5\n1 1 \n-1 0 0\n2 1 " + file + "\n0 1", "0.5\n1 1 \n-1 0 0\n"},
    };
    for (const auto& [given, result] : cases) {
        EXPECT_TRUE(plugin.SetState(given));
        EXPECT_EQ(plugin.GetState(), result) << given;
    }
    EXPECT_THROW(plugin.SetState("1\n0 1 /absent.gig\n0 0 0\n"), Exception);
}

TEST_F(PluginState, TakesOnlyAMasterVolumeThatSetVolumeTakes) {
    const String channel = "0 1 \n-1 0 0\n";
    struct Case {
        String given;
        String command;  // the same number as SET VOLUME writes it, where it can
        String written;  // empty where the text is refused
    };
    const String zeros(300, '0');
    const Case cases[] = {
        {"-3", "-3.0", ""},
        {"-0.001", "-0.001", ""},
        {"1e300", "1" + zeros + ".0", ""},
        {"3.4028236e38", "340282360000000000000000000000000000000.0", ""},
        {"nan", "", ""},
        {"inf", "", ""},
        {"abc", "", ""},
        {"0", "0.0", "0"},
        {"0.5", "0.5", "0.5"},
        {"3.4028234e38", "340282340000000000000000000000000000000.0", "3.40282e+38"},
    };
    for (const auto& [given, command, written] : cases) {
        GLOBAL_VOLUME = 0.35;
        EXPECT_TRUE(plugin.SetState(given + "\n" + channel));
        EXPECT_EQ(plugin.GetState(), written.empty() ? "0.35\n" : written + "\n" + channel)
            << given;

        if (command.empty()) continue;
        GLOBAL_VOLUME = 0.35;
        EXPECT_EQ(client.Ask("SET VOLUME " + command).starts_with("OK"), !written.empty())
            << command;
    }
}

TEST_F(PluginState, ARestoredSoloMutesEveryOtherChannel) {
    const Instance other;
    const String state = "0.35\n1 1 \n-1 0 0\n2 1 \n-1 1 0\n3 1 \n-1 0 1\n4 1 \n-1 0 0\n";
    ASSERT_TRUE(plugin.SetState(state));
    EXPECT_EQ(plugin.GetState(), state);

    // By MIDI channel: that of the other instance, then those of the text.
    std::map<String, String> mute;
    std::istringstream indices(client.Ask("LIST CHANNELS"));
    for (String index; std::getline(indices, index, ',');) {
        auto info = client.Fields("GET CHANNEL INFO " + index);
        mute[info["MIDI_INPUT_CHANNEL"]] = info["MUTE"];
    }
    const std::map<String, String> expected{{"0", "MUTED_BY_SOLO"},
                                            {"1", "MUTED_BY_SOLO"},
                                            {"2", "false"},
                                            {"3", "true"},
                                            {"4", "MUTED_BY_SOLO"}};
    EXPECT_EQ(mute, expected);
}

TEST_F(PluginState, LeavesOutWhatCannotBeRestored) {
    WriteGig(directory.Path("a\n0 0 0"), {});
    ASSERT_EQ(client.Ask("LOAD INSTRUMENT '" + directory.Path("a\\n0 0 0") + "' 0 0"), "OK");
    client.Ask("ADD CHANNEL");
    client.Ask("SET CHANNEL AUDIO_OUTPUT_DEVICE 1 0");  // it has no engine

    const Instance soloist;
    ASSERT_EQ(client.Ask("SET CHANNEL SOLO 2 1"), "OK");
    EXPECT_EQ(plugin.GetState(), "0.35\n0 1 \n-1 0 0\n");
}

TEST_F(PluginState, WithoutDevicesThereIsOnlyTheMasterVolume) {
    Plugin uninitialised(false);
    client.Ask("RESET");
    for (Plugin* instance : {&uninitialised, static_cast<Plugin*>(&plugin)}) {
        EXPECT_TRUE(instance->SetState("0.5\n0 1 \n-1 0 0\n"));
        EXPECT_EQ(instance->GetState(), "0.5\n");
    }
    EXPECT_EQ(client.Ask("GET CHANNELS"), "0");
}

}  // namespace
}  // namespace Varnox::test
