// Everything at once, through the real bundle: instances open, play and close while front-ends
// rewire the sampler under them. VARNOX_SOAK_SECONDS and VARNOX_SOAK_SEED set length and dice.
//
// A client that gets no answer for half a minute throws, which ends the process: that is how a
// deadlock shows.

#include <Simulator/Control.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <thread>

#include "RandomCommands.h"
#include "common/midi.h"
#include "engines/InstrumentManager.h"
#include "engines/gig/Stream.h"
#include "host/Failure.h"
#include "host/Unit.h"
#include "support/BusyPlay.h"
#include "support/OpenFiles.h"
#include "support/RealtimeWatch.h"
#include "support/TempDirectory.h"
#include "support/WaitUntil.h"

extern "C" [[gnu::weak]] size_t __sanitizer_get_current_allocated_bytes();

namespace Varnox::test {
namespace {

constexpr uint16_t kPort = 8888;
constexpr int kPlayers = 3;
constexpr int kFrontEnds = 2;

constexpr const char* kEvents[] = {
    "CHANNEL_COUNT", "CHANNEL_INFO", "CHANNEL_MIDI",  "DEVICE_MIDI",       "VOICE_COUNT",
    "STREAM_COUNT",  "BUFFER_FILL",  "FX_SEND_COUNT", "TOTAL_VOICE_COUNT", "FX_SEND_INFO"};

int Setting(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    return text ? std::stoi(text) : otherwise;
}

void ExpectRealtime(const auto& work) {
    Offences offences;
    {
        const RealtimeWatch watch;
        work();
        offences = watch.Seen();
    }
    EXPECT_EQ(offences.heapCalls, 0u);
    EXPECT_EQ(offences.locks, 0u);
}

/// A few times faster than real time.
void KeepPace(uint32_t frames) {
    std::this_thread::sleep_for(std::chrono::microseconds(4 * frames));
}

/// What the process holds while the sampler is empty.
struct Holdings {
    static long Entries(const char* directory) {
        return std::distance(std::filesystem::directory_iterator(directory), {});
    }

