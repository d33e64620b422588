// The disk thread and its streams, with the test in the place of the voices. No thread runs unless
// a test starts it, so that each order of events can be set up exactly.

#include "engines/gig/DiskThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/GigBuilder.h"
#include "support/TempDirectory.h"
#include "support/WaitUntil.h"

namespace Varnox::gig {
namespace {

using test::Wave;

constexpr unsigned kWrapWords = 128 * 32 + 6;

class DiskThreadTest : public testing::Test {
protected:
    void Open(const Wave& wave, int streams,
              std::chrono::microseconds idleSleep = DiskThread::kIdleSleep) {
        disk.reset();  // Its streams name the file's samples.
        file.emplace(test::WriteGig(directory.Path("long.gig"), wave));
        disk.emplace(streams, kWrapWords, nullptr, 1, idleSleep);
    }

    Stream::reference_t Order(uint32_t firstFrame = 0, float pace = 44100,
                              uint32_t framesBefore = 0) {
        Stream::reference_t reference;
        disk->OrderNewStream(&reference, &file->Cell(), firstFrame, false, pace, framesBefore);
        return reference;
    }

    bool PickUp(Stream::reference_t& reference) {
        reference.Stream = disk->AskForCreatedStream(reference.OrderId);
        return reference.Stream != nullptr;
    }

    void CatchUp() {
        while (disk->RunPass()) {
        }
    }

    test::TempDirectory directory;
    std::optional<test::OpenGig> file;
    std::optional<DiskThread> disk;
};

TEST_F(DiskThreadTest, ReaderFindsItsWordsInOnePieceWhereverTheWritesEnded) {
    // Frames of six bytes do not divide the ring, and short reads end all over the wrap area.
    const Wave wave{.frames = 600'000, .channels = 2, .bits = 24};
    constexpr uint32_t kFirstFrame = 100;
    Open(wave, 1);
    const std::string expected = wave.Pcm().substr(kFirstFrame * wave.FrameSize());
    Stream::reference_t reference = Order(kFirstFrame);
    disk->ServeOrders();
    ASSERT_TRUE(PickUp(reference));
    Stream& stream = *reference.Stream;

    size_t offset = 0;
    while (reference.State() != Stream::stream_state_unused) {
        stream.ReadAhead(1002);
        const int words = std::min<int>(stream.GetReadSpace(), kWrapWords);
        if (words < int{kWrapWords} && reference.State() == Stream::stream_state_active) continue;

        ASSERT_GE(stream.GetContiguousReadSpace(), words);
        const std::string_view read(reinterpret_cast<const char*>(stream.GetReadPtr()), words * 3);
        ASSERT_TRUE(read == expected.substr(offset, read.size())) << "at byte " << offset;
        const int consumed = std::min(words, 998);
        stream.IncrementReadPos(consumed);
        offset += consumed * 3;
    }
    EXPECT_EQ(offset, expected.size());
    EXPECT_EQ(Stream::UnusedStreams, Stream::TotalStreams);
}

TEST_F(DiskThreadTest, SilenceAcrossTheRingsEndHidesTheOldFrames) {
    // The sample ends 10 words behind the ring's start, while the reader is still before its end.
    constexpr int kRingWords = 1 << 19;
    Open({.frames = kRingWords + 10, .signal = test::Constant(0x0101)}, 1);
    Stream::reference_t reference = Order();
    CatchUp();
    ASSERT_TRUE(PickUp(reference));
    Stream& stream = *reference.Stream;
    stream.IncrementReadPos(kRingWords - 20);
    CatchUp();
    ASSERT_EQ(reference.State(), Stream::stream_state_end);

    stream.WriteSilence(100);
    ASSERT_EQ(stream.GetContiguousReadSpace(), 130);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetReadPtr()), 260),
              std::string(60, '\1') + std::string(200, '\0'));
}

