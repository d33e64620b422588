#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "common/Listeners.h"
#include "common/Mutex.h"
#include "common/Thread.h"
#include "engines/InstrumentManager.h"

namespace Varnox {

/// The background loader: runs loads and mode changes one at a time, in order of arrival. Its
/// thread starts with the first command and never takes the control lock. Any thread may call.
///
/// Lock order: `loaderMutex`, `queueMutex`, the channel factory's `LockedChannelsMutex`. Commands
/// run outside all three.
class InstrumentManagerThread : private Thread {
public:
    /// The loader of the process. It is shut down when the process exits or the library is
    /// unloaded, but never destroyed: other threads may still be giving it commands then.
    static InstrumentManagerThread& Instance();

    InstrumentManagerThread();
    ~InstrumentManagerThread() override;

    void StartNewLoad(const String& file, unsigned index, EngineChannel* channel);
    void StartSettingMode(InstrumentManager* manager, const InstrumentManager::instrument_id_t& id,
                          InstrumentManager::mode_t mode);

    /// Not counting the one that runs.
    size_t QueuedCommands();
    /// Drops the queued loads of one channel. A running load goes on.
    void DropLoads(const EngineChannel* channel);
    /// Drops all queued commands and waits for the running one.
    void CancelAll();

    /// Each sampler registers this, so that a channel's removal does not wait for one queued load
    /// after the other.
    ChannelCountListener* GetEventHandler() { return &eventHandler; }

private:
    struct command_t {
        enum class Type { Load, SetMode } type = Type::Load;
        EngineChannel* channel = nullptr;  ///< For a load. It knows what to load.
        InstrumentManager* manager = nullptr;
        InstrumentManager::instrument_id_t instrument{};
        InstrumentManager::mode_t mode = InstrumentManager::ON_DEMAND;
    };

    class EventHandler : public ChannelCountAdapter {
    public:
        explicit EventHandler(InstrumentManagerThread& loader) : loader(loader) {}
        void ChannelToBeRemoved(SamplerChannel* samplerChannel) override;

    private:
        InstrumentManagerThread& loader;
    };

    int Main() override;
    void Enqueue(command_t command);
    std::optional<command_t> BeginNextCommand();
    static void Run(const command_t& command);
    void EndCommand(const command_t& command);
    void ShutDown();

    Mutex
        loaderMutex;  ///< Held while a command is given, from preparing it to starting the thread.

    std::mutex queueMutex;  ///< Guards the members below it.
    std::condition_variable changed;
    std::deque<command_t> queue;
    bool commandRuns = false;
    bool shutDown = false;

    EventHandler eventHandler{*this};
};

}  // namespace Varnox
