/*
 * Checks the shared list of output devices against simulated hardware: what a scan reads, what it
 * falls back to when a property can't be read, and who hears of changes. Cases set up devices in
 * the simulator, signal a change and compare the list as one line of text or the notifications as
 * journal entries. The list outlives a single case, so listeners added to it have to be removed
 * again. The last case uses records from two threads while a third keeps signalling.
 */
#include <thread>

#include "CoreAudioFixture.h"
#include "common/global_private.h"
#include "support/ErrorOf.h"
#include "support/Journal.h"

namespace Varnox::test {
namespace {

using Lines = Journal::Lines;

class CoreAudioDeviceListTest : public CoreAudioFixture {
protected:
    // Joins the fields of each device as name|UID|channels|default rate|rates. A comma follows
    // each rate, so a device without rates ends in a bar.
    static String Summary() {
        String text;
        for (unsigned i = 0; i < List().GetOutputDeviceCount(); ++i) {
            const CAAudioDeviceModel device = List().GetOutputDevice(i);
            text += device.GetName() + "|" + device.GetUID() + "|" +
                    ToString(device.GetChannelNumber()) + "|" +
                    ToString(device.GetDefaultSamplerate()) + "|";
            for (const int rate : device.GetNominalSamplerates()) text += ToString(rate) + ",";
        }
        return text;
    }

