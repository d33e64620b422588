#include "Performance.h"

#include <algorithm>
#include <cmath>

#include "Require.h"
#include "common/Exception.h"
#include "common/global_private.h"
#include "engines/gig/InstrumentResourceManager.h"
#include "support/EngineRig.h"

namespace Varnox::test {
namespace {

namespace midi = gig::midi;

// So few that an input runs quickly, and that voices get stolen and streams run out.
constexpr int kVoices = 6;
constexpr int kStreams = 2;

/// Half the usual rate doubles every pitch, which takes a voice through its cache sooner.
constexpr DeviceSettings kDevice{.fragment = 256, .rate = 22050};
constexpr size_t kFramesToLeaveTheCache = 2560;

constexpr int kFullBend = 8191;
constexpr int kLastSoundController = 95;

class Performance {
public:
    explicit Performance(std::string path) : path(std::move(path)) {}

    void Play() {
        if (!Load(0)) return;
        HoldIntoTheStreams();
        RunUpTheKeyboard();
        PlayLegato();
        // The voices ring on without their instrument, whether or not there is a second one.
        if (Load(1)) RunUpTheKeyboard();
        Listen(kDevice.fragment);

        rig.channel.Reset();
        Listen(1);
        Require(rig.engine().VoiceCount() == 0, "a reset ends every voice");
        Require(rig.engine().DiskStreamCount() == 0, "a reset ends every stream");
    }

private:
    bool Load(unsigned index) {
        try {
            rig.Load(path, index);
            return true;
        } catch (const Exception&) {
            return false;
        }
    }

    void Listen(size_t frames) {
        const Recording out = rig.Render(frames);
        const auto isFinite = [](float sample) { return std::isfinite(sample); };
        Require(std::ranges::all_of(out.left, isFinite) && std::ranges::all_of(out.right, isFinite),
                "the output is finite");
    }

    /// Moves every controller that a file can name, the pedals among them.
    void MoveControllers(int value, int frame) {
        for (int controller = 1; controller <= kLastSoundController; ++controller) {
            if (controller != midi::kVolume) rig.Control(controller, value, frame);
        }
        rig.Control(midi::kAftertouch, value, frame);
    }

    void HoldIntoTheStreams() {
        rig.Bend(kFullBend);
        rig.NoteOn(96, 127, 3);
        rig.NoteOn(60, 40, 77);
        Listen(kFramesToLeaveTheCache);
        rig.Bend(0);
        rig.NoteOff(96, 50);
        Listen(kDevice.fragment);
    }

    /// In cycles of many lengths, most of them no multiple of a sub-fragment.
    void RunUpTheKeyboard() {
        constexpr int kKeys[] = {0, 21, 36, 48, 59, 60, 61, 72, 84, 99, 108, 127};
        constexpr int kVelocities[] = {1, 127, 64, 30, 100};
        constexpr int kControllerValues[] = {127, 0, 70, 20};
        constexpr int kNotesPerControllerMove = std::size(kKeys) / std::size(kControllerValues);

        for (int i = 0; i < std::ssize(kKeys); ++i) {
            const int frames = 7 + 11 * i;
            rig.NoteOn(kKeys[i], kVelocities[i % std::size(kVelocities)], i % 5);
            if (i % kNotesPerControllerMove == 0) {
                MoveControllers(kControllerValues[i / kNotesPerControllerMove], frames - 2);
            }
            if (i > 0) rig.NoteOff(kKeys[i - 1], frames - 1);
            Listen(frames);
        }
    }

    void PlayLegato() {
        rig.Control(midi::kMonoModeOn, 0);
        rig.Control(midi::kPortamento, kMaxMidiValue);
        rig.Bend(-kFullBend);
        for (const int key : {40, 90}) {
            rig.NoteOn(key, 90, 1);
            Listen(kDevice.fragment / 2);
        }
        rig.NoteOff(90);
        Listen(kDevice.fragment / 2);
        rig.Control(midi::kPolyModeOn, 0);
    }

    const std::string path;
    EngineRig rig{kDevice};
};

}  // namespace
}  // namespace Varnox::test

void PlayFile(const std::string& path) {
    using namespace Varnox;
    GLOBAL_MAX_VOICES = test::kVoices;
    GLOBAL_MAX_STREAMS = test::kStreams;
    test::Performance(path).Play();
    Require(Varnox::gig::Engine::instruments().Instruments().empty(), "no instrument stays loaded");
}
