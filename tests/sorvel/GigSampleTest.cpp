/*
 * Tests how gig samples are loaded, decoded, sought, looped, cached, resized and saved. A test
 * builds the chunks of a wave by hand or from a Wave description, loads them through the fixture,
 * and compares the frames it reads with bytes spelled out in the test or with Wave::Pcm().
 * GigSample adds helpers for compressed data and for cutting out the expected bytes. GigLoop
 * builds on it: it loads a sample together with loop settings, plays it in reads of several sizes
 * and compares the result with a list of runs. Checks of saving go through `opened`, so a load has
 * to come first.
 */
#include <random>
#include <thread>

#include "GigFixture.h"

namespace Varnox::test {
namespace {

using testing::ElementsAre;

struct GigSample : GigFixture {
    // For tests that spell out the compressed bytes themselves. The truncated bit count sits at
    // byte 84 of "ewav" for two channels and at byte 64 for one, so the padding has to follow the
    // channel count. The leading 3 is the version; OnlyVersion3HeadersOf24BitWavesTruncate shows
    // that the count has no effect with version 2.
    static Bytes Compressed(int channels, int bits, const Bytes& data, uint32_t truncatedBits = 0) {
        const Bytes ewav = Bytes().U32(3, 0).PadTo(channels == 2 ? 84 : 64).U32(truncatedBits);
        return Bytes()
            .Chunk("fmt ", Format(channels, bits))
            .Chunk("data", data)
            .Chunk("ewav", ewav);
    }

    /// Every mode and every pair of modes. With several, they also change from frame to frame.
    static std::vector<Wave> WavesOfEveryKind() {
        std::vector<Wave> waves;
        for (const int channels : {1, 2}) {
            // 6201 frames are 3 × 2048 + 57 and also 24 × 256 + 57, so the last compressed frame
            // is partly filled at either bit depth.
            const auto add = [&](int bits, std::vector<uint8_t> modes, uint32_t frames = 6201) {
                waves.push_back({.frames = frames, .channels = channels, .bits = bits});
                waves.back().modes = std::move(modes);
            };
            add(16, {});
            add(24, {});
            // Modes 0 and 1 go with 16 bits, 2 to 5 with 24 bits. Any other combination makes the
            // load fail, see UnknownModesFailTheLoad.
            for (uint8_t mode = 0; mode < 6; ++mode) add(mode < 2 ? 16 : 24, {mode});
            add(16, {0, 1, 1, 0, 1});
            // Neighbours in this list form all twelve ordered pairs of two different modes from 2
            // to 5.
            add(24, {2, 3, 2, 4, 2, 5, 3, 4, 3, 5, 4, 5, 2});
            // 4096 is exactly two frames of 2048, and the 2048 of the next wave exactly eight of
            // 256, so here the last compressed frame is full.
            add(16, {1}, 4096);
            add(24, {4, 5}, 2048);
        }
        return waves;
    }

    static String Describe(const Wave& wave) {
        return testing::PrintToString(std::tuple(wave.bits, wave.channels, wave.modes));
    }

