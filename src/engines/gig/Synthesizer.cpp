#include "engines/gig/Synthesizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "common/Console.h"
#include "engines/common/Resampler.h"
#include "engines/gig/SubFragment.h"

// The loops are plain C++, compiled a second time for the wider vectors where those exist.
#if defined(__x86_64__) || defined(__i386__)
#define VARNOX_FOR_AVX2 gnu::target("avx2")
#define VARNOX_HAS_AVX2 __builtin_cpu_supports("avx2")
#else
#define VARNOX_FOR_AVX2
#define VARNOX_HAS_AVX2 false
#endif

namespace Varnox::gig {
namespace {

enum channels_t { MONO, STEREO };

/// The synthesis of one mode. A sub-fragment is cut into runs that end at the loop's end, and each
/// run goes through its stages one after the other (fetch, interpolate, filter, mix), so that all
/// but the filter's feedback work on several frames at once.
template <channels_t kLayout, bool kLoop, bool kFilter, bool kInterpolate, bool k24Bit>
class Synthesizer : Resampler<kInterpolate, k24Bit> {
public:
    static void SynthesizeSubFragment(SynthesisParam* params, Loop* loop) {
        if constexpr (kLoop) {
            if (LoopPlays(*loop) && EndsBeforeWrap(*params, static_cast<float>(loop->End)))
                [[likely]] {
                SynthesizeSubSubFragment(params, params->Remaining, loop);
                // Only rounding within a cut run can take it there.
                if (params->Pos >= static_cast<float>(loop->End)) [[unlikely]] {
                    WrapAfterRun(params, loop);
                }
                return;
            }
            SynthesizeAcrossWrap(params, loop);
        }
        // After its last pass, the sample plays on past the loop.
        if (params->Remaining > 0) SynthesizeSubSubFragment(params, params->Remaining, nullptr);
    }

private:
    using Reader = Resampler<kInterpolate, k24Bit>;

    static constexpr std::size_t kChannels = kLayout == STEREO ? 2 : 1;
    static constexpr std::size_t kFrameBytes = kChannels * Reader::kWordBytes;

    using Channel = std::array<float, kSubFragmentFrames>;
    using Run = std::array<Channel, kChannels>;

    static bool LoopPlays(const Loop& loop) { return loop.TotalCycles == 0 || loop.CyclesLeft > 0; }

    /// Whether the rest of the sub-fragment ends before the loop does, as nearly every one does:
    /// then it needs none of the loop's arithmetic.
    static bool EndsBeforeWrap(const SynthesisParam& params, float loopEnd) {
        return params.Remaining > 0 &&
               params.Pos + params.Remaining * double{params.CurrentPitch} < loopEnd;
    }

    /// Back from the loop's end, where the position has reached it, counting the pass.
    [[gnu::noinline]] static void WrapAfterRun(SynthesisParam* params, Loop* loop) {
        const auto start = static_cast<float>(loop->Start);
        const auto end = static_cast<float>(loop->End);
        const auto size = static_cast<float>(loop->Size);
        if (WrapLoop(start, size, end, &params->Pos) && loop->TotalCycles != 0) --loop->CyclesLeft;
    }

    /// The runs up to each wrap of the loop, for as long as it plays.
    [[gnu::noinline]] static void SynthesizeAcrossWrap(SynthesisParam* params, Loop* loop) {
        const auto end = static_cast<float>(loop->End);
        while (params->Remaining > 0 && LoopPlays(*loop)) {
            SynthesizeSubSubFragment(params, FramesBeforeWrap(*params, end), loop);
            WrapAfterRun(params, loop);
        }
    }

    /// In output frames.
    static double DiffToLoopEnd(float loopEnd, double pos, float pitch) {
        return std::max((loopEnd - pos) / pitch, 0.0);
    }