    long threads = Entries("/proc/self/task");
    long descriptors = Entries("/proc/self/fd");
    size_t heapBytes = __sanitizer_get_current_allocated_bytes
                           ? __sanitizer_get_current_allocated_bytes()
                           : mallinfo2().uordblks + mallinfo2().hblkhd;
};

class Soak : public testing::Test {
protected:
    Soak() {
        GigBuilder gig = BusyInstrument();
        files.push_back(gig.Write(directory.Path("one.gig")));
        // On the same samples, so that loading it replaces caches under the other's voices.
        gig.AddInstrument()
            .AddRegion(0, 127)
            .Dimension(::gig::dimension_layer, 4)
            .Samples({0, 1, 2, 3});
        files.push_back(gig.Write(directory.Path("two.gig")));
        files.push_back(
            WriteGig(directory.Path("long.gig"), {.frames = 700'000, .channels = 2, .bits = 24}));
        anchor.Initialize(44100, 64);
        control.emplace(kPort);
    }

    /// At least that long, and until it has done some of everything however slow the machine is.
    void RunRound(std::chrono::duration<double> length) {
        const long soundsBefore = soundingBlocks, streamsBefore = streamSightings;
        const long commandsBefore = acceptedCommands, instancesBefore = instances;

        std::vector<std::jthread> threads;
        for (int i = 0; i < kPlayers + kFrontEnds; ++i)
            threads.emplace_back([this, i, dice = ++seed](const std::stop_token& stop) {
                i < kPlayers ? Host(stop, dice) : FrontEnd(stop, dice);
            });
        threads.emplace_back(
            [dice = ++seed](const std::stop_token& stop) { Keyboard(stop, dice); });

        const auto end = std::chrono::steady_clock::now() + length;
        EXPECT_TRUE(WaitUntil(
            [&] {
                return std::chrono::steady_clock::now() > end &&
                       soundingBlocks > soundsBefore + 100 && streamSightings > streamsBefore &&
                       acceptedCommands > commandsBefore + 20 &&
                       instances > instancesBefore + kPlayers;
            },
            std::chrono::seconds(120)));
        for (std::jthread& thread : threads) thread.request_stop();
    }

    /// The server stays, so whatever it has piled up is still there afterwards.
    void EmptyTheSampler() {
        EXPECT_EQ(control->Ask("RESET"), "OK");
        InstrumentManager::CancelBackgroundWork();
        // A load mode outlasts its map.
        control->Ask("ADD MIDI_INSTRUMENT_MAP");
        for (const std::string& file : files)
            for (const char* index : {"0", "1"})
                EXPECT_EQ(control->Ask("MAP MIDI_INSTRUMENT 0 0 0 gig '" + file + "' " + index +
                                       " 1.0 ON_DEMAND"),
                          "OK");
        EXPECT_EQ(control->Ask("RESET"), "OK");
        EXPECT_EQ(OpenFiles(directory.Path()), 0);
        EXPECT_EQ(gig::Stream::TotalStreams, 0);
    }

    std::atomic<long> blocks = 0, soundingBlocks = 0, streamSightings = 0;
    std::atomic<long> commands = 0, acceptedCommands = 0, instances = 0;

private:
    /// Opens an instance, plays it for a while, perhaps initialises it again, closes it; and again.
    void Host(const std::stop_token& stop, unsigned dice) {
        std::minstd_rand random(dice);
        ControlClient client(kPort);
        RandomCommands words(client, files, dice);
        while (!stop.stop_requested()) {
            host::Unit unit(bundle);
            do {
                const uint32_t maxFrames = 32 << random() % 6;
                try {
                    unit.Initialize(random() % 2 ? 44100 : 96000, maxFrames);
                } catch (const host::Failure&) {
                    break;  // a front-end has wired another channel to its MIDI device
                }
                ++instances;
                const std::string channels = client.Ask("LIST CHANNELS");
                const std::string newest = channels.substr(channels.rfind(',') + 1);
                if (!newest.empty()) client.Ask(words.Fill("LOAD INSTRUMENT {file} 0 " + newest));
                Play(unit, stop, random, maxFrames);
                unit.Call({.what = kAudioUnitUninitializeSelect, .instance = {}});
            } while (random() % 2);
        }
    }

    /// Some hosts send MIDI between their render calls, others from a thread of its own.
    void Play(host::Unit& unit, const std::stop_token& stop, std::minstd_rand& random,
              uint32_t maxFrames) {
        std::jthread midiThread;
        if (random() % 2)
            midiThread =
                std::jthread([&unit, maxFrames, dice = random()](const std::stop_token& done) {
                    for (std::minstd_rand own(dice); !done.stop_requested(); KeepPace(maxFrames))
                        SendMidi(unit, own, maxFrames);
                });

        for (auto left = random() % 1000; left > 0 && !stop.stop_requested(); --left) {
            const uint32_t frames = 1 + random() % maxFrames;
            if (!midiThread.joinable()) SendMidi(unit, random, frames);
            RenderBlock(unit, frames);
            KeepPace(frames);
        }
    }

    static void SendMidi(host::Unit& unit, std::minstd_rand& random, uint32_t frames) {
        // The one message that may lock and allocate.
        if (random() % 200 == 0) unit.Send({kProgramChange, static_cast<uint8_t>(random() % 4)});

        ExpectRealtime([&] {
            for (auto count = random() % 4; count > 0; --count) {
                const auto [status, data1, data2] = RandomMessage(random);
                unit.Send({status, data1, data2}, random() % frames);
            }
        });
    }

    void RenderBlock(host::Unit& unit, uint32_t frames) {
        std::vector<float> left(frames), right(frames);
        ExpectRealtime([&] { unit.Render(left, right); });
        const auto finite = [](float sample) { return std::isfinite(sample); };
        EXPECT_TRUE(std::ranges::all_of(left, finite) && std::ranges::all_of(right, finite));

        ++blocks;
        soundingBlocks += left.back() != 0;
    }

    /// Plays into whichever CoreMIDI ports the front-ends have made.
    static void Keyboard(const std::stop_token& stop, unsigned dice) {
        for (std::minstd_rand random(dice); !stop.stop_requested(); KeepPace(2048)) {
            simulator::Packets packets;
            if (random() % 20 == 0)
                packets.push_back({kProgramChange, static_cast<uint8_t>(random() % 4)});
            while (packets.size() < 8) {
                const auto message = RandomMessage(random);
                packets.emplace_back(message.begin(), message.end());
            }
            const std::vector<std::string> ports = simulator::MidiDestinations();
            if (!ports.empty()) simulator::SendMidi(ports[random() % ports.size()], packets);
        }
    }

    /// Comes and goes too, and never unsubscribes.
    void FrontEnd(const std::stop_token& stop, unsigned dice) {
        std::minstd_rand random(dice);
        while (!stop.stop_requested()) {
            ControlClient client(kPort);
            for (const char* event : kEvents)
                if (random() % 2) client.Ask(std::string("SUBSCRIBE ") + event);

            RandomCommands words(client, files, random());
            for (int i = 0; i < 100 && !stop.stop_requested(); ++i) {
                const std::string command = words.Next();
                const std::string answer = client.Ask(command);
                EXPECT_EQ(answer.find("syntax error"), std::string::npos) << command;
                ++commands;
                acceptedCommands += !answer.starts_with("ERR:");
                streamSightings += client.Ask("GET TOTAL_STREAM_COUNT") != "0";
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(random() % 16));  // let it play
            }
        }
    }

    TempDirectory directory;
    std::vector<std::string> files;
    unsigned seed = 1000 * Setting("VARNOX_SOAK_SEED", 1);
    host::Bundle bundle{VARNOX_BUNDLE};
    host::Unit anchor{bundle};  ///< Keeps the sampler and its server alive.
    std::optional<ControlClient> control;
};

TEST_F(Soak, HoldsUnderRandomPlayAndControl) {
    // Tables that keep their room, and the allocator's caches, vary by less than this.
    constexpr size_t kHeapSlack = 256 << 10;
    const double seconds = Setting("VARNOX_SOAK_SECONDS", 6);
    const int rounds = std::max(2, static_cast<int>(seconds / 20));

    // The background loader, and the simulated hardware's two.
    constexpr int kThreadsStartedOnFirstUse = 3;

    EmptyTheSampler();
    const Holdings idle;
    std::optional<Holdings> first;
    for (int round = 1; round <= rounds && !HasFailure(); ++round) {
        RunRound(std::chrono::duration<double>(seconds / rounds));
        EmptyTheSampler();

        // The kernel lists a joined thread a moment longer, and the server may not have seen the
        // last client leave yet.
        Holdings now;
        EXPECT_TRUE(WaitUntil([&] {
            now = {};
            return now.threads <= idle.threads + kThreadsStartedOnFirstUse &&
                   now.descriptors <= idle.descriptors;
        })) << now.threads
            << " threads, " << now.descriptors << " descriptors";
        if (!first) first = now;
        EXPECT_LE(now.heapBytes, first->heapBytes + kHeapSlack);

        std::cerr << "soak: round " << round << ": " << instances << " instances, " << blocks
                  << " blocks (" << soundingBlocks << " sounding), " << commands << " commands ("
                  << acceptedCommands << " accepted); at rest " << now.threads << " threads, "
                  << now.descriptors << " descriptors, " << now.heapBytes << " bytes\n";
    }
}

}  // namespace
}  // namespace Varnox::test
