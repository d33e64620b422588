// Runs varnox-host as a user does.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "support/ControlClient.h"
#include "support/GigBuilder.h"
#include "support/MidiFileBytes.h"
#include "support/TempDirectory.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

using namespace std::string_literals;
using testing::ContainsRegex;
using testing::HasSubstr;

/// Half of full scale through a default cell at velocity 127, once the envelope has settled.
constexpr float kSettledLevel = 0.175142f;

// Owns one child process and a temporary directory of its own for what the child prints, which
// keeps those files out of the tests' counts of their working directory. The child is reaped once,
// by Wait or Stop, or else by the destructor.
class HostProcess {
public:
    /// For a host started without a standard output, as from a closed terminal.
    static constexpr int kNoOutput = -2;

    /// Its standard output goes to `Output`, or to that descriptor, or nowhere.
    explicit HostProcess(std::vector<std::string> arguments, const char* program = VARNOX_HOST,
                         int standardOutput = -1) {
        // The program's name goes in before the pointers are taken, since an insertion may move
        // the strings. The list ends with a null pointer, as posix_spawn demands.
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // 0 and up is a descriptor to copy to 1, -2 closes 1, and the default of -1 opens a file.
        // console.Write has created that file by the time the child opens it, so the flags need no
        // O_CREAT.
        if (standardOutput >= 0)
            posix_spawn_file_actions_adddup2(&files, standardOutput, 1);
        else if (standardOutput == kNoOutput)
            posix_spawn_file_actions_addclose(&files, 1);
        else
            posix_spawn_file_actions_addopen(&files, 1, console.Write("out", "").c_str(), O_WRONLY,
                                             0);
        posix_spawn_file_actions_addopen(&files, 2, console.Write("err", "").c_str(), O_WRONLY, 0);
        // The child inherits the working directory, the resource limits and the ignored signals of
        // this moment. Tests that change one of these do so just before they construct a
        // HostProcess.
        EXPECT_EQ(posix_spawn(&id, argv[0], &files, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&files);
    }
    // A test that fails an ASSERT leaves its host running; the kill keeps it from holding the
    // control port against the next test.
    ~HostProcess() {
        if (id != 0) Stop(SIGKILL);
    }

    /// The exit status, or -1 after a death by signal.
    int Wait() {
        int status = 0;
        // Clearing id first tells the destructor that there is nothing left to kill, as the number
        // may by then belong to another process. Call this once per child: with an id of 0,
        // waitpid would wait for any child of the process group.
        waitpid(std::exchange(id, 0), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t Id() const { return id; }

    // Gives the exit status if the host handled the signal and ended by itself, and -1 if the
    // signal killed it.
    int Stop(int signal) {
        kill(id, signal);
        return Wait();
    }

    // Has to be true before a test sends MIDI, asks the control port or stops a serving host.
    bool Listens() const { return HasSaid("listening"); }

    std::string Output() const { return ReadFile(console.Path("out")); }
    // Reads the whole error file again at each try, so text that came before the call counts too.
    bool HasSaid(const std::string& text) const {
        return WaitUntil([&] { return Errors().find(text) != std::string::npos; });
    }
    std::string Errors() const { return ReadFile(console.Path("err")); }

private:
    TempDirectory console;
    pid_t id = 0;
};

// Returns interleaved samples: the left one of frame n is at 2 * n, the right one at 2 * n + 1. A
// wrong format, rate or channel count fails the calling test without ending it.
std::vector<float> ReadWav(const std::string& path, int rate) {
    // libsndfile wants the format field to be 0 when it opens a file to read.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(info.samplerate, rate);
    EXPECT_EQ(info.channels, 2);
    std::vector<float> samples(2 * info.frames);
    // Counts in frames, while the vector is sized in samples.
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

/// A track of messages at their ticks, in the order of their ticks, and its end at `endTick`.
std::string Track(const std::multimap<int, std::string>& messages, int endTick) {
    std::string track;
    int now = 0;
    // Writes the distance from the last tick as a variable-length number and moves `now` on. The
    // low seven bits come last, and each higher group goes in front with its top bit set: 192
    // ticks become 0x40, then 0x81 before it. The ticks must not go down, which the map's order
    // ensures.
    const auto delta = [&](int tick) {
        std::string number(1, static_cast<char>((tick - now) & 0x7F));
        for (int rest = (tick - now) >> 7; rest > 0; rest >>= 7)
            number.insert(number.begin(), static_cast<char>(0x80 | (rest & 0x7F)));
        now = tick;
        return number;
    };
    // Messages at the same tick keep the order in which they were put into the multimap.
    for (const auto& [tick, message] : messages) track += delta(tick) + message;
    return track + delta(endTick) + "\xFF\x2F\x00"s;
}

// Each test starts in a fresh working directory that holds two files, the instrument and song.mid.
// The tests that count directory entries at their end build on these two.
class HostProgram : public testing::Test {
protected:
    HostProgram() {
        // Lets the tests and the hosts they start use bare file names.
        std::filesystem::current_path(directory.Path());
        // The signal is constant and looped, so a held key sounds for as long as it is held, at a
        // level that can be compared with kSettledLevel.
        WriteGig(instrument, {.frames = 1000, .signal = Constant(16384), .loop = {100, 500}});
        // On MIDI channel 6, from 0.25 s to the end at 0.75 s.
        directory.Write("song.mid", MidiFileBytes(0, 96, {"\x30\x95\x3C\x7F\x60\xFF\x2F\x00"s}));
    }

    TempDirectory directory;
    // Quotes, a percent sign, a backslash, spaces and bytes beyond ASCII have to get through to
    // the sampler unharmed, so each test that loads this file also tries the host's quoting.
    const std::string instrument = "it's \"100%\" \\ \xc3\xa9.gig";
};

TEST_F(HostProgram, RendersEachEventAtItsFrame) {
    // The script has a comment, a CR LF ending, an empty line, a query whose answer is not needed,
    // and a last line without a line break.
    directory.Write("script", "# quieter\r\n\nGET CHANNEL INFO 0\nSET CHANNEL VOLUME 0 0.5");
    // 0.75 s of song and 0.25 s of tail make the 48000 frames. Blocks of 97 frames put the note
    // inside a block: 123 * 97 = 11931, so frame 12000 is the 70th of its block.
    HostProcess host({"render", "--instrument", instrument, "--script", "script", "--rate", "48000",
                      "--block", "97", "--speed", "0", "--tail", "0.25", "song.mid", "out.wav"});
    ASSERT_EQ(host.Wait(), 0) << host.Errors();
    EXPECT_THAT(host.Errors(), ContainsRegex("(^|\n)48000 frames, render time [0-9.]+ ms, longest "
                                             "block [0-9.]+ ms, [0-9]+ late\n$"));

    const std::vector<float> samples = ReadWav("out.wav", 48000);
    ASSERT_EQ(samples.size(), 2u * 48000);
    const auto firstSound = std::ranges::find_if(samples, [](float value) { return value != 0; });
    // The iterator counts samples, two to a frame. 0x30 = 48 ticks of 96 a beat are 0.25 s, or
    // frame 12000.
    EXPECT_EQ(firstSound - samples.begin(), 2 * 12000);
    constexpr size_t kSongEnd = 36000;  // where the note is let go
    // The script halves the channel's volume, and this is the last frame before the release
    // begins.
    EXPECT_NEAR(samples[2 * (kSongEnd - 1)], kSettledLevel / 2, 1e-4);
}

// Else the first file that it opens would take the number of standard output, and the sampler's
// console lines would go into it.
TEST_F(HostProgram, RendersWithoutAStandardOutput) {
    HostProcess host({"render", "--instrument", instrument, "--rate", "48000", "--speed", "0",
                      "--tail", "0.25", "song.mid", "out.wav"},
                     VARNOX_HOST, HostProcess::kNoOutput);
    ASSERT_EQ(host.Wait(), 0) << host.Errors();
    const std::vector<float> samples = ReadWav("out.wav", 48000);
    // Console lines that got into the file would spoil its header, its length or the silence
    // before the note.
    ASSERT_EQ(samples.size(), 2u * 48000);
    const auto firstSound = std::ranges::find_if(samples, [](float value) { return value != 0; });
    EXPECT_EQ(firstSound - samples.begin(), 2 * 12000);
}

TEST_F(HostProgram, EveryNoteEndsUnderADenseControllerStreamWhateverTheBlock) {
    // At 120 beats a minute and 750 ticks a beat, one tick is one controller message.
    constexpr int kTicksPerSecond = 1500;
    // 4500 ticks, and as many controller messages, in 3 s.
    constexpr int kSongTicks = 3 * kTicksPerSecond;
    constexpr int kRate = 44100;
    constexpr double kRelease = 0.05;
    struct Note {
        int on, off;  // ticks
    };
    // The third crosses the end of the first block of 65536 frames.
    constexpr Note kNotes[] = {{150, 600}, {750, 1500}, {1800, 2400}, {2600, 3900}};

    WriteGig("released.gig", {.frames = 1000, .signal = Constant(16384), .loop = {100, 500}},
             [&](auto& cell) { cell.EG1Release = kRelease; });
    std::multimap<int, std::string> events;
    // The controllers go into the map first, so at a tick that has both, the note message follows
    // the controller.
    for (int tick = 0; tick < kSongTicks; ++tick)
        events.emplace(tick, std::string{'\xB0', 1, static_cast<char>(tick % 128)});
    for (const Note note : kNotes) {
        events.emplace(note.on, "\x90\x3C\x7F");
        events.emplace(note.off, "\x80\x3C\x40"s);
    }
    // With a controller at each tick no delta exceeds 1, so a single byte holds each of them and
    // Track is not needed.
    std::string track;
    int now = 0;
    for (const auto& [tick, message] : events) {
        track += static_cast<char>(tick - now) + message;
        now = tick;
    }
    // The last controller is at tick 4499; one more tick ends the song at 4500.
    directory.Write("dense.mid", MidiFileBytes(0, 750, {track + "\x01\xFF\x2F\x00"s}));

    // Tick 150, for example, is frame 150 * 44100 / 1500 = 4410.
    const auto frameOf = [](int tick) {
        return std::lround(static_cast<double>(tick) * kRate / kTicksPerSecond);
    };
    // The release has ended by then, to the last bit.
    const long releaseFrames = std::lround(2 * kRelease * kRate);
    // The smallest and the largest block that the host accepts, and one in between.
    for (const char* block : {"1", "256", "65536"}) {
        SCOPED_TRACE(block);
        HostProcess host({"render", "--instrument", "released.gig", "--block", block, "--speed",
                          "0", "--tail", "0.5", "dense.mid", "out.wav"});
        ASSERT_EQ(host.Wait(), 0) << host.Errors();
        // A message about a full queue may come on either stream, so both are searched.
        const std::string console = host.Output() + host.Errors();
        EXPECT_EQ(console.find("queue full"), std::string::npos) << console.substr(0, 1000);
        EXPECT_THAT(host.Errors(), ContainsRegex(" [0-9]+ late\n$")) << "no event was held back";

        const std::vector<float> samples = ReadWav("out.wav", kRate);
        // 3 s of song and 0.5 s of tail: tick 5250, or 154350 frames.
        ASSERT_EQ(samples.size(), 2u * frameOf(kSongTicks + kTicksPerSecond / 2));
        const auto frames = static_cast<long>(samples.size() / 2);
        // Looks at both channels of the frames from `from` up to but without `to`; `from` must not
        // lie beyond `to`.
        const auto heard = [&](long from, long to) {
            return std::any_of(samples.begin() + 2 * from, samples.begin() + 2 * to,
                               [](float v) { return v != 0; });
        };
        // Silence is expected from the end of one release to the next note. The first note ends at
        // frame 17640 and its release at 22050, exactly where the second begins, so that range is
        // empty. A note moved closer to the one before it would turn the range around.
        long silentFrom = 0;
        for (const Note note : kNotes) {
            const long on = frameOf(note.on), off = frameOf(note.off);
            EXPECT_FALSE(heard(silentFrom, on)) << "before the note at frame " << on;
            // The note has to sound on its very frame, not at the start of the next block.
            EXPECT_NE(samples[2 * on], 0) << "at frame " << on;
            EXPECT_TRUE(std::all_of(samples.begin() + 2 * on, samples.begin() + 2 * off,
                                    [](float v) { return v != 0; }))
                << "while the note from frame " << on << " is held";
            silentFrom = off + releaseFrames;
        }
        EXPECT_FALSE(heard(silentFrom, frames)) << "after the last note";
    }
}

TEST_F(HostProgram, WhatOneMidiChannelSendsLeavesTheNotesOfAnotherAlone) {
    // 192 ticks a second. A note on the first channel from 0 to 1 s, unless a case ends it sooner,
    // and what other channels send meanwhile.
    constexpr int kQuarter = 48;
    // 96 ticks a beat at the default 0.5 s a beat.
    constexpr int kSecond = 192;
    constexpr double kRelease = 0.01;
    WriteGig("released.gig", {.frames = 1000, .signal = Constant(16384), .loop = {100, 500}},
             [&](auto& cell) { cell.EG1Release = kRelease; });
    const std::string on = "\x90\x3C\x7F"s, off = "\x80\x3C\x40"s;
    // The level is read at 0.75 s, after whatever happens at kQuarter and before the note-offs at
    // kSecond. Where firstOff is kQuarter, the first channel's note is gone by then, so the pad
    // still counts as 1 and the foreign pedal, which must not hold the note, leaves 0.
    const struct {
        const char* what;
        std::multimap<int, std::string> others;
        int firstOff;
        double heardAfterThreeQuarters;  ///< In notes at their full level.
    } cases[] = {
        {"a note-off on channel 2", {{kQuarter, "\x81\x3C\x40"s}}, kSecond, 1},
        {"a pad on channel 2", {{0, "\x91\x3C\x7F"s}, {kSecond, "\x81\x3C\x40"s}}, kQuarter, 1},
        {"volume 0 on channel 10", {{kQuarter, "\xB9\x07\x00"s}}, kSecond, 1},
        {"all notes off on channel 6", {{kQuarter, "\xB5\x7B\x00"s}}, kSecond, 1},
        {"a sustain pedal on channel 10", {{0, "\xB9\x40\x7F"s}}, kQuarter, 0},
        {"a second channel in unison",
         {{0, "\x91\x3C\x7F"s}, {kSecond, "\x81\x3C\x40"s}},
         kSecond,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::multimap<int, std::string> messages = c.others;
        // Goes in after the other messages, so the pedal and the other channels' notes at tick 0
        // come before this note-on.
        messages.emplace(0, on);
        messages.emplace(c.firstOff, off);
        directory.Write("channels.mid", MidiFileBytes(0, 96, {Track(messages, kSecond)}));
        HostProcess host({"render", "--instrument", "released.gig", "--speed", "0", "--tail", "0",
                          "channels.mid", "out.wav"});
        ASSERT_EQ(host.Wait(), 0) << host.Errors();
        const std::vector<float> samples = ReadWav("out.wav", 44100);
        // Frame 33075 of the 44100, left channel. A note let go at 0.25 s has ended long before,
        // as twice its release is 0.02 s.
        EXPECT_NEAR(samples[2 * (44100 * 3 / 4)], kSettledLevel * c.heardAfterThreeQuarters, 1e-5);
    }
}

TEST_F(HostProgram, TheSongsEndLetsGoOfHeldKeysAndPedalsSoTheTailEndsInSilence) {
    constexpr double kRelease = 0.05;
    WriteGig("released.gig", {.frames = 1000, .signal = Constant(16384), .loop = {100, 500}},
             [&](auto& cell) { cell.EG1Release = kRelease; });
    // To 0.5 s: a key held on channel 1, and on channel 2 a key held by a pedal.
    const std::multimap<int, std::string> messages = {
        {0, "\x90\x3C\x7F"s}, {0, "\xB1\x40\x7F"s}, {0, "\x91\x3E\x7F"s}, {48, "\x81\x3E\x40"s}};
    // The song lets go of neither key 60 nor the pedal. Key 62 gets its note-off at 0.25 s, but
    // the pedal holds it on to the end at 0.5 s.
    directory.Write("held.mid", MidiFileBytes(0, 96, {Track(messages, 96)}));
    HostProcess host({"render", "--instrument", "released.gig", "--speed", "0", "--tail", "0.5",
                      "held.mid", "out.wav"});
    ASSERT_EQ(host.Wait(), 0) << host.Errors();

    const std::vector<float> samples = ReadWav("out.wav", 44100);
    ASSERT_EQ(samples.size(), 2u * 44100);
    EXPECT_NEAR(samples[2 * (22050 - 1)], 2 * kSettledLevel, 1e-3) << "both sound to the end";
    // Frame 22050 + 4410 = 26460; from there on each sample has to be exactly 0.
    const long released = std::lround(22050 + 2 * kRelease * 44100);
    EXPECT_TRUE(std::all_of(samples.begin() + 2 * released, samples.end(),
                            [](float value) { return value == 0; }));
}

TEST_F(HostProgram, RenderAndServeCountTheNotesThatLackedDiskData) {
    // Longer than what the sampler keeps in memory, with no stream to play the rest.
    WriteGig("long.gig", {.frames = 200000, .signal = Constant(16384)});
    directory.Write("script", "SET STREAMS 0\n");
    constexpr std::string_view kRefused = "\nDisk stream order failed!\n";
    // Goes on one character after the start of a match, not after its end, since the line break
    // that closes one message may also open the next. Two messages in a row share it and still
    // count as 2.
    const auto refusals = [&](const std::string& console) {
        size_t count = 0;
        for (size_t at = console.find(kRefused); at != std::string::npos;
             at = console.find(kRefused, at + 1))
            ++count;
        return count;
    };

    directory.Write(
        "two.mid",
        MidiFileBytes(0, 96, {Track({{0, "\x90\x3C\x7F"s}, {48, "\x90\x3E\x7F"s}}, 96)}));
    // Both notes outlast what is in memory, so each is refused once, and the host's own count has
    // to agree with the sampler's lines.
    HostProcess render({"render", "--instrument", "long.gig", "--script", "script", "--speed", "0",
                        "two.mid", "out.wav"});
    ASSERT_EQ(render.Wait(), 0) << render.Errors();
    EXPECT_EQ(refusals(render.Output()), 2u) << "passed on: " << render.Output();
    EXPECT_THAT(render.Errors(), ContainsRegex(" late, 2 notes short of disk data\n$"));

    // A named pipe stands in for a MIDI device.
    mkfifo("keyboard", 0600);
    HostProcess serve(
        {"serve", "--instrument", "long.gig", "--script", "script", "--midi", "keyboard"});
    ASSERT_TRUE(serve.Listens());
    // The temporary stream opens the pipe, writes the note and closes it again within this
    // statement.
    std::ofstream("keyboard") << "\x90\x3C\x7F";
    // The stop has to wait for the refusal, or the signal could overtake the note.
    EXPECT_TRUE(WaitUntil([&] { return refusals(serve.Output()) == 1; })) << serve.Output();
    EXPECT_EQ(serve.Stop(SIGTERM), 0);
    // A single note is reported in the singular.
    EXPECT_THAT(serve.Errors(), ContainsRegex(" late, 1 note short of disk data\n$"));
}

TEST_F(HostProgram, ACrowdOnOneFrameIsPlayedOverTheNextFramesAndSaidSo) {
    // More controllers than an engine channel's queue holds, and then a note, all at tick 0.
    std::string track = "\x00\xB0\x01\x00"s;
    // Running status: each round adds a delta of 0 and two data bytes, which brings the
    // controllers at tick 0 to 1500.
    for (int i = 1; i < 1500; ++i) track += "\x00\x01\x00"s;
    track += "\x00\x90\x3C\x7F\x60\x80\x3C\x40\x00\xFF\x2F\x00"s;  // off after 0.5 s
    directory.Write("crowd.mid", MidiFileBytes(0, 96, {track}));

    for (const char* block : {"1", "256"}) {
        SCOPED_TRACE(block);
        HostProcess host({"render", "--instrument", instrument, "--block", block, "--speed", "0",
                          "--tail", "1", "crowd.mid", "out.wav"});
        ASSERT_EQ(host.Wait(), 0) << host.Errors();
        const std::string errors = host.Errors();
        constexpr std::string_view kDelay = " delayed by up to ";
        // Of the 1501 events at tick 0, between 1000 and 1999 must be reported as delayed; the
        // rest fit on the first frame.
        ASSERT_THAT(errors, ContainsRegex(" late, 1[0-9]{3} events" + std::string(kDelay) +
                                          "[0-9]+ frames?\n$"));
        // std::stol stops at the space after the number.
        const long delay = std::stol(errors.substr(errors.rfind(kDelay) + kDelay.size()));

        const std::vector<float> samples = ReadWav("out.wav", 44100);
        const auto firstSound =
            std::ranges::find_if(samples, [](float value) { return value != 0; });
        // The note is the last of the crowd, so the frame on which it sounds is the longest delay
        // reported.
        EXPECT_EQ((firstSound - samples.begin()) / 2, delay);
        EXPECT_LT(delay, 16);
        // Searched from the end, so rend() - lastSound is the number of samples up to and with the
        // last one that sounds. The file lasts 1.5 s and the key is let go at 0.5 s, so the sound
        // has to be over before 1 s.
        const auto lastSound =
            std::find_if(samples.rbegin(), samples.rend(), [](float value) { return value != 0; });
        EXPECT_LT((samples.rend() - lastSound) / 2, 44100) << "the note-off was lost";
    }
}

TEST_F(HostProgram, AMistakeGetsOneLineAndLeavesTheOutputAsItWas) {
    // With the script and the typo, the directory now holds five files, the count checked at the
    // end.
    directory.Write("out.wav", "precious");
    directory.Write("script", "GET VOLUME\nLOAD ENGINE nonsense 0\n");
    // The fifth line starts with a space, which is the mistake expected at typo:5:1. Empty lines
    // and comments count as lines.
    directory.Write("typo", "GET VOLUME\n\n# then\nGET VOLUME\n GET VOLUME\n");
    // A complaint is a regular expression, hence [.] for a plain dot. Where the sampler has a
    // reason of its own, the third field names the part that must not appear twice.
    const struct {
        std::vector<std::string> arguments;
        std::string complaint;
        std::string sampler = {};  ///< the sampler's reason, which is said once
    } cases[] = {
        {{"--instrument", instrument, "absent.mid"}, "cannot open absent.mid: No such file"},
        {{"--instrument", instrument, "script"}, "script: not a Standard MIDI File"},
        {{"song.mid"}, "render needs an --instrument, or a --script"},
        {{"--instrument", "absent.gig", "song.mid"}, "cannot open absent.gig"},
        {{"--instrument", "script", "song.mid"},
         "cannot load script: Not a RIFF file",
         "Not a RIFF file"},
        {{"--instrument", instrument, "--index", "1", "song.mid"},
         "cannot load .*: There's no instrument with index 1[.]",
         "no instrument with index"},
        {{"--instrument", instrument, "--index", "010", "song.mid"},
         "no instrument with index 10[.]",
         "no instrument with index"},
        {{"--index", "4294967295", "song.mid"}, "--index: Value 4294967295 not in range 0 to"},
        {{"--index", "-1", "song.mid"}, "--index: Value -1 not in range 0 to 2147483647"},
        {{"--script", "script", "song.mid"},
         "script:2: ERR:0:Unknown engine type",
         "Unknown engine type"},
        // The script's line and column, not the connection's.
        {{"--instrument", instrument, "--script", "typo", "song.mid"},
         "typo:5:1: ERR:0:syntax error, unexpected ' '"},
        {{"--bundle", "script", "--script", "script", "song.mid"}, "cannot load the plug-in"},
        {{"--block", "0", "song.mid"}, "--block"},
        {{"--block", "0065537", "song.mid"}, "--block: Value 65537 not in range 1 to 65536"},
        {{"--rate", "0768001", "song.mid"}, "--rate: Value 768001 not in range"},
        {{"--rate", "44100.5", "song.mid"}, "--rate: 44100[.]5 is not a whole number"},
        {{"--block", "abc", "song.mid"}, "--block: abc is not a whole number"},
        {{"--block", "1e3", "song.mid"}, "--block: 1e3 is not a whole number"},
        {{"--speed", "nan", "song.mid"}, "--speed"},
        {{"--instrument", instrument, "--tail", "1e9", "song.mid"}, "too long"},
    };
    // Copies each case, as the command and the output name are added to its arguments.
    for (auto [arguments, complaint, sampler] : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        arguments.insert(arguments.begin(), "render");
        arguments.emplace_back("out.wav");
        HostProcess host(arguments);
        // Above 0 rules out both success and a death by signal, which Wait reports as -1.
        EXPECT_GT(host.Wait(), 0) << complaint;
        const std::string errors = host.Errors();
        // Lines of the sampler may come before, but the host's complaint has to be one line and
        // the last.
        EXPECT_THAT(errors, ContainsRegex("varnox-host: [^\n]*" + complaint + "[^\n]*\n$"));
        // The sampler's own report of an error answer is not repeated.
        if (!sampler.empty()) {
            // The first and the last place are the same only if the text is there once.
            EXPECT_EQ(errors.find(sampler), errors.rfind(sampler)) << errors;
        }
    }
    EXPECT_EQ(ReadFile("out.wav"), "precious");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 5) << "a draft is left";
}

TEST_F(HostProgram, WholeNumbersAreDecimalWithLeadingZeros) {
    // Read as octal, 0044100 would be 18496, and 048000 would break off at the 8.
    for (const auto& [given, rate] : {std::pair{"0044100", 44100}, {"048000", 48000}}) {
        SCOPED_TRACE(given);
        HostProcess host({"render", "--instrument", instrument, "--rate", given, "--block", "0512",
                          "--speed", "0", "--tail", "0", "song.mid", "out.wav"});
        ASSERT_EQ(host.Wait(), 0) << host.Errors();
        // The song's 0.75 s without a tail: 33075 frames at 44100, 36000 at 48000.
        EXPECT_EQ(ReadWav("out.wav", rate).size(), 2u * rate * 3 / 4);
    }
}

TEST_F(HostProgram, AnOutputThatCannotHoldTheWavIsRefusedAndNothingChanges) {
    directory.Write("script", "GET VOLUME\n");
    // Under other names these are still the instrument and the song, so a comparison of names
    // would not find them out.
    std::filesystem::create_symlink(instrument, "link.wav");
    std::filesystem::create_hard_link("song.mid", "song copy.mid");
    int pipe[2];
    // The child gets the pipe as its standard output alone; O_CLOEXEC closes the two original
    // descriptors when the program starts.
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    // Taken before the first run, to show at the end that no refused output was touched.
    const std::string before[] = {ReadFile(instrument), ReadFile("song.mid"), ReadFile("script")};
    const struct {
        std::string out;
        std::string complaint;
    } cases[] = {
        {instrument, "is the instrument; the output must be another file"},
        {"link.wav", "link.wav is the instrument it's"},
        {"song copy.mid", "song copy.mid is the song song.mid"},
        {"script", "script is the script"},
        {"/dev/stdout", "cannot write /dev/stdout: a WAV file cannot go into a pipe"},
    };
    for (const auto& [out, complaint] : cases) {
        SCOPED_TRACE(out);
        // With the pipe as standard output, /dev/stdout names a pipe in the last case.
        HostProcess host({"render", "--instrument", instrument, "--script", "script", "--speed",
                          "0", "song.mid", out},
                         VARNOX_HOST, pipe[1]);
        EXPECT_GT(host.Wait(), 0);
        EXPECT_THAT(host.Errors(), ContainsRegex("varnox-host: [^\n]*" + complaint + "[^\n]*\n$"));
    }
    // The read below sees the end of the pipe only when no write end is open; with this one open,
    // an empty pipe would block it.
    close(pipe[1]);
    char byte = 0;
    EXPECT_EQ(read(pipe[0], &byte, 1), 0) << "something went into the pipe";
    close(pipe[0]);
    EXPECT_EQ(ReadFile(instrument), before[0]);
    EXPECT_EQ(ReadFile("song.mid"), before[1]);
    EXPECT_EQ(ReadFile("script"), before[2]);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 5) << "a draft is left";
}

TEST_F(HostProgram, TheExamplesAnswerAnOptionWithTheirUsageAndWriteNothing) {
    // --help is an answer, on standard output with status 0, even after a file name. Other
    // options, a lone dash and no argument at all are mistakes, with the usage on standard error
    // and status 2.
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"--help"}, 0}, {{"out", "--help"}, 0}, {{"-h"}, 2}, {{"--out=x"}, 2}, {{"-"}, 2}, {{}, 2},
    };
    for (const char* program : {MAKE_INSTRUMENT, MAKE_SONG}) {
        const std::string usage = "usage: "s + std::filesystem::path(program).filename().c_str();
        for (const auto& [arguments, status] : cases) {
            SCOPED_TRACE(testing::PrintToString(arguments));
            HostProcess example(arguments, program);
            EXPECT_EQ(example.Wait(), status);
            EXPECT_THAT(status == 0 ? example.Output() : example.Errors(), HasSubstr(usage));
        }
    }
    // The instrument and the song of the fixture, and no file named out.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2)
        << "a file is written";
}