    // Counts in frames, not bytes. A count past the end is cut to what is there, which callers
    // rely on, but a `first` behind the end makes substr throw.
    static std::string Slice(const std::string& pcm, const Wave& wave, size_t first, size_t count) {
        return pcm.substr(first * wave.FrameSize(), count * wave.FrameSize());
    }
};

// Ties a decompression buffer to a scope, so it is also freed when a failed ASSERT leaves the test
// early.
struct WorkBuffer : gig::buffer_t {
    explicit WorkBuffer(uint32_t frames)
        : gig::buffer_t(gig::Sample::CreateDecompressionBuffer(frames)) {}
    ~WorkBuffer() { gig::Sample::DestroyDecompressionBuffer(*this); }
};

// The loop end is inclusive: 149 - 100 + 1 gives the LoopSize of 50. The ninth word, 9, belongs to
// none of the fields compared here, yet it has to come back unchanged from the save.
TEST_F(GigSample, SmplFieldsAreReadAndWrittenInPlace) {
    const auto smpl = [](uint32_t period, uint32_t playCount) {
        return Bytes().U32(1, 2, period, 4, 5, 6, 7, 8, 9, 10, 11, 100, 149, 14, playCount).Str();
    };
    gig::Sample& s = LoadSample(WaveChunks().Chunk("smpl", smpl(3, 15)));
    EXPECT_THAT((std::vector{s.Manufacturer, s.Product, s.SamplePeriod, s.MIDIUnityNote,
                             s.MIDIPitchFraction, s.SMPTEFormat, s.SMPTEOffset, s.Loops, s.LoopID,
                             s.LoopType, s.LoopStart, s.LoopEnd, s.LoopSize, s.LoopFraction,
                             s.LoopPlayCount}),
                ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 100, 149, 50, 14, 15));

