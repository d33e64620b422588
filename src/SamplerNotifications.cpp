// What the sampler tells its listeners: changes as they happen, and the periodic statistics.

#include <utility>

#include "ControlLock.h"
#include "Sampler.h"
#include "engines/EngineFactory.h"

namespace Varnox {
namespace {

// Takes the counter as a member function pointer, so voices and disk streams share one loop. The
// sum is 0 when there are no engines.
int SumOverEngines(int (Engine::*count)() const) {
    int sum = 0;
    for (const Engine* engine : EngineFactory::EngineInstances()) sum += (engine->*count)();
    return sum;
}

/// Remembers `count`, and says whether it is news.
bool Update(int& last, int count) {
    // The exchange stores the new count and yields the old one: with 3 remembered, a count of 5 is
    // stored and is news, and a second 5 is not.
    return std::exchange(last, count) != count;
}

bool Update(std::map<int, int>& last, int channel, int count) {
    // A channel's first count is inserted and reported as news even if it is 0. Counts of 0, 0 and
    // 4 for a new channel therefore give true, false and true.
    const auto [entry, isFirst] = last.try_emplace(channel, count);
    return isFirst || Update(entry->second, count);
}

}  // namespace

int Sampler::GetVoiceCount() const {
    return SumOverEngines(&Engine::VoiceCount);
}

int Sampler::GetDiskStreamCount() const {
    return SumOverEngines(&Engine::DiskStreamCount);
}

// An empty function turns the check off. This takes no lock, so the caller must hold the control
// lock against a running statistics pass.
void Sampler::SetStatisticsSubscribedCallback(std::function<bool()> anyoneSubscribed) {
    statisticsSubscribed = std::move(anyoneSubscribed);
}

void Sampler::fireStatistics() {
    // Held to the end of the pass, so listeners run under the control lock too. They must not
    // remove channels, as the loop below is still walking the map.
    const ControlLock lock;
    // A skipped pass leaves the remembered counts alone, so the next one compares with the counts
    // last sent.
    if (statisticsSubscribed && !statisticsSubscribed()) return;

    for (const auto& [key, channel] : channels) {
        const EngineChannel* engineChannel = channel->GetEngineChannel();
        const Engine* engine = engineChannel ? engineChannel->GetEngine() : nullptr;
        // A channel without an engine is passed over: it reports nothing, not a count of 0.
        if (!engine) continue;
        const int index = channel->Index();
        fireVoiceCountChanged(index, static_cast<int>(engineChannel->GetVoiceCount()));
        fireStreamCountChanged(index, static_cast<int>(engineChannel->GetDiskStreamCount()));
        fireBufferFillChanged(index, engine->DiskStreamBufferFillPercentage());
    }
    fireTotalStreamCountChanged(GetDiskStreamCount());
    fireTotalVoiceCountChanged(GetVoiceCount());
}

void Sampler::fireVoiceCountChanged(int channel, int count) {
    // The count is stored before the listeners are called, so a listener that fires the same count
    // again ends here.
    if (!Update(lastVoiceCounts, channel, count)) return;
    Notify(&VoiceCountListener::VoiceCountChanged, channel, count);
}

void Sampler::fireStreamCountChanged(int channel, int count) {
    if (!Update(lastStreamCounts, channel, count)) return;
    Notify(&StreamCountListener::StreamCountChanged, channel, count);
}

void Sampler::fireTotalVoiceCountChanged(int count) {
    if (!Update(lastTotalVoiceCount, count)) return;
    Notify(&TotalVoiceCountListener::TotalVoiceCountChanged, count);
}

void Sampler::fireTotalStreamCountChanged(int count) {
    if (!Update(lastTotalStreamCount, count)) return;
    Notify(&TotalStreamCountListener::TotalStreamCountChanged, count);
}

// No last value is kept for the fill, so it goes out on each call, even if unchanged.
void Sampler::fireBufferFillChanged(int channel, const String& fill) {
    Notify(&BufferFillListener::BufferFillChanged, channel, fill);
}

void Sampler::fireChannelCountChanged(int count) {
    Notify(&ChannelCountListener::ChannelCountChanged, count);
}

void Sampler::fireChannelAdded(SamplerChannel* channel) {
    Notify(&ChannelCountListener::ChannelAdded, channel);
}

// Listeners get the bare pointer, so call this while the channel still exists.
void Sampler::fireChannelToBeRemoved(SamplerChannel* channel) {
    Notify(&ChannelCountListener::ChannelToBeRemoved, channel);
}

void Sampler::fireAudioDeviceCountChanged(int count) {
    Notify(&AudioDeviceCountListener::AudioDeviceCountChanged, count);
}

void Sampler::fireMidiDeviceCountChanged(int count) {
    Notify(&MidiDeviceCountListener::MidiDeviceCountChanged, count);
}

void Sampler::fireMidiDeviceToBeDestroyed(MidiInputDevice* device) {
    Notify(&MidiDeviceCountListener::MidiDeviceToBeDestroyed, device);
}

void Sampler::fireMidiDeviceCreated(MidiInputDevice* device) {
    Notify(&MidiDeviceCountListener::MidiDeviceCreated, device);
}

void Sampler::fireFxSendCountChanged(int channel, int count) {
    Notify(&FxSendCountListener::FxSendCountChanged, channel, count);
}

void Sampler::EventHandler::EngineChanged(int channelIndex) {
    // SetEngineType() fires this event once the replacement is in place, so the handler attaches
    // to the new engine channel. The index must belong to a channel that the sampler holds.
    EngineChannel* engineChannel = sampler.GetSamplerChannel(channelIndex)->GetEngineChannel();
    if (engineChannel) engineChannel->AddFxSendCountListener(this);
}

void Sampler::EventHandler::FxSendCountChanged(int channelIndex, int newCount) {
    sampler.fireFxSendCountChanged(channelIndex, newCount);
}

}  // namespace Varnox
