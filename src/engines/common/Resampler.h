#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Varnox {

static_assert(std::endian::native == std::endian::little, "sample words are read in place");

struct stereo_sample_t {
    float left;
    float right;
};

/// The read positions of a run of output frames, as 32.32 fixed-point numbers counted from the
/// run's first source frame. That holds every pitch above 1/512 exactly.
struct RunPositions {
    static constexpr int kFractionBits = 32;
    static constexpr double kOneFrame = 0x1p32;

    RunPositions(double pos, float pitch)
        : firstFrame(static_cast<std::int64_t>(pos)),
          start(static_cast<std::int64_t>((pos - static_cast<double>(firstFrame)) * kOneFrame)),
          step(static_cast<std::int64_t>(pitch * kOneFrame)) {}

    /// The source frame at or before output frame `i`, counted from `firstFrame`.
    std::size_t Frame(std::size_t i) const {
        return static_cast<std::size_t>((start + static_cast<std::int64_t>(i) * step) >>
                                        kFractionBits);
    }

    /// How far output frame `i` lies beyond that source frame. The whole frames wrap away in 32-bit
    /// arithmetic, and the last bit goes because only signed numbers convert quickly.
    float Fraction(std::size_t i) const {
        const auto fraction = static_cast<std::uint32_t>(start) +
                              static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(step);
        return static_cast<float>(static_cast<std::int32_t>(fraction >> 1)) * 0x1p-31f;
    }

    std::int64_t firstFrame;
    std::int64_t start;
    std::int64_t step;
};

/// Reads interleaved sample words as floats, at any pitch by linear interpolation or else frame by
/// frame. A 16-bit word keeps its value; a 24-bit word is scaled to fill 32 bits. Nothing is
/// checked here, and no byte beyond the frames named is touched.
template <bool kInterpolate, bool k24Bit>
class Resampler {
public:
    static constexpr std::size_t kWordBytes = k24Bit ? 3 : 2;

    static std::int32_t getSample(const std::byte* source, std::size_t index) {
        const std::byte* word = source + index * kWordBytes;
        if constexpr (k24Bit) {
            return Load<std::uint16_t>(word) << 8 | Load<std::int8_t>(word + 2) << 24;
        } else {
            return Load<std::int16_t>(word);
        }
    }

    /// The value between the frame at `*pos` and the next. Moves `*pos` on.
    static float Interpolate1StepMonoCPP(const std::byte* source, double* pos, float pitch) {
        const float value = ValueAt(source, *pos, 1);
        *pos += pitch;
        return value;
    }

    static stereo_sample_t Interpolate1StepStereoCPP(const std::byte* source, double* pos,
                                                     float pitch) {
        const stereo_sample_t value{ValueAt(source, *pos, 2),
                                    ValueAt(source + kWordBytes, *pos, 2)};
        *pos += pitch;
        return value;
    }

    /// How many source frames, from the first, `ReadRun` touches for a count of 1 or more.
    static std::size_t FramesRead(const RunPositions& positions, unsigned count) {
        return kInterpolate ? positions.Frame(count - 1) + 2 : count;
    }

    /// Fills the first `count` values of each channel. `source` points at the run's first frame.
    template <std::size_t kChannels, std::size_t kCapacity>
    [[gnu::always_inline]] static void ReadRun(
        const std::byte* source, const RunPositions& positions, unsigned count,
        std::array<std::array<float, kCapacity>, kChannels>& run) {
        if constexpr (kInterpolate) {
            // One vector's worth at a time goes from the loads straight into a register. Unrolled
            // further, the compiler runs out of those.
            constexpr unsigned kLanes = 8;
            unsigned i = 0;
#pragma GCC unroll 1
            for (; i + kLanes <= count; i += kLanes) Interpolate<kLanes>(source, positions, i, run);
            for (; i < count; ++i) Interpolate<1>(source, positions, i, run);
        } else {
            for (unsigned i = 0; i < count; ++i) {
                for (std::size_t channel = 0; channel < kChannels; ++channel) {
                    run[channel][i] =
                        static_cast<float>(getSample(source, i * kChannels + channel));
                }
            }
        }
    }

private:
    /// Pairs of neighbouring words, stored as they were loaded. Only the loading has to be done
    /// one pair at a time; taking them apart vectorises.
    template <std::size_t kLanes>
    class WordPairs {
    public:
        void Fetch(unsigned i, const std::byte* pair) {
            heads[i] = Load<std::int32_t>(pair);
            if constexpr (k24Bit) tails[i] = Load<std::int32_t>(pair + 2);
        }
        float First(unsigned i) const {
            return static_cast<float>(k24Bit ? heads[i] << 8 : heads[i] << 16 >> 16);
        }
        float Second(unsigned i) const {
            return static_cast<float>(k24Bit ? tails[i] & ~0xff : heads[i] >> 16);
        }

    private:
        std::array<std::int32_t, kLanes> heads;  ///< The first four bytes of each pair.
        std::array<std::int32_t, kLanes> tails;  ///< The last four, where that is not the same.
    };

    /// Output frames `first` to `first + kLanes`. Two mono frames are one pair of words, and two
    /// stereo frames are two.
    template <unsigned kLanes, std::size_t kChannels, std::size_t kCapacity>
    [[gnu::always_inline]] static void Interpolate(
        const std::byte* source, const RunPositions& positions, std::size_t first,
        std::array<std::array<float, kCapacity>, kChannels>& run) {
        constexpr std::size_t kFrameBytes = kChannels * kWordBytes;
        WordPairs<kLanes> here;
        WordPairs<kLanes> next;
        for (unsigned i = 0; i < kLanes; ++i) {
            const std::byte* frame = source + positions.Frame(first + i) * kFrameBytes;
            here.Fetch(i, frame);
            if constexpr (kChannels == 2) next.Fetch(i, frame + kFrameBytes);
        }
#pragma GCC unroll 1  // It has to be a loop still when the vectoriser sees it.
        for (unsigned i = 0; i < kLanes; ++i) {
            const float fraction = positions.Fraction(first + i);
            if constexpr (kChannels == 2) {
                run[0][first + i] = Between(here.First(i), next.First(i), fraction);
                run[1][first + i] = Between(here.Second(i), next.Second(i), fraction);
            } else {
                run[0][first + i] = Between(here.First(i), here.Second(i), fraction);
            }
        }
    }

    static float ValueAt(const std::byte* source, double pos, std::size_t channels) {
        const auto frame = static_cast<std::size_t>(pos);
        return Between(static_cast<float>(getSample(source, frame * channels)),
                       static_cast<float>(getSample(source, (frame + 1) * channels)),
                       static_cast<float>(pos - static_cast<double>(frame)));
    }

    static float Between(float from, float to, float fraction) {
        return from + (to - from) * fraction;
    }

    template <class T>
    static T Load(const std::byte* bytes) {
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
};

}  // namespace Varnox