TEST_F(HostProgram, ServesLiveMidiAsBareFramesUntilItIsStopped) {
    mkfifo("keyboard", 0600);
    HostProcess host({"serve", "--instrument", instrument, "--instances", "2", "--midi", "keyboard",
                      "--out", "-"});
    ASSERT_TRUE(host.Listens());
    // Two instances make two sampler channels.
    EXPECT_EQ(ControlClient(8888).Ask("LIST CHANNELS"), "0,1");

    // A note on MIDI channel 4. Both instances have to play it, hence twice the settled level
    // below.
    std::ofstream("keyboard") << "\x93\x3C\x7F";
    EXPECT_TRUE(WaitUntil([&] {
        // The file may end in the middle of a float while the host writes, so the last whole one
        // is taken: of 10 bytes, those from 10 / 4 * 4 - 4 = 4 on.
        const std::string bytes = host.Output();
        float last = 0;
        if (bytes.size() >= 4) std::memcpy(&last, &bytes[bytes.size() / 4 * 4 - 4], 4);
        return std::abs(last - 2 * kSettledLevel) < 1e-5;
    }));

    EXPECT_EQ(host.Stop(SIGTERM), 0) << host.Errors();
    // The sampler's console lines go to standard error here, since standard output carries the
    // sound.
    EXPECT_THAT(host.Errors(), HasSubstr("Loading gig file"));
    // A silent first frame of two floats, where a WAV file would have its header; the length is
    // whole frames even after the stop.
    EXPECT_EQ(host.Output().substr(0, 8), std::string(8, '\0'));
    EXPECT_EQ(host.Output().size() % 8, 0u);
}

