/*
 * Checks audio channels: their initial state and parameters, sample arithmetic with partial
 * lengths, mix channels and buffers lent by a host. Samples go in and out through small helpers as
 * whole vectors of three frames. Values are powers of two and small integers, so exact comparison
 * works.
 */
#include "drivers/AudioChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/ErrorOf.h"

namespace Varnox::test {
namespace {

using Samples = std::vector<float>;

constexpr unsigned kFrames = 3;

Samples Read(const AudioChannel& channel) {
    return {channel.Buffer(), channel.Buffer() + kFrames};
}

void Write(AudioChannel& channel, const Samples& samples) {
    // Copies without a bound check, so samples may hold at most kFrames values.
    std::ranges::copy(samples, channel.Buffer());
}

TEST(AudioChannel, StartsSilentAlignedAndNamed) {
    const AudioChannel channel(7, kFrames);
    EXPECT_EQ(Read(channel), (Samples{0, 0, 0}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(channel.Buffer()) % 16, 0u);

    const auto parameters = channel.ChannelParameters();
    EXPECT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters.at("NAME")->Value(), "'Channel 7'");
    EXPECT_EQ(parameters.at("IS_MIX_CHANNEL")->Value(), "false");
    // The name can be changed, whereas the mix flag is fixed by how the channel was built.
    EXPECT_EQ(ErrorOf([&] { parameters.at("NAME")->SetValue("Left"); }), "");
    EXPECT_EQ(ErrorOf([&] { parameters.at("IS_MIX_CHANNEL")->SetValue("true"); }),
              "Device parameter is read only");
}

TEST(AudioChannel, CopiesMixesAndClearsOnlyTheSamplesAskedFor) {
    AudioChannel source(0, kFrames), destination(1, kFrames);
    Write(source, {2, -4, 8});
    Write(destination, {1, 1, 1});

    // Mixing adds: 1 + 2 = 3 and 1 - 4 = -3, while the third sample lies beyond the two asked for
    // and stays 1.
    source.MixTo(&destination, 2);
    EXPECT_EQ(Read(destination), (Samples{3, -3, 1}));
    source.MixTo(&destination, 2, 0.5f);
    // At half level 3 + 1 = 4 and -3 - 2 = -5.
    EXPECT_EQ(Read(destination), (Samples{4, -5, 1}));
    source.CopyTo(&destination, 2);
    EXPECT_EQ(Read(destination), (Samples{2, -4, 1}));
    source.CopyTo(&destination, 2, 0.25f);
    // Copying replaces, so only the source counts: 2 * 0.25 = 0.5.
    EXPECT_EQ(Read(destination), (Samples{0.5f, -1, 1}));
    destination.Clear(1);
    EXPECT_EQ(Read(destination), (Samples{0, -1, 1}));
    destination.Clear();
    EXPECT_EQ(Read(destination), (Samples{0, 0, 0}));
}

TEST(AudioChannel, MixChannelAddsToItsDestinationWithoutDisturbingIt) {
    AudioChannel destination(0, kFrames);
    Write(destination, {1, 2, 3});
    {
        AudioChannel mix(2, &destination);
        EXPECT_EQ(mix.ChannelParameters().at("IS_MIX_CHANNEL")->Value(), "true");
        // Adds the destination to its own mix channel, which doubles each sample. A constructor
        // that cleared the destination would give zeros here.
        destination.MixTo(&mix, kFrames);
    }
    EXPECT_EQ(Read(destination), (Samples{2, 4, 6}));
}

TEST(AudioChannel, BorrowedBufferOutlivesTheChannel) {
    Samples host{1, 1, 1};
    {
        // One channel starts with no buffer, the other has to switch away from its own.
        AudioChannel withoutBuffer(0, nullptr, 0), withOwnBuffer(1, kFrames);
        withoutBuffer.SetBuffer(host.data());
        withoutBuffer.Clear();
        withOwnBuffer.SetBuffer(host.data());
        withOwnBuffer.Clear(1);
    }
    // Read after both channels are gone, so neither may have freed the host's memory. Only
    // Clear(1) left a mark; Clear() on the channel made with size 0 changed nothing.
    EXPECT_EQ(host, (Samples{0, 1, 1}));
}

}  // namespace
}  // namespace Varnox::test
