/*
 * Checks a ring buffer's capacity, its wrap area behind the end, look-ahead reading and use by one
 * writing and one reading thread. The single-threaded tests place both pointers at chosen
 * positions and compare the space or data found there. The threaded test sends consecutive
 * numbers, so a gap or swap shows up as a mismatch.
 */
#include "common/RingBuffer.h"

#include <gmock/gmock.h>

#include <numeric>
#include <thread>

namespace Varnox {
namespace {

// The writer may be the smaller number: reader 12 and writer 3 in 16 slots stand for 7 stored
// elements, 12 to 15 and 0 to 2.
void MoveTo(RingBuffer<int>& ring, int reader, int writer) {
    ring.init();
    ring.increment_write_ptr_with_wrap(writer);
    ring.increment_read_ptr(reader);
}

TEST(RingBuffer, HoldsOneLessThanAPowerOfTwo) {
    const struct {
        // One slot stays empty to tell full from empty, so a size of 12 becomes 16 and holds 15. A
        // large wrap area can raise the size as well.
        int size, wrap, holds;
    } cases[] = {{-5, 0, 1},      {2, 0, 1},       {12, 0, 15},
                 {1024, 0, 1023}, {1025, 0, 2047}, {16, 20, 63}};
    const std::vector<int> plenty(4096);
    for (const auto& [size, wrap, holds] : cases) {
        RingBuffer<int> ring(size, wrap);
        EXPECT_EQ(ring.write(plenty.data(), 4096), holds) << size;
        EXPECT_EQ(ring.push(plenty.data()), 0);
        EXPECT_EQ(ring.read_space(), holds);
    }
    // The next power of two would be 2^31, which does not fit an int.
    EXPECT_THAT([] { RingBuffer<char>((1 << 30) + 1); },
                testing::ThrowsMessage<Exception>("RingBuffer: size out of range"));
}

TEST(RingBuffer, OffersTheWrapAreaOnlyWhenItsTwinIsFree) {
    // With the writer at 10, six slots remain to the end. Reader 5 leaves slots 0 to 3 free plus
    // the empty one, so the offer is 6 + 4 = 10. Reader 4 leaves too few, and the offer stops at
    // 5, one short of the end.
    const struct {
        int reader, writer, toEnd, withWrap;
    } cases[] = {{0, 10, 5, 5}, {4, 10, 6, 5}, {5, 10, 6, 10}, {12, 3, 8, 8}, {6, 6, 10, 14}};
    RingBuffer<int> ring(16, 4);
    for (const auto& [reader, writer, toEnd, withWrap] : cases) {
        MoveTo(ring, reader, writer);
        EXPECT_EQ(ring.write_space_to_end(), toEnd) << reader << ' ' << writer;
        EXPECT_EQ(ring.write_space_to_end_with_wrap(), withWrap) << reader << ' ' << writer;
    }
    MoveTo(ring, 6, 10);
    // The end is six away: 5 stops short of it and stays, while 6 and 9 reach it and grow to the
    // full 10.
    EXPECT_EQ(ring.adjust_write_space_to_avoid_boundary(10, 5), 5);
    EXPECT_EQ(ring.adjust_write_space_to_avoid_boundary(10, 6), 10);
    EXPECT_EQ(ring.adjust_write_space_to_avoid_boundary(10, 9), 10);
}

TEST(RingBuffer, AWriteIntoTheWrapAreaReadsBothInOnePieceAndAcrossTheEnd) {
    RingBuffer<int> ring(16, 4);
    MoveTo(ring, 13, 13);
    // Fills slots 13 to 15 and the first three of the wrap area, whose twins are slots 0 to 2.
    std::iota(ring.get_write_ptr(), ring.get_write_ptr() + 6, 1);
    ring.increment_write_ptr_with_wrap(6);

    const std::vector<int> expected{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::vector(ring.get_read_ptr(), ring.get_read_ptr() + 6), expected);
    std::vector<int> copied(6);
    EXPECT_EQ(ring.read(copied.data(), 99), 6);
    EXPECT_EQ(copied, expected);
}

TEST(RingBuffer, ALookAheadConsumesOnlyWhatItFrees) {
    RingBuffer<int> ring(8);
    MoveTo(ring, 6, 6);
    const int values[] = {1, 2, 3};
    ring.write(values, 3);

    auto reader = ring.get_non_volatile_reader();
    // Stepping back at the start has no effect, as the next pop() still yields the first element.
    --reader;
    int value = 0;
    EXPECT_EQ(reader.pop(&value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(*reader.pop(), 2);
    EXPECT_EQ(*reader.pop(), 3);
    EXPECT_EQ(reader.pop(), nullptr);
    reader--;
    EXPECT_EQ(ring.read_space(), 3);
    reader.free();
    // Three pops less one step back free two elements, leaving the 3.
    EXPECT_EQ(ring.read_space(), 1);
    EXPECT_EQ(*ring.get_read_ptr(), 3);
}

TEST(RingBuffer, TwoThreadsLoseAndReorderNothing) {
    constexpr int kTotal = 200'000;
    RingBuffer<int> ring(1024, 64);

    const std::jthread producer([&] {
        for (int next = 0, turn = 0; next < kTotal; ++turn) {
            int count = std::min(turn % 200, kTotal - next);
            if (turn % 2) {
                int run[200];
                std::iota(run, run + count, next);
                // A nearly full ring may take fewer; the rest is generated again next turn because
                // next grows only by the accepted count.
                count = ring.write(run, count);
            } else {
                count = std::min(count, ring.write_space_to_end_with_wrap());
                std::iota(ring.get_write_ptr(), ring.get_write_ptr() + count, next);
                ring.increment_write_ptr_with_wrap(count);
            }
            next += count;
            if (count == 0) std::this_thread::yield();
        }
    });

    int wrong = 0;
    // A lost element would keep this loop from ending.
    for (int next = 0; next < kTotal;) {
        int run[137];
        const int count = ring.read(run, 137);
        for (int i = 0; i < count; ++i) wrong += run[i] != next++;
        if (count == 0) std::this_thread::yield();
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace Varnox