    s.LoopPlayCount = 99;
    opened->file.Save();
    // The period of 3 is not kept: the save derives it from the sample rate. 20833 is
    // 1,000,000,000 / 48000 in whole nanoseconds.
    EXPECT_EQ(OnDisk("wvpl/wave/smpl"), smpl(20833, 99));
}

TEST_F(GigSample, WaveWithoutSmplGetsOneWithDefaults) {
    gig::Sample& sample = LoadSample(
        Bytes().Chunk("fmt ", Bytes().U16(1, 1).U32(44100, 0).U16(2, 16)).Chunk("data", "ab"));
    // 1,000,000,000 / 44100 is 22675.7, so the period is rounded to the nearest nanosecond, not
    // cut. Start and end of the loop are both 0, and with an inclusive end that makes a size of 1.
    EXPECT_EQ(sample.SamplePeriod, 22676u);
    EXPECT_EQ(sample.LoopSize, 1u);
    opened->file.Save();
    EXPECT_EQ(OnDisk("wvpl/wave/smpl"), Bytes().U32(0, 0, 22676, 60).PadTo(60).Str());
    EXPECT_EQ(OnDisk("wvpl/wave/3gix"), Bytes().U32(0).Str());
}

// Worked out on paper, so they hold whatever the encoder of the other tests does.
TEST_F(GigSample, HandMadeFramesDecode) {
    // For modes 1 and up to the third order, the header holds running values that the data then
    // corrects. In "two headers" the right channel starts with value 50 and step 5. Its bytes are
    // 0 and -1; each is taken from the step, and the step from the value: 50 - 5 = 45, then 45 - 6
    // = 39.
    const struct {
        const char* what;
        // The data starts with one mode byte per channel, followed by the headers of the channels
        // whose mode has one. In 16-bit data the samples of both channels alternate. In 24-bit
        // data the left block comes first and the right one behind it.
        int channels, bits;
        // In "third order header" the change starts as 1000 - 900 = 100, with 30 and -4 as the
        // higher terms. Input -300 gives -4 + 300 = 296, then 30 - 296 = -266, then -100 + 266 =
        // 166, and so 1166. Input 2 gives 294, -560, 394 and 1560. In "12-bit pair" the bytes FE
        // 3F 12 hold 0xFFE, which is -2, and 0x123, which is 291. Five such values still take
        // three whole pairs, hence the nine zeros before the right block.
        Bytes data, expected;
        // Decoded 24-bit values are shifted left by this many bits: 3 becomes 48 with 4. A count
        // of 32 has to give 0, although shifting a 32-bit integer that far is undefined in C++.
        uint32_t truncatedBits = 0;
    } cases[] = {
        {"plain", 1, 16, Bytes().U8(0).U16(1, -2), Bytes().U16(1, -2)},
        {"second order", 1, 16, Bytes().U8(1).U16(100, 0).U8(1, 1), Bytes().U16(101, 103)},
        {"second order wraps", 1, 16, Bytes().U8(1).U16(32767, -2).U8(-1, -3),
         Bytes().U16(-32768, 32766)},
        {"interleaved", 2, 16, Bytes().U8(1, 0).U16(100, 0).U8(1).U16(7).U8(1).U16(8),
         Bytes().U16(101, 7, 103, 8)},
        {"two headers", 2, 16, Bytes().U8(1, 1).U16(100, 0, 50, 5).U8(1, 0, 1, -1),
         Bytes().U16(101, 45, 103, 39)},
        {"plain, shifted", 1, 24, Bytes().U8(2).U24(3, -1), Bytes().U24(48, -16), 4},
        {"shifted out", 1, 24, Bytes().U8(2).U24(3, -1), Bytes().U24(0, 0), 32},
        {"third order", 1, 24, Bytes().U8(5).U24(0, 0, 0, 0).U8(-1, -1), Bytes().U24(1, 3)},
        {"third order header", 1, 24, Bytes().U8(3).U24(1000, 900, 30, -4).U16(-300, 2),
         Bytes().U24(2 * 1166, 2 * 1560), 1},
        {"12-bit pair", 1, 24, Bytes().U8(4).U24(0, 0, 0, 0).U8(0xFE, 0x3F, 0x12),
         Bytes().U24(2, -287)},
        {"right block behind a padded pair", 2, 24,
         Bytes().U8(4, 2).U24(7, 7, 0, 0).Zeros(9).U24(1, 2, 3, 4, 5),
         Bytes().U24(14, 2, 14, 4, 14, 6, 14, 8, 14, 10), 1},
        {"last frame ends in its header", 1, 24, Bytes().U8(5).U24(1, 2), Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const gig::Sample& s = LoadSample(Compressed(c.channels, c.bits, c.data, c.truncatedBits));
        EXPECT_EQ(s.FrameCount * s.FrameSize, c.expected.Str().size());
        EXPECT_EQ(ReadFrames(s, 0, 100), c.expected.Str());
        // Without frames the expected string is empty, and substr at FrameSize would throw.
        if (s.FrameCount == 0) continue;
        EXPECT_EQ(ReadFrames(s, 1, 100), c.expected.Str().substr(s.FrameSize));
    }
}

TEST_F(GigSample, FullFramesHaveTheSizeOfTheirMode) {
    // Without the mode byte. Modes 0 and 1 hold 2048 samples: 2048 × 2, and 4 + 2048. The others
    // hold 256: 256 × 3, then a 12-byte header plus 512, 384 or 256 bytes for 16, 12 or 8 bits a
    // sample.
    constexpr size_t kBytesPerFrame[] = {4096, 2052, 768, 524, 396, 268};
    for (int mode = 0; mode < 6; ++mode) {
        SCOPED_TRACE(mode);
        const bool wide = mode >= 2;
        const Bytes last = wide ? Bytes().U24(42) : Bytes().U16(42);
        // A short uncompressed frame with the single sample 42 follows the full one. If the size
        // assumed for the full frame were off by a byte, the mode and the sample would be read
        // from the wrong place.
        const Bytes data = Bytes().U8(mode).Zeros(kBytesPerFrame[mode]).U8(wide ? 2 : 0).Raw(last);
        const gig::Sample& sample = LoadSample(Compressed(1, wide ? 24 : 16, data));
        EXPECT_EQ(ReadFrames(sample, wide ? 256 : 2048, 10), last.Str());
    }
}

TEST_F(GigSample, OnlyVersion3HeadersOf24BitWavesTruncate) {
    for (const auto& [version, bits, expected] : {std::tuple(3, 24, 5u), {2, 24, 0}, {3, 16, 0}}) {
        const gig::Sample& sample =
            LoadSample(Bytes()
                           .Chunk("fmt ", Format(1, bits))
                           .Chunk("data", Bytes().U8(bits == 24 ? 2 : 0).Zeros(6))
                           .Chunk("ewav", Bytes().U32(version, 7).PadTo(64).U32(5)));
        EXPECT_TRUE(sample.Compressed);
        EXPECT_EQ(sample.TruncatedBits, expected);
        EXPECT_EQ(sample.Dithered, expected != 0);
    }
}

TEST_F(GigSample, EveryKindGivesItsSignalAfterAnySeekAndSplit) {
    // The fixed seed keeps the sequence of reads the same from run to run.
    std::mt19937 random(1);
    WorkBuffer work(4096);
    for (const Wave& wave : WavesOfEveryKind()) {
        SCOPED_TRACE(Describe(wave));
        gig::Sample& sample = LoadSample(WaveChunks(wave));
        const std::string pcm = wave.Pcm();
        ASSERT_EQ(sample.FrameCount, wave.frames);

        // The starts lie on and around the borders of compressed frames, at 256 and 2048, and on
        // the last frame of the wave.
        for (const uint32_t start : {0u, 1u, 255u, 256u, 257u, 2045u, 2048u, wave.frames - 1}) {
            ASSERT_EQ(sample.SetPos(start), start);
            std::string read;
            // Starts at 1 just to enter the loop. It ends with a read that delivers nothing, so
            // reading at the end of the sample is covered too.
            for (uint32_t got = 1; got > 0;) {
                // About half of the reads are at most 10 frames long. The others go up to 2500,
                // enough to cross a border of 2048, and still fit the work buffer of 4096.
                const uint32_t frames = 1 + random() % (random() % 2 ? 10 : 2500);
                std::vector<char> part(frames * wave.FrameSize());
                got = sample.Read(part.data(), frames, random() % 4 ? &work : nullptr);
                read.append(part.data(), got * wave.FrameSize());
            }
            // Compared inside ASSERT_TRUE, because ASSERT_EQ would print both strings, thousands
            // of bytes of binary data.
            ASSERT_TRUE(read == Slice(pcm, wave, start, wave.frames)) << "from " << start;
            ASSERT_EQ(sample.GetPos(), wave.frames);
        }
    }
}

TEST_F(GigSample, ThreadsReadTheSameSamplesWhileTheyAreCached) {
    const std::vector<Wave> waves = WavesOfEveryKind();
    GigBytes bytes;
    std::vector<std::string> pcm;
    for (const Wave& wave : waves) {
        bytes.waves.push_back(WaveChunks(wave));
        pcm.push_back(wave.Pcm());
    }
    std::vector<gig::Sample*> samples;
    // The samples have to come in the order of `waves`, since the readers use one index for
    // samples, waves and pcm.
    for (gig::Sample* sample : Load(bytes).file.AllSamples()) samples.push_back(sample);

    // Each thread has its own generator and work buffer, as neither can be shared without locking.
    // Readers with an odd seed pass their buffer, the others pass none.
    const auto readAround = [&](unsigned seed) {
        std::mt19937 random(seed);
        WorkBuffer work(4096);
        for (size_t turn = 0; turn < 10 * waves.size(); ++turn) {
            const size_t i = turn / 10;
            const uint32_t first = random() % waves[i].frames, count = random() % 2500;
            ASSERT_TRUE(ReadFrames(*samples[i], first, count, seed % 2 ? &work : nullptr) ==
                        Slice(pcm[i], waves[i], first, count));
            const gig::buffer_t cache = samples[i]->GetCache();
            // The cache may be replaced at any moment, so its length is unknown here. Whatever its
            // length, it has to be the beginning of the signal, and an empty cache passes.
            ASSERT_TRUE(pcm[i].starts_with({static_cast<const char*>(cache.pStart), cache.Size}));
        }
    };
    // Declared after everything the readers refer to. jthread joins in its destructor, so the
    // threads are done before samples, pcm and waves go away.
    std::vector<std::jthread> readers;
    for (unsigned seed = 0; seed < 4; ++seed) readers.emplace_back(readAround, seed);
    for (gig::Sample* sample : samples) {
        // Grows the cache and then shrinks it, while the readers are looking at it.
        for (const uint32_t frames : {100, 3000, 1000}) sample->LoadSampleData(frames);
    }
}

TEST_F(GigSample, SeeksLandOnFramesAndOutsideIsTheEnd) {
    for (const bool compressed : {false, true}) {
        gig::Sample& sample =
            LoadSample(WaveChunks({.frames = 6144, .channels = 2, .compressed = compressed}));
        sample.SetPos(4090);
        EXPECT_EQ(sample.SetPos(10, RIFF::seek_forward), 4100u);
        EXPECT_EQ(sample.SetPos(100, RIFF::seek_backward), 4000u);
        // One frame before the start counts as outside, and outside is the end, not frame 0.
        EXPECT_EQ(sample.SetPos(4001, RIFF::seek_backward), 6144u);
        // seek_end counts back from the last frame, not from the end: 6143 - 3 = 6140.
        EXPECT_EQ(sample.SetPos(3, RIFF::seek_end), 6140u);
        EXPECT_EQ(sample.GetPos(), 6140u);
        // With 4 bytes a frame the byte offset is 0x100000004, which would wrap to 4 in 32 bits
        // and land on frame 1.
        EXPECT_EQ(sample.SetPos(0x40000001), 6144u);
        int16_t frame[2];
        EXPECT_EQ(sample.Read(frame, 1), 0u);
    }
}

TEST_F(GigSample, SmallWorkBufferWarnsAndNeverDeliversMore) {
    const Wave wave{.frames = 9000, .channels = 2, .modes = {0}};
    gig::Sample& sample = LoadSample(WaveChunks(wave));
    WorkBuffer tooSmall(1000), small(2000);
    ASSERT_EQ(tooSmall.Size, 6328u);
    ASSERT_EQ(small.Size, 12656u);

    testing::internal::CaptureStderr();
    std::vector<int16_t> output(2 * 10);
    // By the formula further down, 8194 bytes are needed before the first frame counts. This
    // buffer has 6328, so even 10 frames are refused, and the position stays where it was.
    EXPECT_EQ(sample.Read(output.data(), 10, &tooSmall), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gig::Read(): WARNING - decompression buffer size too small!\n");
    // For the larger buffer, 2221 frames fit exactly: 2 × (2221 + 2 × 5) + 8194 = 12656. One more
    // would need 12658.
    EXPECT_EQ(sample.GetPos(), 0u);

    // The largest n with 2 × (n + n / 1024 × 5) + 8194 <= 12656.
    EXPECT_TRUE(ReadFrames(sample, 5, 8000, &small) == Slice(wave.Pcm(), wave, 5, 2221));
}

TEST_F(GigSample, UnknownModesFailTheLoad) {
    // Modes 2 and 1 exist, but not for the bit depth they are paired with. The first channel has a
    // valid mode, so the second one must be checked as well.
    for (const auto& [bits, mode] : {std::pair(16, 6), {16, 2}, {24, 1}, {24, 255}}) {
        const Bytes data = Bytes().U8(bits == 16 ? 0 : 2, mode).Zeros(100);
        EXPECT_EQ(GigError([&] { LoadSample(Compressed(2, bits, data)); }),
                  "Unknown compression mode");
    }
}

TEST_F(GigSample, ReadStopsWhereTheFileWasDamagedAfterLoading) {
    const Wave wave{.frames = 5000, .modes = {0}};
    const gig::Sample& sample = LoadSample(WaveChunks(wave));
    std::string bytes = ReadFile(path);
    // Skips the chunk's id and size, 8 bytes, and the first compressed frame: a mode byte and 2048
    // samples of 2 bytes.
    const size_t secondFrame = bytes.find("data") + 8 + 4097;

    // Leaves the second mode byte and 21 bytes, which is ten whole samples and a half. The half is
    // dropped: 2048 + 10 = 2058.
    directory.Write("file.dls", bytes.substr(0, secondFrame + 1 + 21));
    EXPECT_TRUE(ReadFrames(sample, 0, 5000) == Slice(wave.Pcm(), wave, 0, 2058));
    // A mode that is unknown at read time ends the read before its frame instead of throwing as
    // the load does.
    bytes[secondFrame] = 9;
    directory.Write("file.dls", bytes);
    EXPECT_TRUE(ReadFrames(sample, 0, 5000) == Slice(wave.Pcm(), wave, 0, 2048));
}

TEST_F(GigSample, UnplayableWavesHaveNoFramesAndSurviveASave) {
    const auto format = [](int tag, int channels, int rate, int bits) {
        return Bytes().U16(tag, channels).U32(rate, 0).U16(2, bits).Str();
    };
    // 48 bytes divide evenly into frames of 1, 2, 3, 4 or 6 bytes, so it is the format and not the
    // amount of data that leaves no frames.
    const String data(48, 'x');
    for (const String& fmt : {format(3, 1, 48000, 16), format(1, 0, 48000, 16),
                              format(1, 3, 48000, 16), format(1, 1, 0, 16), format(1, 1, 48000, 8),
                              format(1, 2, 48000, 12), format(1, 1, 48000, 20)}) {
        for (const Bytes& ewav : {Bytes(), Bytes().Chunk("ewav", Bytes().U32(2))}) {
            gig::Sample& s = LoadSample(Bytes().Chunk("fmt ", fmt).Chunk("data", data).Raw(ewav));
            char frame[16];
            EXPECT_EQ(s.FrameCount, 0u);
            EXPECT_EQ(s.SetPos(1), 0u);
            EXPECT_EQ(s.Read(frame, 1), 0u);
            EXPECT_EQ(s.LoadSampleDataWithNullSamplesExtension(10).Size, 0u);
            opened->file.Save();
            EXPECT_EQ(s.FrameCount, 0u);
            EXPECT_EQ(OnDisk("wvpl/wave/fmt "), fmt);
            EXPECT_EQ(OnDisk("wvpl/wave/data"), data);
        }
    }
    // Here the format is playable and the data is missing or empty, which has to survive a save
    // and a reload as well.
    for (const Bytes& noData : {Bytes(), Bytes().Chunk("data", "")}) {
        EXPECT_EQ(LoadSample(Bytes().Chunk("fmt ", Format()).Raw(noData)).FrameCount, 0u);
        EXPECT_EQ(SaveAndReload().Sample().FrameCount, 0u);
    }
    EXPECT_EQ(GigError([&] { LoadSample(Bytes().Chunk("fmt ", Format(1, 32))); }),
              "Only samples up to 24 bit supported");
}

TEST_F(GigSample, ForgedDataSizeCountsOnlyTheFramesPresent) {
    // The size claims almost 2 GiB, but three 16-bit samples follow.
    const Bytes chunks = Bytes().Chunk("fmt ", Format()).Raw("data").U32(0x7FFFFFF0).U16(1, 2, 3);
    EXPECT_EQ(LoadSample(chunks).FrameCount, 3u);
}

TEST_F(GigSample, CacheStartsAtFrameZeroAndOutlivesItsReplacement) {
    const auto contents = [](const gig::buffer_t& cache) {
        return String(static_cast<const char*>(cache.pStart), cache.Size + cache.NullExtensionSize);
    };
    // Far more than any one work buffer holds.
    const Wave wave{.frames = 260'000, .signal = Ramp(), .channels = 2, .modes = {1}};
    const std::string pcm = wave.Pcm();
    gig::Sample& sample = LoadSample(WaveChunks(wave));

    // The position must not matter: both caches below start at frame 0, not at 77.
    sample.SetPos(77);
    const gig::buffer_t first = sample.LoadSampleData(500);
    // Asks for more than the 260,000 frames there are, so the cache is cut to the wave. The 100
    // silent frames behind it take 400 bytes.
    const gig::buffer_t second = sample.LoadSampleDataWithNullSamplesExtension(300'000, 100);
    EXPECT_EQ(sample.GetCache().pStart, second.pStart);
    EXPECT_EQ(second.NullExtensionSize, 400u);
    EXPECT_TRUE(contents(second) == pcm + String(400, 0));
    // Reads the first cache after the second has replaced it. Its 2000 bytes are 500 frames of 4
    // bytes, with no silence added.
    EXPECT_TRUE(contents(first) == pcm.substr(0, 2000));

    sample.ReleaseSampleData();
    const gig::buffer_t released = sample.GetCache();
    EXPECT_EQ(released.pStart, nullptr);
    EXPECT_EQ(released.Size + released.NullExtensionSize, 0u);
}

TEST_F(GigSample, ResizeTakesEffectAtTheSaveAndKeepsTheOldFrames) {
    const Wave wave{.frames = 10, .channels = 2, .bits = 24};
    gig::Sample& sample = LoadSample(WaveChunks(wave));
    std::string more = wave.Pcm() + wave.Pcm();
    sample.Resize(20);
    // Until the save, the room in the file is still that of 10 frames.
    EXPECT_EQ(GigError([&] { sample.Write(more.data(), 20); }),
              "Could not write sample data, current sample size to small");

    opened->file.Save();
    EXPECT_EQ(sample.FrameCount, 20u);
    // Writing starts at the current position, so the first ten frames stay as they were loaded.
    sample.SetPos(10);
    EXPECT_EQ(sample.Write(more.data(), 10), 10u);
    EXPECT_EQ(ReadFrames(Reload().Sample(), 0, 99), more);
}

TEST_F(GigSample, CompressedWavesAreReadOnly) {
    gig::Sample& sample = LoadSample(WaveChunks({.compressed = true}));
    int16_t frame = 0;
    EXPECT_EQ(GigError([&] { sample.Resize(5); }),
              "There is no support for modifying compressed samples (yet)");
    EXPECT_EQ(GigError([&] { sample.Write(&frame, 1); }),
              "There is no support for writing compressed gig samples (yet)");
}

struct GigLoop : GigSample {
    /// From the first frame to the last, upwards or downwards.
    struct Run {
        // Signed, because a downward run to frame 0 ends its loop at -1.
        int first, last;
    };

    static constexpr uint32_t kFrames = 300;
    // The runs listed for an endless loop have to add up to this number, for example 300 + 290 +
    // 290 + 120.
    static constexpr uint32_t kLongestRead = 1000;

    /// Reads until the sample ends, or kLongestRead frames of an endless loop.
    void ExpectPlays(Loop loop, const std::vector<Run>& runs) {
        for (const Wave& wave :
             {Wave{.frames = kFrames}, Wave{kFrames, {}, 2, 24, 44100, {}, /*compressed=*/true}}) {
            const std::string pcm = wave.Pcm();
            std::string expected;
            for (const Run& run : runs) {
                const int step = run.first <= run.last ? 1 : -1;
                for (int i = run.first; i != run.last + step; i += step) {
                    expected += Slice(pcm, wave, i, 1);
                }
            }
            LoadLooped(wave, loop);
            // The same loaded sample is played again for each split with a fresh playback state.
            // The splits put the ends of reads before, on and behind the turning points of the
            // loops.
            for (const uint32_t split : {1, 7, 30, 100, 200, 1000}) {
                EXPECT_TRUE(Play(split) == expected) << Describe(wave) << " in reads of " << split;
            }
        }
    }

    void LoadLooped(const Wave& wave, Loop loop) {
        // The points in "smpl" are not the ones that count.
        const Bytes smpl = Bytes().PadTo(44).U32(1, 2, 0, loop.playCount);
        // A header of 20 bytes announcing one loop, then the loop itself in 16 bytes. Start and
        // length come from here, whereas the play count is taken from "smpl".
        const Bytes wsmp = Bytes().U32(20).U16(60, 0).U32(0, 0, 1).U32(
            16, static_cast<uint32_t>(loop.kind), loop.start, loop.length);
        Load({.waves = {WaveChunks(wave).Chunk("smpl", smpl)},
              .instruments = {Regions({Cells({Bytes().Chunk("wsmp", wsmp)})})}});
    }

    /// Stops as a disk stream does: by the state, without waiting for an empty read.
    std::string Play(uint32_t split) {
        const gig::Sample& sample = opened->Sample();
        gig::playback_state_t state{.loop_cycles_left = sample.LoopPlayCount};
        std::string played;
        // Position alone can't tell the end: a loop that reaches the last frame turns round there,
        // with the position at the end and frames still to play backwards.
        for (uint32_t left = kLongestRead;
             left > 0 && (state.position < kFrames || state.reverse);) {
            const uint32_t wanted = std::min(split, left);
            std::vector<char> part(wanted * sample.FrameSize);
            const uint32_t got = sample.ReadAndLoop(part.data(), wanted, &state, &opened->Cell());
            // Ends the test with a mismatch where the loop would otherwise go on forever.
            if (got == 0) return "stalled";
            played.append(part.data(), got * sample.FrameSize);
            left -= got;
        }
        return played;
    }
};

TEST_F(GigLoop, Forward) {
    // The play count is the number of jumps back to the start, so the looped part is heard once
    // more than that. A count of 0 loops without end, and the unknown kind 77 plays forward.
    ExpectPlays({100, 100, LoopKind::Forward, 2}, {{0, 199}, {100, 199}, {100, 299}});
    ExpectPlays({100, 200, LoopKind::Forward, 1}, {{0, 299}, {100, 299}});
    ExpectPlays({10, 290}, {{0, 299}, {10, 299}, {10, 299}, {10, 129}});
    ExpectPlays({5, 1, LoopKind{77}, 3}, {{0, 5}, {5, 5}, {5, 5}, {5, 299}});
}

TEST_F(GigLoop, Backward) {
    // The final pass runs forward into the rest of the sample and counts as one, so a count of 1
    // has no backward run and a count of 3 has two.
    ExpectPlays({100, 100, LoopKind::Backward, 1}, {{0, 199}, {100, 299}});
    ExpectPlays({100, 100, LoopKind::Backward, 3}, {{0, 199}, {199, 100}, {199, 100}, {100, 299}});
    ExpectPlays({0, 300, LoopKind::Backward}, {{0, 299}, {299, 0}, {299, 0}, {299, 200}});
}

TEST_F(GigLoop, Bidirectional) {
    // One cycle is a run down and a run up, and the last run up goes on to the end of the sample.
    ExpectPlays({100, 100, LoopKind::Bidirectional, 2},
                {{0, 199}, {199, 100}, {100, 199}, {199, 100}, {100, 299}});
    ExpectPlays({200, 100, LoopKind::Bidirectional, 1}, {{0, 299}, {299, 200}, {200, 299}});
    ExpectPlays({0, 300, LoopKind::Bidirectional}, {{0, 299}, {299, 0}, {0, 299}, {299, 200}});
}

TEST_F(GigLoop, EmptyOrOutsideTheSampleIsNone) {
    for (const auto kind : {LoopKind::Forward, LoopKind::Bidirectional, LoopKind::Backward}) {
        ExpectPlays({100, 0, kind}, {{0, 299}});
        ExpectPlays({100, 201, kind}, {{0, 299}});
        // In 32 bits, 100 + 0xFFFFFFF0 wraps to 84, which would look like a loop end inside the
        // sample.
        ExpectPlays({100, 0xFFFFFFF0, kind}, {{0, 299}});
    }
}

}  // namespace
}  // namespace Varnox::test