TEST_F(DiskThreadTest, DeletionFreesStreamAndSlotAtEveryStageOfAnOrder) {
    Open({.frames = 100'000}, 1);
    enum Stage { kQueued, kLaunched, kPickedUp };
    for (const Stage stage : {kQueued, kLaunched, kPickedUp, kQueued}) {
        SCOPED_TRACE(stage);
        Stream::reference_t reference = Order();
        ASSERT_EQ(reference.State(), Stream::stream_state_active);
        if (stage >= kLaunched) CatchUp();
        if (stage >= kPickedUp) {
            ASSERT_TRUE(PickUp(reference));
        }

        ASSERT_EQ(disk->OrderDeletionOfStream(&reference, true), 0);
        EXPECT_EQ(disk->AskForDeletedStream(), 0u);
        disk->ServeOrders();
        EXPECT_EQ(disk->AskForDeletedStream(), reference.Handle);
        EXPECT_EQ(disk->GetActiveStreamCount(), 0u);
    }
}

TEST_F(DiskThreadTest, OrderWaitsForAStreamOfItsOwnThreadAndCanBeWithdrawn) {
    Open({.frames = 100'000}, 1);
    const DiskThread idleNeighbour(4, kWrapWords, nullptr, 1);
    Stream::reference_t first = Order();
    CatchUp();
    ASSERT_TRUE(PickUp(first));

    Stream::reference_t withdrawn = Order();
    EXPECT_EQ(Order().State(), Stream::stream_state_unused) << "the only slot is taken";
    CatchUp();
    EXPECT_FALSE(PickUp(withdrawn));
    disk->OrderDeletionOfStream(&withdrawn, true);
    CatchUp();
    EXPECT_EQ(disk->AskForDeletedStream(), withdrawn.Handle);

    // The late deletion of a stream that was picked up must not free the slot's next order.
    Stream::reference_t patient = Order(99'000);
    disk->OrderDeletionOfStream(&first);
    CatchUp();
    ASSERT_TRUE(PickUp(patient));
    EXPECT_EQ(patient.Stream->GetReadSpace(), 1000);
    EXPECT_EQ(first.State(), Stream::stream_state_unused);
}

TEST_F(DiskThreadTest, ReportsTheStreamsInUseUntilItIsReset) {
    Open({.frames = 300'000, .bits = 24}, 3);
    EXPECT_EQ(disk->GetBufferFillBytes(), "");
    const std::string full = "[" + std::to_string(Order(300'000 - 262'144).Handle) + "]";
    const std::string low = "[" + std::to_string(Order(300'000 - 32'768).Handle) + "]";
    CatchUp();

    EXPECT_EQ(disk->GetBufferFillBytes(), low + "65536," + full + "524288");
    EXPECT_EQ(disk->GetBufferFillPercentage(), low + "12%," + full + "100%");
    EXPECT_EQ(disk->GetActiveStreamCountMax(), 2u);

    disk->Reset();
    EXPECT_EQ(disk->GetBufferFillPercentage(), "");
    EXPECT_EQ(disk->GetActiveStreamCountMax(), 0u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Order().State(), Stream::stream_state_active);
}

TEST_F(DiskThreadTest, ShortReadsDoNotSendItToSleepWhileStreamsAreEmpty) {
    Open({.frames = 1000}, 12);
    std::vector<Stream::reference_t> references;
    for (int i = 0; i < 12; ++i) references.push_back(Order(900));
    CatchUp();
    for (Stream::reference_t& reference : references) {
        ASSERT_TRUE(PickUp(reference));
        EXPECT_EQ(reference.Stream->GetReadSpace(), 100);
    }
}

TEST_F(DiskThreadTest, ACrowdOfNewStreamsAllGetFramesBeforeAnyGetsAFullRead) {
    // A chord of new voices: each one's cache runs out soon, the highest first, so each stream
    // needs some frames before any of them needs many. A full read is 65536 words.
    constexpr int kStreams = 24;
    Open({.frames = 2'000'000, .channels = 2}, kStreams);
    std::vector<Stream::reference_t> references;
    for (int i = 0; i < kStreams; ++i) references.push_back(Order());
    const auto heldWords = [&](Stream::reference_t& reference) {
        return reference.Stream || PickUp(reference) ? reference.Stream->GetReadSpace() : 0;
    };
    int passes = 0;
    while (!std::ranges::all_of(references, heldWords)) {
        ASSERT_TRUE(disk->RunPass());
        ASSERT_LE(++passes, kStreams);
    }
    int total = 0;
    for (Stream::reference_t& reference : references) total += heldWords(reference);
    EXPECT_LT(total, kStreams * 65536);
}

/// Streams that voices read at their own pace. A pass refills four of them.
struct PacedStreams {
    const char* name;
    /// Against a voice at its root, which plays 100 frames a second: so slow that the time the test
    /// takes does not count.
    std::vector<float> paces;
    std::vector<uint32_t> heldFrames;    ///< What each stream holds before the pass.
    std::vector<uint32_t> framesBefore;  ///< What each voice plays from RAM first.
    std::vector<float> pacesNow;         ///< What the voices changed to since, if anything.
    std::vector<size_t> served;          ///< The streams that the pass must refill.
};

const PacedStreams kPacedStreams[] = {
    // Nothing held, and nothing in RAM: the fastest run out first.
    {"NewOnesFastestFirst", {1, 3, 16, 0.5, 2, 8, 0.25, 4}, {}, {}, {}, {2, 5, 7, 1}},
    // Four octaves up, a stream holding five times as much lasts a third as long.
    {"FastOnesThatHoldMore",
     {1, 1, 1, 1, 16, 16, 16, 16},
     {20'000, 20'000, 20'000, 20'000, 100'000, 100'000, 100'000, 100'000},
     {},
     {},
     {4, 5, 6, 7}},
    // In seconds: 125, 200, 100, 250, 75, 150, 125, 80. Of the two that last 125, the faster is
    // served.
    {"HeldAgainstPace",
     {16, 1, 0.5, 2, 4, 1, 8, 0.25},
     {200'000, 20'000, 5000, 50'000, 30'000, 15'000, 100'000, 2000},
     {},
     {},
     {4, 7, 2, 0}},
    // In seconds: 100 in RAM for the fast ones, 50 for the others.
    {"NewOnesByWhenTheirVoicesLeaveRam",
     {16, 16, 16, 16, 1, 1, 1, 1},
     {},
     {160'000, 160'000, 160'000, 160'000, 5000, 5000, 5000, 5000},
     {},
     {4, 5, 6, 7}},
    // 200 seconds of frames, against 300 seconds of RAM before the others are needed.
    {"StreamingBeforeStillInRam",
     {1, 1, 1, 1, 1, 1, 1, 1},
     {20'000, 20'000, 20'000, 20'000},
     {0, 0, 0, 0, 30'000, 30'000, 30'000, 30'000},
     {},
     {0, 1, 2, 3}},
    // A bend or a pitch envelope since the order.
    {"PaceChangedByTheVoice",
     {1, 1, 1, 1, 1, 1, 1, 1},
     {10'000, 20'000, 30'000, 40'000, 50'000, 60'000, 70'000, 80'000},
     {},
     {1, 1, 1, 1, 16, 16, 16, 16},
     {4, 5, 6, 7}},
};

TEST_F(DiskThreadTest, ServesFirstTheStreamsThatRunOutFirst) {
    constexpr float kRootPace = 100;
    for (const PacedStreams& test : kPacedStreams) {
        SCOPED_TRACE(test.name);
        Open({.frames = 1'000'000}, static_cast<int>(test.paces.size()));
        std::vector<Stream::reference_t> references;
        const auto at = [](const auto& values, size_t i) {
            return i < values.size() ? values[i] : 0;
        };
        for (size_t i = 0; i < test.paces.size(); ++i)
            references.push_back(Order(0, test.paces[i] * kRootPace, at(test.framesBefore, i)));
        disk->ServeOrders();
        for (size_t i = 0; i < references.size(); ++i) {
            ASSERT_TRUE(PickUp(references[i]));
            const uint32_t held = at(test.heldFrames, i);
            while (references[i].Stream->GetReadSpace() < static_cast<int>(held))
                references[i].Stream->ReadAhead(held - references[i].Stream->GetReadSpace());
            if (!test.pacesNow.empty()) references[i].Stream->SetPace(test.pacesNow[i] * kRootPace);
        }

        std::vector<int> before;
        for (const auto& reference : references) before.push_back(reference.Stream->GetReadSpace());
        ASSERT_TRUE(disk->RunPass());
        std::vector<size_t> served;
        for (size_t i = 0; i < references.size(); ++i) {
            if (references[i].Stream->GetReadSpace() > before[i]) served.push_back(i);
        }
        std::vector<size_t> expected = test.served;
        std::ranges::sort(expected);
        EXPECT_EQ(served, expected);
    }
}

TEST_F(DiskThreadTest, NewOrderWakesTheSleepingThread) {
    // Each order is served and read to its end within one pass, after which the thread sleeps for
    // far longer than the test may wait: only the next order can wake it.
    constexpr uint32_t kFrames = 100'000;
    constexpr uint32_t kTailFrames = 500;
    Open({.frames = kFrames}, 2, std::chrono::hours(1));
    ASSERT_EQ(disk->StartThread(), 0);
    for (int order = 0; order < 3; ++order) {
        SCOPED_TRACE(order);
        Stream::reference_t reference = Order(kFrames - kTailFrames);
        ASSERT_TRUE(test::WaitUntil([&] {
            return (reference.Stream || PickUp(reference)) &&
                   reference.State() == Stream::stream_state_end;
        }));
        EXPECT_EQ(reference.Stream->GetReadSpace(), int{kTailFrames});
        reference.Stream->IncrementReadPos(kTailFrames);
    }
    disk->StopThread();
}

}  // namespace
}  // namespace Varnox::gig
