// The cost of the whole render call, in nanoseconds per voice and frame: against the plain loop,
// and against itself as voices multiply or fade.

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "Measure.h"
#include "RenderInstrument.h"
#include "support/EngineRig.h"
#include "support/PlainSynthesis.h"

namespace Varnox::bench {
namespace {

constexpr unsigned kBlockFrames = 256;
constexpr int kBlocksPerRound = 256;  ///< A second and a half: long enough for a whole fade.

// Synthesis modes.
constexpr int kMono16 = gig::mode_bit_loop | gig::mode_bit_interpolate;
constexpr int kStereo24 = kMono16 | gig::mode_bit_stereo | gig::mode_bit_24bit;
constexpr int kLowpass = gig::mode_bit_filter;

/// The ways to silence. Denormal numbers lie in wait on each.
enum class Fade { kNone, kRelease, kVolumeToZero, kSampleFallsSilent };

// The mode's bits choose the format, so that the engine and the plain loop get the same wave:
// kStereo24 gives two channels of 24 bits.
test::Wave WaveFor(int mode, Fade fade = Fade::kNone) {
    test::Wave wave{.frames = kSampleFrames,
                    .channels = mode & gig::mode_bit_stereo ? 2 : 1,
                    .bits = mode & gig::mode_bit_24bit ? 24 : 16,
                    .loop = kLoop};
    if (fade == Fade::kSampleFallsSilent) {
        // The signal stops where the loop starts, so the voice goes on repeating silence, and with
        // the lowpass on, what is left is the filter ringing out.
        wave.signal = [](uint32_t frame, int) { return frame < kLoop.start ? 10000 : 0; };
    }
    return wave;
}

/// Voices of one engine, on as many channels as it takes to give each a key.
class Ensemble {
public:
    Ensemble(test::RigSampler& rig, int mode, int voices, Fade fade = Fade::kNone)
        : device(rig.AddDevice({.fragment = kBlockFrames})), voices(voices), fade(fade) {
        const std::string path = rig.Write(Instrument(mode, fade));
        // One channel for each 64 voices or part of them: 16 voices take one channel, 1024 take
        // sixteen. All load the same file.
        for (int i = 0; i < voices; i += kKeys) channels.emplace_back(rig, device).Load(path);
        engine().SetMaxVoices(voices);
    }

    /// Plays a round from the note-ons on, and returns its cost.
    double Measure(benchmark::State& state) {
        // Striking the notes happens outside the timed part. A missing voice is reported, since
        // the comparison would then be between different loads.
        Strike();
        if (static_cast<int>(engine().VoiceCount()) != voices) state.SkipWithError("voices lost");
        StartFade();

        double voiceFrames = 0;
        const double time = ThreadNanoseconds([&] {
            for (int block = 0; block < kBlocksPerRound && engine().VoiceCount() > 0; ++block) {
                // Counted anew before each block, because fading voices may end during the round.
                // Dividing by this sum charges the time to the voices that were alive, 64 of them
                // making 16,384 voice frames a block. Once none is left, the round ends early.
                voiceFrames += engine().VoiceCount() * kBlockFrames;
                device.Render();
            }
        });
        return time / voiceFrames;
    }

private:
    static test::GigBuilder Instrument(int mode, Fade fade) {
        // The release of one second fits into the round of about 1.5 seconds.
        return RenderInstrument(WaveFor(mode, fade), mode & kLowpass, 1);
    }

    gig::Engine& engine() { return channels.front().engine(); }

    void Strike() {
        // Clears what the last round left behind: voices that still sound, and a volume of 0 after
        // that kind of fade. The render makes the engine take this in before the new notes arrive.
        for (test::RigChannel& channel : channels) {
            channel.Control(gig::midi::kAllSoundOff, 0);
            channel.Control(gig::midi::kVolume, 100);
        }
        device.Render();

        // A channel at a time, as one cycle has events for only so many notes.
        const int keyStep = std::max(kKeys / voices, 1);
        for (test::RigChannel& channel : channels) {
            for (int key = 0; key < kKeys; key += keyStep) channel.NoteOn(kLowestKey + key);
            device.Render();
        }
    }

    // The controls take effect within the timed blocks. A sample that falls silent needs nothing
    // here, as its wave brings the fade about.
    void StartFade() {
        for (test::RigChannel& channel : channels) {
            if (fade == Fade::kRelease) channel.Control(gig::midi::kAllNotesOff, 0);
            if (fade == Fade::kVolumeToZero) channel.Control(gig::midi::kVolume, 0);
        }
    }

