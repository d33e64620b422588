/*
 * Tests how new ids are chosen from the keys of a map, with uint8_t keys so that the range runs
 * out quickly.
 */
#include "common/Ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

namespace Varnox {
namespace {

TEST(Ids, GrowUntilTheNumbersRunOutAndThenFillTheGaps) {
    std::map<uint8_t, bool> taken;
    EXPECT_EQ(NextId(taken), 0);

    taken = {{0, true}, {7, true}};
    EXPECT_EQ(NextId(taken), 8);
    EXPECT_EQ(LowestFreeId(taken), 1);

    // Nothing follows 255, so NextId falls back to the lowest gap, 1.
    taken[255] = true;
    EXPECT_EQ(NextId(taken), 1);

    for (int id = 0; id < 256; ++id) taken[id] = true;
    EXPECT_EQ(NextId(taken), std::nullopt);
}

}  // namespace
}  // namespace Varnox