    // Returns what is printed to stderr while the signal runs, which requires the rescan to finish
    // before the signal returns.
    static String ConsoleOfRescan() {
        testing::internal::CaptureStderr();
        simulator::SignalDeviceListChanged();
        return testing::internal::GetCapturedStderr();
    }
};

struct ChangeCounter final : CAAudioDeviceModelListener {
    void DeviceChanged() override { ++changes; }
    std::atomic<int> changes = 0;
};

TEST_F(CoreAudioDeviceListTest, ListsLivingOutputDevicesInTheHardwaresOrder) {
    // Device 1 has no output streams and device 2 is not alive, so neither is listed. Indexes
    // count listed devices only: the rack gets 0, Line Out gets 1, and 2 is out of bounds.
    Replug({{.id = 1, .outputStreams = {}}, rack, {.id = 2, .alive = false}, lineOut}, lineOut.id);

    EXPECT_EQ(Summary(),
              "Rack|rack-1|6|96000|96000,8000,48000,"
              "Line Out|line-out|2|44100|44100,48000,");
    EXPECT_EQ(List().GetDefaultOutputDeviceID(), lineOut.id);
    EXPECT_EQ(List().GetOutputDeviceIndex(lineOut.id), 1u);
    EXPECT_EQ(List().GetOutputDeviceByID(rack.id).GetName(), "Rack");
    EXPECT_EQ(ErrorOf([] { List().GetOutputDevice(2); }), "Device index out of bounds");
    EXPECT_EQ(ErrorOf([] { List().GetOutputDeviceByID(2); }), "Unknown audio device ID: 2");
}

TEST_F(CoreAudioDeviceListTest, TakesLongAndForeignNamesAndOddRates) {
    const String longName(600, 'x');
    // Rates are converted to int within its range: the lower end -5 becomes 0 and the upper end
    // 1e12 becomes 2147483647.
    Replug({{.id = 1, .name = longName, .sampleRates = {{-5, 1e12}}}, {.id = 2, .name = "Hörer"}},
           1);
    EXPECT_EQ(Summary(),
              longName + "|line-out|2|44100|0,2147483647,|line-out|2|44100|44100,48000,");
}

TEST_F(CoreAudioDeviceListTest, WhatCannotBeReadIsPrintedAndKeepsItsDefault) {
    struct Case {
        const char* call;
        uint32_t property;
        const char* console;
        const char* summary;
    };
    // Each case lets one call fail during a rescan. Without the device list or the alive state
    // nothing is listed. A name or UID becomes Undefined, the channel number 2, the default rate
    // 44100 and the list of rates empty, while the other fields are still read. The Info calls
    // fail separately from the reads that follow them, hence the different messages.
    const Case cases[] = {
        {"AudioHardwareGetPropertyInfo", kAudioHardwarePropertyDevices,
         "Failed to get device list: -9\n", ""},
        {"AudioHardwareGetProperty", kAudioHardwarePropertyDevices,
         "Failed to get device IDs: -9\n", ""},
        {"AudioHardwareGetProperty", kAudioHardwarePropertyDefaultOutputDevice,
         "Failed to get default output device: -9\n", "Rack|rack-1|6|96000|96000,8000,48000,"},
        {"AudioDeviceGetProperty", kAudioDevicePropertyDeviceIsAlive, "", ""},
        {"AudioDeviceGetProperty", kAudioDevicePropertyDeviceNameCFString, "",
         "Undefined|rack-1|6|96000|96000,8000,48000,"},
        {"AudioDeviceGetProperty", kAudioDevicePropertyDeviceUID, "",
         "Rack|Undefined|6|96000|96000,8000,48000,"},
        {"AudioDeviceGetPropertyInfo", kAudioDevicePropertyStreamConfiguration,
         "Failed to get stream config: -9\n", "Rack|rack-1|2|96000|96000,8000,48000,"},
        {"AudioDeviceGetProperty", kAudioDevicePropertyStreamConfiguration,
         "Failed to get channel number: -9\n", "Rack|rack-1|2|96000|96000,8000,48000,"},
        {"AudioDeviceGetProperty", kAudioDevicePropertyNominalSampleRate,
         "Failed to get default samplerate: -9\n", "Rack|rack-1|6|44100|96000,8000,48000,"},
        {"AudioDeviceGetPropertyInfo", kAudioDevicePropertyAvailableNominalSampleRates,
         "Failed to get nominal samplerates: -9\n", "Rack|rack-1|6|96000|"},
        {"AudioDeviceGetProperty", kAudioDevicePropertyAvailableNominalSampleRates,
         "Failed to get samplerate ranges: -9\n", "Rack|rack-1|6|96000|"},
    };
    simulator::SetAudioDevices({rack}, rack.id);
    // Makes sure the list exists before a failure is armed, so that the rescan meets the failure
    // and not the first scan.
    List();
    for (const auto& [call, property, console, summary] : cases) {
        SCOPED_TRACE(String(call) + " " + ToString(property));
        simulator::FailOnce({.call = call, .status = -9, .property = property});
        EXPECT_EQ(ConsoleOfRescan(), console);
        EXPECT_EQ(Summary(), summary);
        EXPECT_EQ(List().GetDefaultOutputDeviceID(), rack.id);
    }

    simulator::SetAudioDevices({{.sampleRates = {}}}, 0);
    EXPECT_EQ(ConsoleOfRescan(), "No nominal samplerates found\n");
    simulator::SetAudioDevices({}, 0);
    EXPECT_EQ(ConsoleOfRescan(), "No audio devices found\n");
    EXPECT_EQ(Summary(), "");
}

TEST_F(CoreAudioDeviceListTest, PassesOnTheHardwaresNotificationsUntilUninstalled) {
    struct Listener final : CAAudioDeviceListModelListener, Journal {
        void DeviceChanged(unsigned long id) override { Add("device", id); }
        void DeviceListChanged() override { Add("list"); }
        void DefaultOutputDeviceChanged(unsigned long id) override { Add("default", id); }
    } listener;
    List().AddListener(&listener);
    const auto signalAll = [&] {
        simulator::SignalDefaultOutputChanged();
        simulator::SignalDeviceListChanged();
        simulator::SignalDeviceChanged(rack.id);
    };

    simulator::SetAudioDevices({rack, lineOut}, lineOut.id);
    signalAll();
    EXPECT_EQ(listener.Take(), (Lines{"default 40", "list", "device 7"}));
    // The rescan has taken over the new order, in which the rack comes first.
    EXPECT_EQ(List().GetOutputDeviceIndex(rack.id), 0u);

    List().UninstallListeners();
    signalAll();
    EXPECT_EQ(listener.Take(), Lines{});
    // The listener is a local of this case while the list lives on, so it must be taken out before
    // it goes.
    List().RemoveListener(&listener);
    List().InstallListeners();  // for the tests after it
}

TEST_F(CoreAudioDeviceListTest, ARecordTellsItsOwnListenersOfItsOwnDevice) {
    ChangeCounter counter;
    CAAudioDeviceModel record = List().GetOutputDevice(0);
    record.AddListener(&counter);
    // A copy does not take over the listeners. Otherwise the signal for Line Out would be counted
    // twice, once through each record.
    const CAAudioDeviceModel copy = record;

    simulator::SignalDeviceChanged(rack.id);
    EXPECT_EQ(counter.changes, 0);
    simulator::SignalDeviceChanged(lineOut.id);
    EXPECT_EQ(counter.changes, 1);

    // Assignment changes the device a record stands for but keeps the record's own listeners, so
    // the counter now hears of the rack.
    record = List().GetOutputDevice(1);
    simulator::SignalDeviceChanged(rack.id);
    EXPECT_EQ(counter.changes, 2);
}

class CoreAudioFirstUseTest : public CoreAudioFixture {
protected:
    CoreAudioFirstUseTest() : CoreAudioFixture(false) {}
};

TEST_F(CoreAudioFirstUseTest, RecordsComeAndGoWhileTheHardwareNotifies) {
    // Declared first and so stopped last: both users need its signals to reach their count, and
    // the other user is joined before this thread is told to stop.
    const std::jthread hardware([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            simulator::SignalDeviceChanged(rack.id);
            simulator::SignalDeviceListChanged();
            simulator::SignalDefaultOutputChanged();
        }
    });
    // Both start by asking for a list that does not exist yet, if the test runs first.
    const auto useRecords = [&] {
        ChangeCounter counter;
        // The loop ends only when notifications have arrived, not after a fixed number of rounds.
        // The rack is the device being signalled, and the record stands for it once it is assigned
        // from the default output.
        while (counter.changes < 20) {
            CAAudioDeviceModel record = List().GetOutputDevice(0);
            record.AddListener(&counter);
            record = List().GetOutputDeviceByID(List().GetDefaultOutputDeviceID());
            ASSERT_EQ(record.GetName(), "Rack");
            // Leaves the hardware thread a chance to signal while the listener is still
            // registered.
            std::this_thread::yield();
            record.RemoveListener(&counter);
        }
    };
    const std::jthread other(useRecords);
    useRecords();
}

}  // namespace
}  // namespace Varnox::test
