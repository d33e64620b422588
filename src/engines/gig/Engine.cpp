// The engine's life: one for each device, its pauses, its limits and what it reports.

#include "engines/gig/Engine.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "common/Console.h"
#include "common/Exception.h"
#include "common/Immortal.h"
#include "common/global_private.h"
#include "drivers/audio/AudioOutputDevice.h"
#include "drivers/audio/AudioOutputException.h"
#include "drivers/midi/MidiInputPort.h"
#include "engines/EngineFactory.h"
#include "engines/gig/DiskThread.h"
#include "engines/gig/EngineChannel.h"
#include "engines/gig/InstrumentResourceManager.h"
#include "engines/gig/SubFragment.h"

namespace Varnox::gig {
namespace {

constexpr std::string_view kRevision = "$Revision: 1.99 $";

constexpr double kFadeOutSeconds = 0.0025;

/// A fade-out takes three envelope steps at every sample rate, one in each sub-fragment however
/// short. It starts in the sub-fragment that reaches its latest start, so three are still to come
/// from there when that start lies more than two sub-fragments before the end of the fragment.
constexpr int kShortestFadeOut = 2 * kSubFragmentFrames + 1;

// What one fragment can read of a stream in one piece: stereo frames at the highest pitch, and
// those that the interpolation looks ahead.
constexpr unsigned kStreamWordsPerSample = 2 * kMaxPitchRatio;
constexpr unsigned kStreamLookAheadWords = 6;

std::map<AudioOutputDevice*, Engine*>& engines() {
    static Immortal<std::map<AudioOutputDevice*, Engine*>> byDevice;
    return *byDevice;
}

}  // namespace

Engine::Engine()
    : voice_pool(std::make_unique<Pool<Voice>>(GLOBAL_MAX_VOICES)),
      max_voices(voice_pool->poolSize()),
      max_disk_streams(GLOBAL_MAX_STREAMS) {
    suspended_regions.reserve(kMaxSuspendedRegions);
}

Engine::~Engine() {
    Unregister();
    MidiInputPort::RemoveSysexListener(this);
    InstallDiskThread(nullptr);
}

InstrumentResourceManager& Engine::instruments() {
    static Immortal<InstrumentResourceManager> manager;
    return *manager;
}

std::set<Engine*> Engine::ConnectedEngines() {
    std::set<Engine*> connected;
    for (const auto& [device, engine] : engines()) connected.insert(engine);
    return connected;
}

Engine* Engine::AcquireEngine(EngineChannel* channel, AudioOutputDevice* device) {
    if (!engines().contains(device)) {
        std::unique_ptr<Engine> created(static_cast<Engine*>(EngineFactory::Create(kName)));
        created->Connect(device);
        engines()[device] = created.release();
    }
    Engine* engine = engines()[device];
    engine->DisableAndLock();
    channel->engine_index = engine->channels.size();
    engine->channels.push_back(channel);
    return engine;
}

void Engine::FreeEngine(EngineChannel* channel, AudioOutputDevice* device) {
    Engine* engine = engines().at(device);
    std::erase(engine->channels, channel);
    for (std::size_t i = 0; i < engine->channels.size(); ++i) engine->channels[i]->engine_index = i;
    engine->Enable();

    if (!engine->channels.empty()) return;
    device->Disconnect(engine);
    engines().erase(device);
    EngineFactory::Destroy(engine);
}

void Engine::Connect(AudioOutputDevice* device) {
    try {
        device->AcquireChannels(EngineChannel::kSides);
    } catch (const AudioOutputException& e) {
        throw Exception("Audio output device unable to provide 2 audio channels, cause: " +
                        e.Message());
    }
    audio_device = device;
    max_samples_per_cycle = device->MaxSamplesPerCycle();
    sample_rate = device->SampleRate();
    event_generator.emplace(sample_rate);
    SetUpFadeOut();
    ReplaceDiskThread(MaxDiskStreams());
}

/// Also where the device's fragments are shorter: a fade-out goes on into the next fragment
/// where the one it starts in has no room for it.
void Engine::SetUpFadeOut() {
    min_fade_out_samples =
        std::max(static_cast<int>(sample_rate * kFadeOutSeconds) - 1, kShortestFadeOut);
}

/// The old thread stays in place unless the new one is up and running.
void Engine::ReplaceDiskThread(int streams) {
    const unsigned wrapWords =
        max_samples_per_cycle * kStreamWordsPerSample + kStreamLookAheadWords;
    std::unique_ptr<DiskThread> thread;
    try {
        thread = std::make_unique<DiskThread>(streams, wrapWords, &instruments(), MaxVoices());
    } catch (const std::exception&) {
        throw Exception("Could not allocate disk streams");
    }
    if (thread->StartThread() != 0) throw Exception("Could not start thread");

    const Pause pause(this);
    ResetInternal();
    InstallDiskThread(std::move(thread));
    Print("Starting disk thread...OK\n");
    BindVoices();
}

void Engine::InstallDiskThread(std::unique_ptr<DiskThread> thread) {
    {
        const std::lock_guard guard(disk_thread_mutex);
        disk_thread.swap(thread);
    }
    if (!thread) return;
    Print("Stopping disk thread...");
    thread.reset();
    Print("OK\n");
}

void Engine::BindVoices() {
    for (Voice& voice : voice_pool->allElements()) voice.SetEngine(this);
}

void Engine::DisableAndLock() {
    pause_mutex.lock();
    if (pause_depth++ == 0) disabled.PushAndUnlock(true);
}

void Engine::Disable() {
    const std::lock_guard guard(pause_mutex);
    disabled.PushAndUnlock(true);
}

void Engine::Enable() {
    // Once the guard has the mutex, any pause still counted is this thread's own.
    const std::lock_guard guard(pause_mutex);
    if (pause_depth > 0) {
        pause_mutex.unlock();
        if (--pause_depth > 0) return;
    }
    disabled.PushAndUnlock(false);
}

void Engine::Reset() {
    const Pause pause(this);
    ResetInternal();
    ResetScaleTuning();
}

void Engine::ResetInternal() {
    EndAllVoices();
    voice_count_max = 0;
    if (disk_thread) disk_thread->Reset();
    DiscardSysex();
}

void Engine::SetMaxVoices(int count) {
    if (count < 1) throw Exception("Maximum voices for an engine cannot be set lower than 1");

    const LockGuard noLoads = instruments().ScopedLock();
    try {
        auto pool = std::make_unique<Pool<Voice>>(count);
        const Pause pause(this);
        EndAllVoices();
        if (disk_thread) disk_thread->ReserveForVoices(count);
        for (EngineChannel* channel : channels) channel->ReserveInUseList(count);

        // Nothing fails from here on.
        for (EngineChannel* channel : channels) {
            for (midi_key_info_t& key : channel->keys) key.voices.emplace(pool.get());
        }
        voice_pool.swap(pool);
        max_voices = count;
        if (audio_device) BindVoices();
    } catch (const std::exception&) {
        throw Exception("FATAL: Could not resize voice pool!");
    }
}

void Engine::SetMaxDiskStreams(int count) {
    if (count < 0) throw Exception("Maximum disk streams for an engine cannot be set lower than 0");

    const LockGuard noLoads = instruments().ScopedLock();
    if (audio_device) ReplaceDiskThread(count);
    max_disk_streams = count;
}

int Engine::DiskStreamCount() const {
    const std::lock_guard guard(disk_thread_mutex);
    return disk_thread ? disk_thread->GetActiveStreamCount() : 0;
}

int Engine::DiskStreamCountMax() const {
    const std::lock_guard guard(disk_thread_mutex);
    return disk_thread ? disk_thread->GetActiveStreamCountMax() : 0;
}

String Engine::DiskStreamBufferFillBytes() const {
    const std::lock_guard guard(disk_thread_mutex);
    return disk_thread ? disk_thread->GetBufferFillBytes() : "";
}

String Engine::DiskStreamBufferFillPercentage() const {
    const std::lock_guard guard(disk_thread_mutex);
    return disk_thread ? disk_thread->GetBufferFillPercentage() : "";
}

void Engine::CatchUpWithDisk() {
    const std::lock_guard guard(disk_thread_mutex);
    while (disk_thread && disk_thread->RunPass()) {
    }
}

std::unique_lock<std::mutex> Engine::HoldDiskThread() {
    const std::lock_guard guard(disk_thread_mutex);
    return disk_thread ? disk_thread->HoldPasses() : std::unique_lock<std::mutex>();
}

String Engine::Description() const {
    return "Gigasampler Format Engine";
}

String Engine::Version() const {
    const std::size_t first = kRevision.find(' ') + 1;
    return String(kRevision.substr(first, kRevision.rfind(' ') - first));
}

InstrumentManager* Engine::GetInstrumentManager() {
    return &instruments();
}

}  // namespace Varnox::gig