    /// At least one, so that every run makes progress. The frame at the loop's end is thus read
    /// once if the position falls exactly on it.
    static unsigned FramesBeforeWrap(const SynthesisParam& params, float loopEnd) {
        if (params.Pos + params.Remaining * double{params.CurrentPitch} < loopEnd) [[likely]] {
            return params.Remaining;
        }
        const double frames = DiffToLoopEnd(loopEnd, params.Pos, params.CurrentPitch) + 1;
        return static_cast<unsigned>(std::min<double>(params.Remaining, frames));
    }

    static bool WrapLoop(float loopStart, float loopSize, float loopEnd, double* pos) {
        if (*pos < loopEnd) return false;
        *pos = loopStart + std::fmod(*pos - loopEnd, double{loopSize});
        return true;
    }

    /// `loop` is the one that this run plays, if any.
    static void SynthesizeSubSubFragment(SynthesisParam* params, unsigned count, const Loop* loop) {
        params->UseAvx2 ? RenderRunAvx2(*params, count, loop)
                        : RenderRunPortable(*params, count, loop);
    }

    /// The stages are inlined into each of these two, and so compiled for its instruction set.
    [[VARNOX_FOR_AVX2]] static void RenderRunAvx2(SynthesisParam& params, unsigned count,
                                                  const Loop* loop) {
        RenderAnyRun(params, count, loop);
    }

    [[gnu::noinline]] static void RenderRunPortable(SynthesisParam& params, unsigned count,
                                                    const Loop* loop) {
        RenderAnyRun(params, count, loop);
    }

    /// Nearly all runs are whole, and with the count a constant their loops need no remainders. So
    /// the rest, most of them the two parts of a step that a fragment's end cuts, go in pieces of
    /// 16 and 8 frames where they can.
    [[gnu::always_inline]] static void RenderAnyRun(SynthesisParam& params, unsigned count,
                                                    const Loop* loop) {
        if (count == kSubFragmentFrames) [[likely]] {
            RenderRun(params, kSubFragmentFrames, loop);
            return;
        }
        constexpr unsigned kHalf = kSubFragmentFrames / 2;
        constexpr unsigned kQuarter = kSubFragmentFrames / 4;
        if (count & kHalf) RenderRun(params, kHalf, loop);
        if (count & kQuarter) RenderRun(params, kQuarter, loop);
        if (const unsigned rest = count % kQuarter) RenderRun(params, rest, loop);
    }

    [[gnu::always_inline]] static void RenderRun(SynthesisParam& params, unsigned count,
                                                 const Loop* loop) {
        alignas(32) Run run;
        Read(params, count, loop, run);
        if constexpr (kFilter) ApplyFilters(params, count, run);
        Mix(run.front(), count, params.GainLeft, params.GainStepLeft, params.pDestLeft);
        Mix(run.back(), count, params.GainRight, params.GainStepRight, params.pDestRight);
        params.Pos += count * double{Pitch(params)};
        params.Remaining -= count;
    }

    static float Pitch(const SynthesisParam& params) {
        return kInterpolate ? params.CurrentPitch : 1;
    }

    [[gnu::always_inline]] static void Read(const SynthesisParam& params, unsigned count,
                                            const Loop* loop, Run& run) {
        const RunPositions positions(params.Pos, Pitch(params));
        const auto first = static_cast<std::size_t>(positions.firstFrame);
        if (first + Reader::FramesRead(positions, count) <= params.SourceFrames) [[likely]] {
            Reader::ReadRun(params.pSource + first * kFrameBytes, positions, count, run);
        } else {
            ReadPastEnd(params, count, loop, run);
        }
    }