    test::FakeAudioDevice& device;
    std::deque<test::RigChannel> channels;
    const int voices;
    const Fade fade;
};

/// The same samples at the same pitches through the plain loop, with nothing around it.
template <int kMode>
class Yardstick {
public:
    Yardstick() {
        // Each voice reads its own copy, so the voices do not share cached sample data. They keep
        // pointers into these strings, which must therefore stay in place and unchanged.
        samples.fill(WaveFor(kMode).Pcm());
        for (int i = 0; i < kKeys; ++i) {
            test::PlainVoice& voice = voices[i];
            voice.source = reinterpret_cast<const std::byte*>(samples[i].data());
            // A key is 100 cents and an octave 1200, so without the tuning a key 12 above the root
            // would give 2, twice the speed.
            voice.pitch = std::exp2((100 * (kLowestKey + i - kRootKey) + kTuningCents) / 1200.0f);
            voice.gainLeft = voice.gainRight = 1e-5f;
            voice.leftFilter.Tune({kCutoff, kResonance});
            voice.rightFilter.Tune({kCutoff, kResonance});
            voice.loop = {
                .Start = kLoop.start, .End = kLoop.start + kLoop.length, .Size = kLoop.length};
        }
    }

    double Measure() {
        const double time = ThreadNanoseconds([&] {
            for (int block = 0; block < kBlocksPerRound; ++block) RenderBlock();
        });
        // No voice ends here, so the divisor is fixed: 256 blocks of 64 voices and 256 frames,
        // 4,194,304 voice frames.
        return time / (kBlocksPerRound * kKeys * kBlockFrames);
    }

private:
    void RenderBlock() {
        std::array<float, kBlockFrames> left{}, right{};
        for (test::PlainVoice& voice : voices) {
            test::RenderPlainly<kMode>(voice, left.data(), right.data(), kBlockFrames);
        }
        // Nothing reads the buffers, so without these two calls the compiler could drop the
        // rendering that is to be timed.
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }

    std::array<std::string, kKeys> samples;
    std::array<test::PlainVoice, kKeys> voices;
};

template <int kMode>
void AgainstYardstick(benchmark::State& state) {
    const QuietConsole quiet;
    test::RigSampler rig;
    Ensemble ensemble(rig, kMode, kKeys);
    Yardstick<kMode> yardstick;
    CompareSideBySide(state, {"engine", [&] { return ensemble.Measure(state); }},
                      {"baseline", [&] { return yardstick.Measure(); }});
}

// The baseline is always 64 held voices in the same mode, on a device of its own. As costs are per
// voice and frame, a ratio of 1 means that neither the number of voices nor the fade makes a voice
// dearer.
void Against64Voices(benchmark::State& state, int mode, Fade fade) {
    const QuietConsole quiet;
    test::RigSampler rig;
    Ensemble ensemble(rig, mode, static_cast<int>(state.range(0)), fade);
    Ensemble held(rig, mode, kKeys);
    CompareSideBySide(state, {"engine", [&] { return ensemble.Measure(state); }},
                      {"baseline", [&] { return held.Measure(state); }});
}

BENCHMARK(AgainstYardstick<kMono16>)->Name("AgainstYardstick/Mono16");
BENCHMARK(AgainstYardstick<kMono16 | kLowpass>)->Name("AgainstYardstick/Mono16Lowpass");
BENCHMARK(AgainstYardstick<kStereo24>)->Name("AgainstYardstick/Stereo24");
BENCHMARK(AgainstYardstick<kStereo24 | kLowpass>)->Name("AgainstYardstick/Stereo24Lowpass");

BENCHMARK_CAPTURE(Against64Voices, Held, kMono16, Fade::kNone)->Arg(16)->Arg(256)->Arg(1024);
BENCHMARK_CAPTURE(Against64Voices, HeldLowpass, kMono16 | kLowpass, Fade::kNone)
    ->Arg(16)
    ->Arg(1024);
// The fades run with as many voices as the baseline, so that the fade is the one difference.
BENCHMARK_CAPTURE(Against64Voices, Released, kMono16, Fade::kRelease)->Arg(kKeys);
BENCHMARK_CAPTURE(Against64Voices, ReleasedLowpass, kMono16 | kLowpass, Fade::kRelease)->Arg(kKeys);
BENCHMARK_CAPTURE(Against64Voices, VolumeToZero, kMono16, Fade::kVolumeToZero)->Arg(kKeys);
BENCHMARK_CAPTURE(Against64Voices, LowpassRingsOut, kMono16 | kLowpass, Fade::kSampleFallsSilent)
    ->Arg(kKeys);

}  // namespace
}  // namespace Varnox::bench