TEST_F(HostProgram, ServeKeepsANotesLengthWhateverTheBlockAndTheSysexBeforeItsEnd) {
    // A message is read when it arrives, give or take what the host does between its waits: one
    // render of one voice, far less than a quarter of a block.
    constexpr int kRate = 44100;
    constexpr double kRelease = 0.005;
    // 2 * 0.005 * 44100 = 441 frames.
    const long releaseFrames = std::lround(2 * kRelease * kRate);
    const struct {
        uint32_t block;
        double gapInBlocks;
        size_t sysexBytes;  ///< In front of the note-off, in the same write.
    } cases[] = {
        {4096, 0.5, 0},  // a note shorter than a block
        {4096, 1.5, 20000},
        {1024, 3, 20000},
    };
    WriteGig("released.gig", {.frames = 1000, .signal = Constant(16384), .loop = {100, 500}},
             [&](auto& cell) { cell.EG1Release = kRelease; });
    mkfifo("pad", 0600);
    for (const auto [block, gapInBlocks, sysexBytes] : cases) {
        SCOPED_TRACE(testing::Message() << block << " " << sysexBytes);
        HostProcess host({"serve", "--instrument", "released.gig", "--block", std::to_string(block),
                          "--midi", "pad", "--out", "-"});
        ASSERT_TRUE(host.Listens());
        // The left sample of each whole frame so far, at 8 bytes a frame; a frame still being
        // written is left out.
        const auto leftChannel = [&] {
            const std::string bytes = host.Output();
            std::vector<float> left(bytes.size() / 8);
            for (size_t frame = 0; frame < left.size(); ++frame)
                std::memcpy(&left[frame], &bytes[8 * frame], 4);
            return left;
        };

        // Stays open from the note-on to the note-off, so the host sees one writer without a
        // break.
        const int pad = open("pad", O_WRONLY);
        ASSERT_GE(pad, 0);
        using Clock = std::chrono::steady_clock;
        // The time is taken when the write has returned, that is when the pipe has taken all the
        // bytes.
        const auto send = [&](const std::string& bytes) {
            EXPECT_EQ(write(pad, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            return Clock::now();
        };
        const Clock::time_point on = send("\x90\x3C\x7F");
        std::this_thread::sleep_until(on +
                                      std::chrono::duration<double>(gapInBlocks * block / kRate));
        // F0, the data bytes and F7 make up sysexBytes together, hence the 2 less.
        const std::string sysex =
            sysexBytes == 0 ? "" : "\xF0" + std::string(sysexBytes - 2, '\x01') + "\xF7";
        const Clock::time_point off = send(sysex + "\x80\x3C\x40");
        close(pad);

        // Once the note has sounded, silence comes only after it.
        std::vector<float> left;
        const auto isSound = [](float value) { return value != 0; };
        // Done when something has sounded and more than two blocks of silence follow. A take that
        // is still silent does not count, as last is then rend().
        const bool ended = WaitUntil([&] {
            left = leftChannel();
            const auto last = std::find_if(left.rbegin(), left.rend(), isSound);
            return last != left.rend() && last - left.rbegin() > 2 * long{block};
        });
        // The next case can still run; the destructor kills this host.
        if (!ended) {
            ADD_FAILURE() << "the note does not end";
            continue;
        }
        EXPECT_EQ(host.Stop(SIGTERM), 0);
        const long first = std::ranges::find_if(left, isSound) - left.begin();
        // One past the last frame that sounds, so end - first is the note's length in frames.
        const long end = left.rend() - std::find_if(left.rbegin(), left.rend(), isSound);

        // The measured gap, not the planned one, since a sleep may last longer than asked.
        const double held = std::chrono::duration<double>(off - on).count() * kRate;
        // For blocks of 4096 this is 1024 frames, about 23 ms. A host that moved notes to the
        // edges of its blocks could not keep within it.
        const double tolerance = block / 4.0;
        EXPECT_GE(end - first, held - tolerance);
        EXPECT_LE(end - first, held + releaseFrames + tolerance);
    }
}

/// The frames of a WAV file whose header agrees with its length, or -1.
long WholeWavFrames(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return -1;
    sf_close(file);
    // The data chunk comes last, and its size is the file's but for the header.
    const auto size = static_cast<long>(std::filesystem::file_size(path));
    const long frameBytes = 2 * sizeof(float);
    // What is not frames must be a header below 4096 bytes. A header that counts 512 frames too
    // few leaves 4096 bytes more and gives -1.
    return size - info.frames * frameBytes < 4096 ? info.frames : -1;
}

TEST_F(HostProgram, ALiveTakeKeepsWhatItHasWhenTheDiskIsFullAndTheSoundGoesOn) {
    // A file size limit makes writes fail as a full disk does.
    constexpr rlim_t kRoom = rlim_t{1} << 20;
    rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    // Only the soft limit goes down, so the test can raise it again. The host inherits the limit
    // when it starts, and the test's own is restored right after.
    rlimit limited = unlimited;
    limited.rlim_cur = kRoom;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Beyond the limit the kernel also sends SIGXFSZ, which ends a process that neither ignores
    // nor handles it, so the host has to outlive that as well.
    HostProcess host({"serve", "--instrument", instrument, "--out", "take.wav"});
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);

    ASSERT_TRUE(host.Listens());
    ASSERT_TRUE(host.HasSaid("cannot write take.wav")) << host.Errors();
    ASSERT_TRUE(host.HasSaid("playing on without recording")) << host.Errors();
    const long kept = WholeWavFrames("take.wav");
    // (1048576 - 4096) / 8 = 130560 frames, nearly 3 s at 44100 Hz: almost all the room is used.
    EXPECT_GT(kept, long{(kRoom - 4096) / 8});
    EXPECT_THAT(host.Errors(), HasSubstr("take.wav keeps the " + std::to_string(kept) + " frames"));
    EXPECT_EQ(ControlClient(8888).Ask("LIST CHANNELS"), "0") << "the host has stopped";

    ASSERT_EQ(host.Stop(SIGTERM), 0) << host.Errors();
    // The file was complete before the stop, and the stop must not touch it again.
    EXPECT_EQ(WholeWavFrames("take.wav"), kept);
    const std::string errors = host.Errors();
    // The last line starts with the number of frames played. Searching back from size - 2 skips
    // the line break that ends it.
    EXPECT_GT(std::stol(errors.substr(errors.rfind('\n', errors.size() - 2) + 1)), kept)
        << "the sound did not go on";
    // The instrument, the song and the take.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 3) << "a draft is left";
}

TEST_F(HostProgram, EachStopSignalPublishesALiveTakeAndInterruptsARender) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // Runs without an instrument, so the take is silent; only its frames matter.
        HostProcess serve({"serve", "--out", "take.wav"});
        ASSERT_TRUE(serve.Listens());
        ASSERT_EQ(serve.Stop(signal), 0) << serve.Errors();
        const long frames = WholeWavFrames("take.wav");
        EXPECT_GT(frames, 0);
        EXPECT_THAT(serve.Errors(), HasSubstr("\n" + std::to_string(frames) + " frames, "));

        directory.Write("out.wav", "precious");
        // The tail of 30 s is there so that the signal finds the render still at work.
        HostProcess render(
            {"render", "--instrument", instrument, "--tail", "30", "song.mid", "out.wav"});
        // The output is written to a .tmp file in the same directory, which shows that a render or
        // a take is under way.
        const auto drafting = [] {
            for (const auto& entry : std::filesystem::directory_iterator("."))
                if (entry.path().extension() == ".tmp") return true;
            return false;
        };
        // Without this wait the signal could come before there is a draft to remove.
        ASSERT_TRUE(WaitUntil(drafting));
        EXPECT_EQ(render.Stop(signal), 1);
        EXPECT_THAT(render.Errors(), ContainsRegex("varnox-host: interrupted\n$"));
        EXPECT_EQ(ReadFile("out.wav"), "precious");
        EXPECT_FALSE(drafting());
    }

    // Started to outlive its terminal, it plays and records on after the hang-up.
    std::signal(SIGHUP, SIG_IGN);
    // An ignored signal stays ignored in a program that is started, so the host begins with SIGHUP
    // ignored; the test's own handling is put back afterwards.
    HostProcess detached({"serve", "--out", "take.wav"});
    std::signal(SIGHUP, SIG_DFL);
    ASSERT_TRUE(detached.Listens());
    // The size of the draft, which grows while the host records, or -1 if there is none.
    const auto recorded = [] {
        for (const auto& entry : std::filesystem::directory_iterator("."))
            if (entry.path().extension() == ".tmp") return static_cast<long>(entry.file_size());
        return -1L;
    };
    const long before = recorded();
    // Not Stop, which would wait for an end that must not come.
    kill(detached.Id(), SIGHUP);
    // 44100 frames of 8 bytes are one more second of sound after the hang-up.
    EXPECT_TRUE(WaitUntil([&] { return recorded() > before + 44100 * 8; })) << "it stopped";
    EXPECT_EQ(detached.Stop(SIGTERM), 0);
}

TEST_F(HostProgram, ASecondHostIsTurnedAwayAndTheFirstFinishesItsRecording) {
    HostProcess first({"serve", "--out", "live.wav"});
    ASSERT_TRUE(first.Listens());

    // Takes no --out, and has to fail because the first host holds the port.
    HostProcess second({"serve"});
    EXPECT_EQ(second.Wait(), 1);
    // Compared as a whole: the refusal comes before the sampler prints anything to this stream.
    EXPECT_EQ(second.Errors(),
              "varnox-host: cannot use the sampler's control port 8888: Address already in use\n");

    ASSERT_EQ(first.Stop(SIGINT), 0);
    // The first host's recording has to open as a WAV file and hold as many frames as its last
    // report says.
    const size_t frames = ReadWav("live.wav", 44100).size() / 2;
    EXPECT_THAT(first.Errors(), HasSubstr("\n" + std::to_string(frames) + " frames, "));
}

}  // namespace
}  // namespace Varnox::test
