/*
 * Tests the containers and small helpers that the rest of the program shares: pool and lists,
 * array list, optional and atomic counter. The pool tests label each element with a letter by its
 * index, so that a string shows which elements a list holds and in which order. Two lists draw on
 * one pool of four, which makes handing out, freeing and moving visible from both sides.
 */
#include <gmock/gmock.h>

#include <numeric>
#include <thread>

#include "common/ArrayList.h"
#include "common/Pool.h"
#include "common/atomic.h"
#include "common/optional.h"

namespace Varnox {
namespace {

using testing::ElementsAre;
using testing::ThrowsMessage;

/// A pool whose elements are 'a', 'b', ... in the order of their indices.
class PoolTest : public testing::Test {
protected:
    PoolTest() { std::iota(pool.allElements().begin(), pool.allElements().end(), 'a'); }

    static void TakeAll(RTList<char>& into) {
        // Ends when the pool has no free element left and allocAppend returns something that tests
        // false.
        while (into.allocAppend()) {
        }
    }

    static String Text(RTList<char>& letters) {
        String text;
        for (const char letter : letters.items()) text += letter;
        return text;
    }

    // Declared before the lists, which keep its address, so that it is built before them and
    // destroyed after them.
    Pool<char> pool{4};
    RTList<char> list{&pool};
    RTList<char> other{&pool};
};

TEST_F(PoolTest, HandsOutTheHighestIndexFirstThenTheLastFreed) {
    TakeAll(list);
    EXPECT_EQ(Text(list), "dcba");
    EXPECT_TRUE(pool.poolIsEmpty());

    auto first = list.first();
    // Frees 'd' first, and clear() then gives back 'c', 'b' and 'a'. The last one freed comes out
    // first, hence "abcd" below.
    list.free(first);
    list.clear();
    EXPECT_TRUE(list.isEmpty() && !list.first() && !list.last() && list.first() == list.end());
    TakeAll(list);
    EXPECT_EQ(Text(list), "abcd");
    EXPECT_FALSE(Pool<char>(0).allocAppend());
}

// The iterator must still find its successor after its own element has been freed or moved away.
// Of "dcba", 'd' and 'b' go to the other list, 'c' goes back to the pool and 'a' stays.
TEST_F(PoolTest, AWalkSkipsNothingWhileItFreesAndMoves) {
    TakeAll(list);
    String visited;
    for (auto letter = list.first(); letter != list.end(); ++letter) {
        visited += *letter;
        if (*letter == 'c') {
            list.free(letter);
        } else if (*letter != 'a') {
            const auto moved = letter.moveToEndOf(&other);
            EXPECT_EQ(moved, other.last());
        }
    }
    EXPECT_EQ(visited, "dcba");
    EXPECT_EQ(Text(list), "a");
    EXPECT_EQ(Text(other), "db");
    // 'c' is the only element that was freed, so it is the only one the pool can hand out.
    EXPECT_EQ(*pool.allocAppend(), 'c');
}

TEST_F(PoolTest, IsNotResizedUnderAnotherList) {
    list.allocAppend();
    pool.allocAppend();
    EXPECT_THAT([&] { pool.resizePool(9); },
                ThrowsMessage<Exception>("Pool::resizePool() ERROR: elements still in use!"));
    EXPECT_EQ(Text(list), "d");

    list.clear();
    // Elements that the pool holds itself do not stop a resize, unlike those in another list. All
    // nine are free afterwards.
    pool.allocAppend();
    pool.resizePool(9);
    TakeAll(list);
    EXPECT_EQ(list.count(), 9);
}

TEST(Pool, AFailedResizeKeepsTheOldElements) {
    // Static because a member function of a local class cannot use an automatic variable of the
    // enclosing function.
    static int allowed;
    struct Scarce {
        Scarce() {
            if (--allowed < 0) throw std::bad_alloc();
        }
        int value = 0;
    };
    // Two constructions go to the first pool, which leaves one for the resize: it fails at its
    // second element, with the new storage partly built.
    allowed = 3;
    Pool<Scarce> pool(2);
    pool.allElements()[1].value = 7;
    EXPECT_THROW(pool.resizePool(5), std::bad_alloc);
    EXPECT_EQ(pool.poolSize(), 2);
    // The highest index is handed out first, so this is element 1, with the value set before the
    // failed resize.
    EXPECT_EQ(pool.allocAppend()->value, 7);
}

TEST(ArrayList, RemovesTheFirstMatchAndRefusesWhatIsNotThere) {
    ArrayList<String> list;
    for (const char* item : {"x", "y", "x", "z"}) list.add(item);
    // A string removes the first equal element and an int removes by index: "x y x z" becomes "y x
    // z", and then index 2 takes out "z".
    list.remove("x");
    list.remove(2);

    for (const int index : {-1, 2})
        EXPECT_THAT([&] { list.remove(index); },
                    ThrowsMessage<Exception>("ArrayList::remove(): index out of range"));
    EXPECT_THAT([&] { list.remove("z"); },
                ThrowsMessage<Exception>("ArrayList::find(): could not find given element"));
    EXPECT_THAT(std::vector(list.begin(), list.end()), ElementsAre("y", "x"));
}

TEST(Optional, ReadingAnAbsentValueThrows) {
    optional<String> text = optional<String>::nothing;
    EXPECT_FALSE(text);
    EXPECT_THAT([&] { return text->size(); },
                ThrowsMessage<Exception>("optional variable not initialized"));
    // An empty string and `false` are values like any other: what counts is that one was assigned.
    text = "";
    EXPECT_TRUE(text && text->empty());
    const optional<bool> no = false;
    EXPECT_TRUE(no && !*no);
}

TEST(AtomicCounter, LosesNoStepBetweenThreads) {
    constexpr int kSteps = 50'000;
    atomic_t count;
    // Raises by 4 * 50,000 while this thread lowers by 3 * 50,000, so exactly 50,000 must remain.
    // A lost update on either side would change the sum.
    std::thread raiser([&] {
        for (int i = 0; i < 4 * kSteps; ++i) atomic_inc(&count);
    });
    for (int i = 0; i < kSteps; ++i) {
        atomic_sub(2, &count);
        atomic_dec(&count);
    }
    raiser.join();
    EXPECT_EQ(count.counter, kSteps);
}

}  // namespace
}  // namespace Varnox
