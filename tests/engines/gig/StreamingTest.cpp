// Samples that are longer than their RAM cache, from the file to the device's buffers.

#include <gmock/gmock.h>

#include <filesystem>
#include <future>

#include "ExpectedNote.h"
#include "support/EngineRig.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

using testing::Each;

/// A ring holds 1 MiB; each of these notes goes round it at least twice.
struct StreamedNote {
    const char* name;
    Wave wave;
    // Becomes the device's fragment, the number of frames that one render call asks of the engine.
    unsigned block;
    // Key 60 plays the sample at its own speed and each key above it multiplies that by 2^(1/12),
    // so key 96 reads 8 sample frames for each frame of output.
    int key = 60;
    size_t listenFrames = 0;  ///< For a note that loops; any other is heard to its end.
};

// The loops lie where RAM cannot serve them alone: ShortLoopJustBehindTheCache ends at 32'000 +
// 777 = 32'777, nine frames past the 32'768 that are cached. The counted loop needs a listenFrames
// that also covers what follows it: even three extra passes end at 300'000 + 3 * 99'999 = 599'997,
// within the 610'000 frames heard.
const StreamedNote kStreamedNotes[] = {
    {"Mono16", {.frames = 1'200'000}, 256},
    {"Stereo16InOddBlocks", {.frames = 600'001, .channels = 2}, 997},
    {"Mono24InTheLargestBlocks", {.frames = 800'000, .bits = 24}, 4096},
    {"Stereo24FrameByFrame", {.frames = 400'000, .channels = 2, .bits = 24}, 1},
    {"CompressedMono16", {.frames = 1'200'000, .compressed = true}, 2048},
    {"CompressedStereo24", {.frames = 400'000, .channels = 2, .bits = 24, .compressed = true}, 31},
    {"AFifthUp", {.frames = 400'000, .channels = 2, .bits = 24}, 128, 67},
    {"AToneDown", {.frames = 600'000, .channels = 2}, 64, 58},
    {"ThreeOctavesUp", {.frames = 1'200'000, .channels = 2}, 512, 96},
    {"ThreeOctavesUpInTheLargestBlocks", {.frames = 1'200'000}, 4096, 96},
    {"ForwardLoop", {.frames = 90'000, .channels = 2, .loop = {20'000, 50'001}}, 256, 63, 500'000},
    {"ShortLoopJustBehindTheCache",
     {.frames = 40'000, .bits = 24, .loop = {32'000, 777}},
     128,
     72,
     400'000},
    {"CountedLoop",
     {.frames = 300'000, .channels = 2, .loop = {100'000, 99'999, {}, 3}},
     256,
     60,
     610'000},
    {"BidirectionalLoopToTheLastFrame",
     {.frames = 70'000,
      .channels = 2,
      .bits = 24,
      .loop = {40'000, 30'000, LoopKind::Bidirectional}},
     256,
     60,
     400'000},
    {"CompressedBackwardLoop",
     {.frames = 90'000,
      .channels = 2,
      .loop = {35'000, 45'000, LoopKind::Backward},
      .compressed = true},
     256,
     60,
     600'000},
};

// Shared last step of the tests that stream. A note that loops without end needs its key up before
// this call, or there is no silence to reach.
void ExpectNothingLeft(RigChannel& channel) {
    EXPECT_TRUE(channel.RenderUntilSilent());
    // Counted only after the silence, because a sounding voice still holds its stream. The engine
    // and the channel report the number separately, so both are asked.
    EXPECT_EQ(channel.engine().DiskStreamCount(), 0);
    EXPECT_EQ(channel.channel.GetDiskStreamCount(), 0);
}

using Streaming = testing::TestWithParam<StreamedNote>;

TEST_P(Streaming, PlaysEveryFrame) {
    const StreamedNote& note = GetParam();
    // The output frames that the whole sample fills, rounded down: 1'200'000 frames on key 96 give
    // 1'200'000 / 8 = 150'000.
    const auto length = static_cast<size_t>(note.wave.frames / std::exp2((note.key - 60) / 12.0));
    EngineRig rig({.fragment = note.block});
    rig.Load(note.wave);

    rig.NoteOn(note.key);
    // The extra 10'000 frames put the end of the sample, and what follows it, inside the
    // recording.
    const Recording heard = rig.Render(note.listenFrames ? note.listenFrames : length + 10'000);
    EXPECT_TRUE(ExpectedNote(note.wave, note.key).Matches(heard));
    // Shows that the note really went through a stream, and through one only. A note served from
    // RAM alone would leave the maximum at 0.
    EXPECT_EQ(rig.engine().DiskStreamCountMax(), 1);

    // A note without listenFrames has already run to the end of its sample, so only the others
    // need the key up.
    if (note.listenFrames) rig.NoteOff(note.key);
    ExpectNothingLeft(rig);
}

// With an empty prefix a test is called Streaming.PlaysEveryFrame/Mono16, for example. GoogleTest
// needs each of these names to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(, Streaming, testing::ValuesIn(kStreamedNotes),
                         [](const auto& info) { return info.param.name; });

/// A note that starts anywhere in a long sample, and keys up to the highest: their first fragments
/// come from RAM, and the change to the stream falls wherever the position leaves the cache.
struct StartedNote {
    const char* name;
    Wave wave;
    unsigned block;
    int key = 60;
    // Goes into the cell's 16-bit SampleStartOffset, so 65'535 is the largest value that arrives
    // unchanged. It must also stay below the wave's frames, since the test subtracts the two as
    // unsigned numbers.
    uint32_t startFrame = 0;
    size_t listenFrames = 0;  ///< For a note that loops.
};

/// The frame at the loop's end has the value of its start, because a loop in RAM plays that frame.
Wave LoopedFingerprint(Wave wave) {
    const Signal fingerprint = Fingerprint(wave.bits);
    // The first frame behind the loop. For {1000, 8000} it is 9000, and frame 9000 then gets the
    // value of frame 1000.
    const uint32_t end = wave.loop.start + wave.loop.length;
    // Everything is captured by value, as the signal outlives this call and its parameter. Copying
    // the start by itself keeps the wave, with the signal it held before, out of the closure.
    wave.signal = [=, start = wave.loop.start](uint32_t frame, int channel) {
        return fingerprint(frame == end ? start : frame, channel);
    };
    return wave;
}

// These waves reach far behind the cache from any start: a note from the last offset, 65'535,
// still has 84'465 frames to play.
const Wave kLong{.frames = 150'000};
const Wave kLongStereo{.frames = 150'000, .channels = 2};
const Wave kLong24{.frames = 150'000, .bits = 24};
const Wave kLongStereo24{.frames = 150'000, .channels = 2, .bits = 24};
const Wave kCompressed{.frames = 150'000, .compressed = true};
const Wave kCompressedStereo24{.frames = 150'000, .channels = 2, .bits = 24, .compressed = true};

// The loops sit on both sides of the point where a voice leaves RAM, two frames before the end of
// the 32'768 cached frames. 20'000 + 12'766 = 32'766 is exactly that point, while 20'000 + 12'768
// = 32'768 lies behind it. On key 99 the speed is 2^(39/12), about 9.51, so a block of 4096 takes
// about 38'968 sample frames at once.
const StartedNote kStartedNotes[] = {
    {"FromTheStart", kLong, 256},
    {"BeforeTheCacheEnds", kLong, 256, 60, 28'000},
    {"BeyondTheCache", kLong, 256, 60, 50'000},
    {"StereoBeyondTheCache", kLongStereo, 256, 60, 60'000},
    {"AtTheLastOffset24", kLong24, 256, 60, 65'535},
    {"StereoInsideTheCacheInLargeBlocks", kLongStereo, 1024, 60, 31'000},
    {"JustBelowTheCacheEnd", kLongStereo24, 512, 60, 32'767},
    {"JustAboveTheCacheEnd", kLong, 512, 60, 32'769},
    {"FrameByFrame", kLongStereo24, 1, 60, 65'535},
    {"CompressedInSmallBlocks", kCompressed, 64, 60, 40'000},
    {"CompressedInTheLargestBlocks", kCompressedStereo24, 4096, 60, 65'535},
    {"AtTheLastOffsetOnTheHighestKey", kLongStereo, 4096, 99, 65'535},
    {"CachedWholeFromItsStart", {.frames = 60'000, .channels = 2}, 256, 67, 30'000},
    {"StereoHighUp", kLongStereo, 256, 97, 300},
    {"Stereo24HighestKey", kLongStereo24, 128, 99},
    {"HighestKeyInTheLargestBlocks", kLong, 4096, 99},
    {"HighestKeyInTheLargestBlocks24", kLongStereo24, 4096, 99, 1},
    {"HighestKeyFrameByFrame", kLong24, 1, 99},
    {"CompressedHighUp", kCompressed, 1024, 90, 7},
    {"ASemitoneUp", kLongStereo, 64, 61},
    {"ASemitoneUpInTheLargestBlocks", kLongStereo24, 4096, 61},
    {"TwoOctavesUp24", kLong24, 2048, 84, 5000},
    {"LoopEndingAbove8192", LoopedFingerprint({.frames = 40'000, .loop = {1000, 8000}}), 2048, 60,
     0, 100'000},
    {"StereoLoopEndingAbove8192",
     LoopedFingerprint({.frames = 40'000, .channels = 2, .loop = {2000, 10'000}}), 4096, 60, 0,
     100'000},
    {"LoopEndingWhereRamEnds", LoopedFingerprint({.frames = 40'000, .loop = {20'000, 12'766}}), 256,
     60, 0, 100'000},
    {"LoopEndingAtTheCacheEnd",
     LoopedFingerprint({.frames = 40'000, .channels = 2, .loop = {20'000, 12'768}}), 4096, 72, 0,
     100'000},
    {"LoopBehindTheCacheOnTheHighestKey",
     LoopedFingerprint({.frames = 60'000, .channels = 2, .bits = 24, .loop = {30'000, 5000}}), 512,
     99, 0, 100'000},
    {"CountedLoopInRamThenTheStream",
     LoopedFingerprint({.frames = 150'000, .channels = 2, .loop = {1000, 5000, {}, 3}}), 512, 64, 0,
     140'000},
    {"LoopBehindALateStart", LoopedFingerprint({.frames = 150'000, .loop = {70'000, 30'000}}), 2048,
     80, 65'535, 100'000},
};

// GoogleTest finds this overload through the namespace of StartedNote, so it has to stay beside
// the struct. Without it a failure would show the parameter as raw bytes.
void PrintTo(const StartedNote& note, std::ostream* out) {
    *out << note.name;
}

using StartedNotes = testing::TestWithParam<StartedNote>;

TEST_P(StartedNotes, PlayEveryFrameFromTheirStartWhileTheDiskSleeps) {
    const StartedNote& note = GetParam();
    EngineRig rig({.fragment = note.block});
    rig.Load(note.wave, [&](::gig::DimensionRegion& cell) {
        // ExpectedNote::Flat below counts on an envelope that keeps its level, so this edit and
        // that call belong together.
        FlatEnvelope(cell);
        cell.SampleStartOffset = note.startFrame;
    });
    // Has to come before the note, as the render below keeps the disk asleep for its first frames.
    rig.engine().CatchUpWithDisk();

    rig.NoteOn(note.key);
    const double pitch = std::exp2((note.key - 60) / 12.0);
    // Only the frames behind the start count: TwoOctavesUp24 plays (150'000 - 5000) / 4 = 36'250
    // frames, and 37'250 are rendered.
    const auto length = static_cast<size_t>((note.wave.frames - note.startFrame) / pitch);
    // Much faster than the clock, so the real disk thread sleeps through the first frames.
    const Recording heard =
        rig.Render(note.listenFrames ? note.listenFrames : length + 1000, 0, kDiskAsleepFrames);
    EXPECT_TRUE(ExpectedNote::Flat(note.wave, note.key, note.startFrame).Matches(heard));

    if (note.listenFrames) rig.NoteOff(note.key);
    ExpectNothingLeft(rig);
}

INSTANTIATE_TEST_SUITE_P(, StartedNotes, testing::ValuesIn(kStartedNotes),
                         [](const auto& info) { return info.param.name; });

/// A note pitched up as far as a voice goes, by its key, the bend and a sample rate above the
/// device's, in the largest fragments. Its first fragment has to come from RAM.
struct RaisedNote {
    const char* name;
    Wave wave;
    unsigned deviceRate;
    unsigned block;
    int key;
    int bend = 0;
    // The frame of the first fragment on which the note begins, so it must be less than block.
    // With 4095 of 4096 the note has a single frame there.
    int noteFrame = 0;
};

// Lengths are chosen for a speed of 16: 1'500'000 frames still last 93'750 frames of output, more
// than one block of 65'536, and 300'000 last 18'750, more than four blocks of 4096.
const Wave kLongStereoAt88k{.frames = 1'500'000, .channels = 2, .rate = 88'200};
const Wave kLongAt88k{.frames = 1'500'000, .rate = 88'200};
const Wave kAt88k{.frames = 300'000, .rate = 88'200};
const Wave kStereoAt96k{.frames = 300'000, .channels = 2, .rate = 96'000};
const Wave k24At96k{.frames = 300'000, .bits = 24, .rate = 96'000};
const Wave kCompressedAt96k{.frames = 400'000, .rate = 96'000, .compressed = true};
const Wave kStereoAt66k{.frames = 300'000, .channels = 2, .rate = 66'150};
const Wave kStereo24At288k{.frames = 300'000, .channels = 2, .bits = 24, .rate = 288'000};
const Wave kAt192k{.frames = 400'000, .rate = 192'000};

// The speed is the key's factor times the sample rate over the device's rate. Key 96 at 66'150 Hz
// on 44'100 Hz gives 8 * 1.5 = 12, key 96 at 192'000 Hz on 96'000 Hz gives 8 * 2 = 16, and key 99
// at a doubled rate gives about 19.03.
const RaisedNote kRaisedNotes[] = {
    {"BentAboveTheHighestKey", kLongStereoAt88k, 44'100, 4096, 99, 8191, 230},
    {"DoubleRateThreeOctavesUp", kAt88k, 44'100, 4096, 96, 0, 230},
    {"FasterSampleOnTheHighestKeyInOddBlocks", kStereoAt96k, 44'100, 3000, 99},
    {"FasterSampleOnTheHighestKeyForOneFrame24", k24At96k, 44'100, 4096, 99, 0, 4095},
    {"TwelveTimesInOddBlocks", kStereoAt66k, 44'100, 3000, 96},
    {"TwelveTimesAt192kHz", kStereo24At288k, 192'000, 4096, 96, 0, 17},
    {"At96kHzFromA192kHzSample", kAt192k, 96'000, 8192, 96, 0, 1},
    {"CompressedBentDownALittle", kCompressedAt96k, 48'000, 8192, 99, -1, 1000},
    {"TheLargestBlocks", kLongAt88k, 44'100, 65'536, 99, 0, 300},
};

void PrintTo(const RaisedNote& note, std::ostream* out) {
    *out << note.name;
}

using RaisedNotes = testing::TestWithParam<RaisedNote>;

TEST_P(RaisedNotes, PlayEveryFrameWhileTheDiskSleepsThroughTheFirstFragment) {
    const RaisedNote& note = GetParam();
    EngineRig rig({.fragment = note.block, .rate = note.deviceRate});
    rig.Load(note.wave, [](::gig::DimensionRegion& cell) { FlatEnvelope(cell); });
    rig.engine().CatchUpWithDisk();

    // Every case is faster than the voice's limit of four octaves up, or exactly at it.
    const double asked = std::exp2((note.key - 60) / 12.0) * note.wave.rate / note.deviceRate;
    // A speed of 19.03 becomes 16 and one of 12 stays. The bend is not part of asked, so a row
    // with a bend must exceed 16 even without it, as both such rows do with 19.03.
    const double pitch = std::min(asked, 16.0);
    // Sent before the note, so that its first frame already has the bent pitch.
    rig.Bend(note.bend);
    rig.NoteOn(note.key, 127, note.noteFrame);
    const auto length = static_cast<size_t>(note.wave.frames / pitch);
    // The disk sleeps for exactly one block. From frame 230 of 4096, at a speed of 16, that block
    // takes (4096 - 230) * 16 = 61'856 sample frames, which only RAM can supply.
    const Recording heard = rig.Render(note.noteFrame + length + 1000, 0, note.block);
    // Drops the frames before the note, because the expected note counts from its own first frame.
    const Recording fromTheNote{{heard.left.begin() + note.noteFrame, heard.left.end()},
                                {heard.right.begin() + note.noteFrame, heard.right.end()}};
    EXPECT_TRUE(ExpectedNote::FlatAtPitch(note.wave, pitch).Matches(fromTheNote));
    EXPECT_EQ(rig.engine().DiskStreamCountMax(), 1);
    ExpectNothingLeft(rig);
}

INSTANTIATE_TEST_SUITE_P(, RaisedNotes, testing::ValuesIn(kRaisedNotes),
                         [](const auto& info) { return info.param.name; });

/// Plays an endless note as a host would, with only the engine's own thread at the file.
testing::AssertionResult PlayFromTheDiskThread(RigChannel& channel, const ExpectedNote& note) {
    // A whole number of fragments for both devices, 80 of 512 or 320 of 128. On key 65 a stretch
    // uses about 54'700 frames of 6 bytes, some 328'000 bytes, well under three quarters of a 1
    // MiB ring.
    constexpr size_t kStretchFrames = 40'960;
    const auto ringIsReady = [&] {
        const String fill = channel.engine().DiskStreamBufferFillPercentage();
        // An empty text means that there is no stream to report yet, so the wait goes on.
        // Otherwise std::stoi reads the digits behind the first ']' and stops at the next other
        // character, which suits an engine that plays one note.
        return !fill.empty() && std::stoi(fill.substr(fill.find(']') + 1)) >= 75;
    };
    // One short fragment and ten full stretches: 512 + 10 * 40'960 = 410'112 frames, enough to
    // pass the loop's end at frame 300'000.
    for (size_t frame = 0; frame < 10 * kStretchFrames;) {
        // The first stretch, which orders the stream, stays within the RAM cache.
        const size_t frames = frame == 0 ? channel.device.MaxSamplesPerCycle() : kStretchFrames;
        const auto outputs = channel.device.Record(frames);
        // The second argument is the stretch's place in the note, so each stretch is compared
        // where it belongs and a mismatch ends the playing at once.
        if (auto result = note.Matches({outputs[0], outputs[1]}, frame); !result) return result;
        // Rendering runs faster than the clock, so each stretch waits here for the disk thread to
        // refill the ring. Without the wait the ring could run empty on a slow machine.
        if (!WaitUntil(ringIsReady)) return testing::AssertionFailure() << "the ring stays low";
        frame += frames;
    }
    return testing::AssertionSuccess();
}

TEST(StreamingFile, ServesTwoEnginesAtOnce) {
    const Wave wave{.frames = 300'000,
                    .channels = 2,
                    .bits = 24,
                    .loop = {50'000, 250'000},
                    .compressed = true};
    EngineRig rig({.fragment = 512});
    RigChannel& other = rig.AddChannel(rig.AddDevice({.fragment = 128}));
    const std::string path = WriteGig(rig.directory.Path("shared.gig"), wave);
    rig.Load(path);
    other.Load(path);
    rig.NoteOn(60);
    other.NoteOn(65);

    // std::launch::async gives the other channel a thread of its own. A deferred call would not
    // start before get(), and the two would play one after the other.
    auto second = std::async(std::launch::async,
                             [&] { return PlayFromTheDiskThread(other, ExpectedNote(wave, 65)); });
    EXPECT_TRUE(PlayFromTheDiskThread(rig, ExpectedNote(wave)));
    EXPECT_TRUE(second.get());
}

TEST(StreamingFile, CutShortEndsItsVoicesAndNoOthers) {
    // Short enough to play from RAM alone, so cutting the other file cannot touch it.
    const Wave bystander{.frames = 1000, .loop = {0, 1000}};
    for (const Wave& wave : {Wave{.frames = 900'000, .channels = 2},
                             Wave{.frames = 900'000, .channels = 2, .compressed = true},
                             Wave{.frames = 900'000, .channels = 2, .loop = {1000, 890'000}}}) {
        EngineRig rig;
        RigChannel& other = rig.AddChannel();
        other.Load(bystander);
        const std::string path = WriteGig(rig.directory.Path("cut.gig"), wave);
        rig.Load(path);
        rig.NoteOn(60);
        rig.Render(40'000);

        // At least 360'000 more frames must still be right, which takes the note to frame 400'000.
        // That is less than half of the sample's 900'000.
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2 + 1);
        EXPECT_TRUE(ExpectedNote(wave).Matches(rig.Render(360'000), 40'000));
        other.NoteOn(60);
        // Carries the first note from frame 400'000 to 500'000, past the cut, while the bystander
        // sounds.
        rig.Render(100'000);
        EXPECT_EQ(rig.Voices(), 0);
        EXPECT_EQ(other.Voices(), 1);

        // A new note has only its cache now.
        std::filesystem::resize_file(path, 0);
        // The bystander loops without end and would keep the checks below from finding silence.
        other.NoteOff(60);
        rig.NoteOn(60);
        rig.Render(80'000);
        EXPECT_THAT(rig.Render().left, Each(0.0f));
        ExpectNothingLeft(rig);
    }
}

TEST(StreamingFile, DeletedPlaysOn) {
    const Wave wave{.frames = 500'000, .channels = 2};
    EngineRig rig;
    const std::string path = WriteGig(rig.directory.Path("deleted.gig"), wave);
    rig.Load(path);
    // An open file keeps its data on POSIX systems when its name is removed. The sample's
    // 2'000'000 bytes exceed a 1 MiB ring, so the file is still being read long after this line.
    std::filesystem::remove(path);

    rig.NoteOn(60);
    EXPECT_TRUE(ExpectedNote(wave).Matches(rig.Render(510'000)));
    ExpectNothingLeft(rig);
}

TEST(StreamingLimit, NotesBeyondItAreRefusedAndTheOthersPlayOn) {
    const Wave wave{.frames = 100'000};
    EngineRig rig;
    rig.Load(wave);
    // With no stream both notes are refused and the expected note is an empty wave, which is
    // silence. With one stream the note on key 60 takes it and only the one on key 64 is refused.
    for (const int streams : {0, 1}) {
        rig.engine().SetMaxDiskStreams(streams);
        rig.NoteOn(60);
        rig.NoteOn(64);
        const Recording heard = rig.Render(110'000);
        EXPECT_TRUE(ExpectedNote(streams ? wave : Wave{.frames = 0}).Matches(heard)) << streams;
        ExpectNothingLeft(rig);
    }
}

}  // namespace
}  // namespace Varnox::test
