/*
 * Renders audio cycles while other threads add channels and change engines and effect chains.
 * Engines and chains are each kept in two copies: a writer, holding writerMutex, edits the idle
 * copy, switches, and repeats the edit on the copy that the audio thread has left. Channels only
 * grow, so an atomic count is enough for them. A cycle clears the channels, lets the engines write
 * into channels and chains, and last adds the chains' output to the channels.
 */
#include "drivers/audio/AudioOutputDevice.h"

#include <algorithm>

#include "common/global_private.h"
#include "effects/EffectChain.h"
#include "engines/Engine.h"

namespace Varnox {

void AudioOutputDevice::ParameterActive::OnSetValue(bool active) {
    if (auto* device = AttachedDevice<AudioOutputDevice>())
        active ? device->Play() : device->Stop();
}

int AudioOutputDevice::ParameterSampleRate::CurrentValue() const {
    const auto* device = AttachedDevice<AudioOutputDevice>();
    return device ? static_cast<int>(device->SampleRate()) : value;
}

void AudioOutputDevice::ParameterChannels::OnSetValue(int channels) {
    // Checked here because SetValue(int) skips the limits: 0 and 257 both throw, and the old
    // number stays stored.
    ParameterLimits<int>{1, kMaxChannels}.CheckRange(channels);
    if (auto* device = AttachedDevice<AudioOutputDevice>()) device->AcquireChannels(channels);
}

AudioOutputDevice::AudioOutputDevice(DriverParameters parameters) : Device(std::move(parameters)) {
    // Points newestChains at an empty list, since the chain getters dereference it without a null
    // test.
    PublishChains({});
}

AudioOutputDevice::~AudioOutputDevice() = default;

void AudioOutputDevice::Connect(Engine* engine) {
    const std::lock_guard lock(writerMutex);
    if (Engines.GetConfigForUpdate().insert(engine).second) Engines.SwitchConfig().insert(engine);
}

void AudioOutputDevice::Disconnect(Engine* engine) {
    const std::lock_guard lock(writerMutex);
    // The switch waits for a cycle that is still reading the old copy; only then is the engine
    // erased from that one too.
    if (Engines.GetConfigForUpdate().erase(engine)) Engines.SwitchConfig().erase(engine);
}

void AudioOutputDevice::AcquireChannels(unsigned count) {
    if (count > kMaxChannels) throw AudioOutputException("Invalid device parameter value: too big");

    const std::lock_guard lock(writerMutex);
    // Going from 2 to 4 channels creates 2 and then 3. If creating 3 throws, channel 2 stays and
    // the count is 3.
    for (unsigned next = ChannelCount(); next < count; ++next) {
        Channels[next] = CreateChannel(next);
        // Publish the count last: the audio thread must not see it before the channel.
        channelCount.store(next + 1, std::memory_order_release);
    }
}

EffectChain* AudioOutputDevice::AddMasterEffectChain() {
    const std::lock_guard lock(writerMutex);
    ChainList chains = vEffectChains.GetConfigForUpdate();
    chains.push_back(std::make_shared<EffectChain>(this));
    PublishChains(chains);
    return chains.back().get();
}

void AudioOutputDevice::RemoveMasterEffectChain(unsigned index) {
    const std::lock_guard lock(writerMutex);
    ChainList chains = vEffectChains.GetConfigForUpdate();
    if (index >= chains.size()) {
        throw Exception("Could not remove master effect chain " + ToString(index) +
                        ", index out of bounds");
    }
    // The chain lives on in the copy being read until PublishChains() overwrites that after the
    // switch.
    chains.erase(chains.begin() + index);
    PublishChains(chains);
}

void AudioOutputDevice::PublishChains(const ChainList& chains) {
    ChainList& edited = vEffectChains.GetConfigForUpdate();
    edited = chains;
    // Before the switch, which then also waits for engines that have looked into the old copy.
    newestChains = &edited;
    // Brings the copy just left into line, or the next edit would start from an outdated list.
    vEffectChains.SwitchConfig() = chains;
}

EffectChain* AudioOutputDevice::MasterEffectChain(unsigned index) const {
    const ChainList& chains = *newestChains;
    return index < chains.size() ? chains[index].get() : nullptr;
}

unsigned AudioOutputDevice::MasterEffectChainCount() const {
    return static_cast<unsigned>(newestChains.load()->size());
}

int AudioOutputDevice::RenderAudio(unsigned samples) {
    if (ChannelCount() == 0) return 0;
    RenderSilence(samples);

    // Held while the engines render, because their FX sends write into the chains.
    const SynchronizedConfig<ChainList>::ReadGuard chains(effectChainsReader);
    for (const auto& chain : *chains) chain->ClearAllChannels();
    const int result = RenderEngines(samples);
    for (const auto& chain : *chains) MixInChain(*chain, samples);
    return result;
}

int AudioOutputDevice::RenderSilence(unsigned samples) {
    const unsigned count = ChannelCount();
    for (unsigned i = 0; i < count; ++i) Channels[i]->Clear(samples);
    return 0;
}

int AudioOutputDevice::RenderEngines(unsigned samples) {
    int result = 0;
    const SynchronizedConfig<EngineSet>::ReadGuard engines(EnginesReader);
    // A failing engine does not stop the others: results of 0, -1 and 0 give -1.
    for (Engine* engine : *engines) {
        if (const int status = engine->RenderAudio(samples)) result = status;
    }
    return result;
}

void AudioOutputDevice::MixInChain(EffectChain& chain, unsigned samples) {
    if (chain.EffectCount() == 0) return;
    chain.RenderAudio(samples);

    // Only the last effect's output is mixed in. Four outputs on a stereo device give a count of
    // 2, and the other two are dropped.
    const Effect& last = *chain.GetEffect(chain.EffectCount() - 1);
    const unsigned count = std::min(last.OutputChannelCount(), ChannelCount());
    for (unsigned i = 0; i < count; ++i) last.OutputChannel(i)->MixTo(Channels[i].get(), samples);
}

}  // namespace Varnox