    /// For the rare run that leaves the valid data: it looks through a window of two frames, in
    /// which those that do not exist are silent, unless a loop goes on there.
    [[gnu::noinline]] static void ReadPastEnd(const SynthesisParam& params, unsigned count,
                                              const Loop* loop, Run& run) {
        constexpr std::size_t kWindowFrames = 2;
        double pos = kInterpolate ? params.Pos : std::floor(params.Pos);
        // Behind the data, and outside a loop, all is silence: the end of every note that ends.
        if (!loop && static_cast<std::size_t>(pos) >= params.SourceFrames) {
            for (Channel& channel : run) std::fill_n(channel.begin(), count, 0.0f);
            return;
        }
        for (unsigned i = 0; i < count; ++i) {
            const auto frame = static_cast<std::size_t>(pos);
            std::array<std::byte, kWindowFrames * kFrameBytes> window{};
            for (std::size_t j = 0; j < kWindowFrames; ++j) {
                const std::size_t read = FrameRead(params, loop, frame + j);
                if (read < params.SourceFrames) {
                    std::copy_n(params.pSource + read * kFrameBytes, kFrameBytes,
                                window.data() + j * kFrameBytes);
                }
            }

            pos -= static_cast<double>(frame);
            if constexpr (kLayout == STEREO) {
                const auto value =
                    Reader::Interpolate1StepStereoCPP(window.data(), &pos, Pitch(params));
                run[0][i] = value.left;
                run[1][i] = value.right;
            } else {
                run[0][i] = Reader::Interpolate1StepMonoCPP(window.data(), &pos, Pitch(params));
            }
            pos += static_cast<double>(frame);
        }
    }

    /// A loop that ends with the data, as a sample's often does, goes on from its start: within
    /// it, the frames at and after its end that the data lacks are its first ones.
    static std::size_t FrameRead(const SynthesisParam& params, const Loop* loop,
                                 std::size_t frame) {
        if (!kLoop || !loop || frame < params.SourceFrames || frame < loop->End) return frame;
        return loop->Start + (frame - loop->End) % loop->Size;
    }

    static void ApplyFilters(SynthesisParam& params, unsigned count, Run& run) {
        if constexpr (kLayout == STEREO) {
            Filter::Apply(params.LeftFilter, {run[0].data(), count}, params.RightFilter,
                          {run[1].data(), count});
        } else {
            params.LeftFilter.Apply({run[0].data(), count});
        }
    }

    [[gnu::always_inline]] static void Mix(const Channel& values, unsigned count, float& gain,
                                           float step, float*& destination) {
        const float startGain = gain;
        float* const __restrict out = destination;
        for (int i = 0; i < static_cast<int>(count); ++i) {
            out[i] += values[i] * (startGain + step * static_cast<float>(i + 1));
        }
        gain = startGain + step * static_cast<float>(count);
        destination += count;
    }
};

template <int kMode>
using SynthesizerFor =
    Synthesizer<(kMode & mode_bit_stereo) ? STEREO : MONO, (kMode & mode_bit_loop) != 0,
                (kMode & mode_bit_filter) != 0, (kMode & mode_bit_interpolate) != 0,
                (kMode & mode_bit_24bit) != 0>;

// clang-format off
#define VARNOX_EACH_MODE(X)                                                                        \
    X(00) X(01) X(02) X(03) X(04) X(05) X(06) X(07) X(08) X(09) X(0a) X(0b) X(0c) X(0d) X(0e) X(0f) \
    X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19) X(1a) X(1b) X(1c) X(1d) X(1e) X(1f)

// Each mode has a function of its own, so that a profile says which modes the time went into.
#define VARNOX_DEFINE_MODE(hex)                                             \
    void SynthesizeFragment_mode##hex(SynthesisParam* params, Loop* loop) { \
        SynthesizerFor<0x##hex>::SynthesizeSubFragment(params, loop);       \
    }
#define VARNOX_NAME_MODE(hex) SynthesizeFragment_mode##hex,

VARNOX_EACH_MODE(VARNOX_DEFINE_MODE)

}  // namespace

const std::array<SynthesisFunction, kSynthesisModeCount> kSynthesisFunctions = {
    VARNOX_EACH_MODE(VARNOX_NAME_MODE)};
// clang-format on

bool ProcessorHasAvx2() {
    return VARNOX_HAS_AVX2;
}

void RejectSynthesisMode(int mode) {
    Print("gig::Synthesizer: Invalid Synthesis Mode: %d\n", mode);
    std::exit(-1);
}

}  // namespace Varnox::gig
