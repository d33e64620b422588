#include "engines/EngineChannelFactory.h"

#include <map>
#include <mutex>

#include "common/Immortal.h"
#include "common/Mutex.h"
#include "engines/EngineType.h"
#include "engines/InstrumentManagerThread.h"

namespace Varnox {
namespace {

struct Registry {
    std::mutex liveChannelsMutex;
    std::set<EngineChannel*> liveChannels;

    /// The channels that are being loaded into. One that is destroyed meanwhile is parked in its
    /// entry, and deleted with it.
    Mutex LockedChannelsMutex;
    std::map<const EngineChannel*, std::unique_ptr<EngineChannel>> lockedChannels;
};

Registry& TheRegistry() {
    static Immortal<Registry> registry;
    return *registry;
}

}  // namespace

EngineChannel* EngineChannelFactory::Create(const String& type) {
    auto channel = EngineType::Find(type).createChannel();
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.liveChannelsMutex);
    registry.liveChannels.insert(channel.get());
    return channel.release();
}

void EngineChannelFactory::Destroy(EngineChannel* channel) {
    // Declared before the guard below, so that the deletion happens outside the lock.
    std::unique_ptr<EngineChannel> doomed(channel);

    // From here on a load into this channel is either running, and has locked it, or never will.
    InstrumentManagerThread::Instance().DropLoads(channel);
    channel->RemoveAllFxSendCountListeners();

    Registry& registry = TheRegistry();
    {
        const std::lock_guard guard(registry.liveChannelsMutex);
        registry.liveChannels.erase(channel);
    }

    const LockGuard guard(registry.LockedChannelsMutex);
    const auto locked = registry.lockedChannels.find(channel);
    if (locked == registry.lockedChannels.end()) return;
    channel->SetSamplerChannel(nullptr);
    locked->second = std::move(doomed);
}

void EngineChannelFactory::SetDeleteEnabled(const EngineChannel* channel, bool enabled) {
    std::unique_ptr<EngineChannel> doomed;  // Outlives the guard, as in Destroy().

    Registry& registry = TheRegistry();
    const LockGuard guard(registry.LockedChannelsMutex);
    if (!enabled) {
        registry.lockedChannels.try_emplace(channel);
    } else if (auto entry = registry.lockedChannels.extract(channel)) {
        doomed = std::move(entry.mapped());
    }
}

std::set<EngineChannel*> EngineChannelFactory::EngineChannelInstances() {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.liveChannelsMutex);
    return registry.liveChannels;
}

}  // namespace Varnox
