/*
 * Runs EffectChain on TestEffect objects, whose arguments are the inputs, the outputs, a factor
 * and an optional addend. The helper puts samples into the first effect's input buffers, renders
 * one frame and collects the last effect's output buffers. The expected numbers therefore show
 * which effects ran, in which order and over which channels.
 */
#include "effects/EffectChain.h"

#include <gmock/gmock.h>

#include "support/ErrorOf.h"
#include "support/FakeAudioDevice.h"
#include "support/TestEffect.h"

namespace Varnox::test {
namespace {

using testing::ElementsAre;

/// One cycle of one frame with `inputs` sent to the first effect; the last effect's outputs.
std::vector<float> Process(EffectChain& chain, const std::vector<float>& inputs) {
    // The samples are added to the buffers below, so what an earlier call left there has to go
    // first.
    chain.ClearAllChannels();
    for (unsigned i = 0; i < inputs.size(); ++i) {
        *chain.GetEffect(0)->InputChannel(i)->Buffer() += inputs[i];
    }
    chain.RenderAudio(1);

    const Effect& last = *chain.GetEffect(chain.EffectCount() - 1);
    std::vector<float> outputs;
    for (unsigned i = 0; last.OutputChannel(i); ++i) {
        outputs.push_back(*last.OutputChannel(i)->Buffer());
    }
    return outputs;
}

TEST(EffectChain, RunsItsEffectsInTheOrderOfTheirPositions) {
    const FakeAudioDriver driver;
    const auto device = driver.Create();
    TestEffect twice(1, 1, 2), plusOne(1, 1, 1, 1), tenfold(1, 1, 10);
    EffectChain chain(device.get());
    chain.AppendEffect(&twice);
    chain.AppendEffect(&tenfold);
    chain.InsertEffect(&plusOne, 1);
    EXPECT_EQ(twice.device, device.get());
    EXPECT_EQ(plusOne.device, device.get());
    // In order of position 3 becomes 70; had the insertion landed at the end, it would be 61.
    EXPECT_THAT(Process(chain, {3}), ElementsAre((3 * 2 + 1) * 10));

    chain.RemoveEffect(0);
    EXPECT_THAT(Process(chain, {3}), ElementsAre((3 + 1) * 10));
}

TEST(EffectChain, BypassAndHandOverUseTheChannelsThatBothSidesHave) {
    TestEffect widening(2, 4, 5), mono(1, 2, 2);
    EffectChain chain(nullptr);
    chain.AppendEffect(&widening);
    chain.SetEffectActive(0, false);
    EXPECT_FALSE(chain.IsEffectActive(0));
    EXPECT_THAT(Process(chain, {1, 2}), ElementsAre(1, 2, 0, 0));

    chain.AppendEffect(&mono);
    // With one input, mono gets only the first of the four channels handed over: 1 * 2 = 2 now,
    // and 1 * 5 * 2 = 10 once the first effect is active again.
    EXPECT_THAT(Process(chain, {1, 2}), ElementsAre(2, 0));
    chain.SetEffectActive(0, true);
    EXPECT_THAT(Process(chain, {1, 2}), ElementsAre(10, 0));
}

TEST(EffectChain, BadPositionOrRefusingEffectChangesNothing) {
    TestEffect member(1, 1, 1), refusing(1, 1, 1);
    refusing.refuses = true;
    EffectChain chain(nullptr);
    chain.AppendEffect(&member);

    // Position 1 equals the number of effects. Insertion needs a position that is taken, and the
    // bounds are checked before the effect can refuse.
    EXPECT_EQ(ErrorOf([&] { chain.InsertEffect(&refusing, 1); }),
              "Cannot insert effect at chain position 1, index out of bounds.");
    EXPECT_EQ(ErrorOf([&] { chain.RemoveEffect(-1); }),
              "Cannot remove effect at chain position -1, index out of bounds.");
    EXPECT_EQ(ErrorOf([&] { chain.SetEffectActive(1, true); }),
              "Cannot change active state of effect at chain position 1, index out of bounds.");
    EXPECT_EQ(ErrorOf([&] { chain.InsertEffect(&refusing, 0); }), "refused");
    EXPECT_EQ(ErrorOf([&] { chain.AppendEffect(&refusing); }), "refused");

    EXPECT_EQ(chain.GetEffect(0), &member);
    EXPECT_EQ(chain.GetEffect(1), nullptr);
    EXPECT_FALSE(chain.IsEffectActive(1));
}

}  // namespace
}  // namespace Varnox::test
