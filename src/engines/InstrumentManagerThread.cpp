/*
 * Queues loads and mode changes and runs them on one background thread. Callers enqueue a command,
 * which wakes or starts the thread; Main() then takes it off the queue, runs it unlocked and marks
 * its end. While a load runs, its channel is locked in EngineChannelFactory, so a channel
 * destroyed meanwhile is deleted only afterwards. One condition variable serves both the idle
 * thread and CancelAll().
 */
#include "engines/InstrumentManagerThread.h"

#include <cstdlib>

#include "common/Console.h"
#include "common/Immortal.h"
#include "engines/EngineChannelFactory.h"

namespace Varnox {

InstrumentManagerThread& InstrumentManagerThread::Instance() {
    static Immortal<InstrumentManagerThread> loader;
    // A static initializer runs once, so the exit handler is registered a single time, after the
    // loader exists.
    [[maybe_unused]] static const int registered = std::atexit([] { loader->ShutDown(); });
    return *loader;
}

InstrumentManagerThread::InstrumentManagerThread() : Thread(true, false, 0, -4) {}

InstrumentManagerThread::~InstrumentManagerThread() {
    ShutDown();
}

void InstrumentManagerThread::StartNewLoad(const String& file, unsigned index,
                                           EngineChannel* channel) {
    const LockGuard guard(loaderMutex);
    Print("Scheduling '%s' (Index=%d) to be loaded in background (if not loaded yet).\n",
          file.c_str(), static_cast<int>(index));
    // Comes before queueing, since the command carries only the channel and the thread may start
    // on it immediately.
    channel->PrepareLoadInstrument(file.c_str(), index);
    Enqueue({.type = command_t::Type::Load, .channel = channel});
}

void InstrumentManagerThread::StartSettingMode(InstrumentManager* manager,
                                               const InstrumentManager::instrument_id_t& id,
                                               InstrumentManager::mode_t mode) {
    const LockGuard guard(loaderMutex);
    Enqueue({.type = command_t::Type::SetMode, .manager = manager, .instrument = id, .mode = mode});
}

void InstrumentManagerThread::Enqueue(command_t command) {
    {
        const std::lock_guard guard(queueMutex);
        // After shutdown a command is silently discarded and the thread is not started again.
        if (shutDown) return;
        queue.push_back(std::move(command));
    }
    changed.notify_all();
    StartThread();
}

size_t InstrumentManagerThread::QueuedCommands() {
    const std::lock_guard guard(queueMutex);
    return queue.size();
}

void InstrumentManagerThread::DropLoads(const EngineChannel* channel) {
    const std::lock_guard guard(queueMutex);
    // Mode changes have a null channel and so stay queued.
    std::erase_if(queue, [&](const command_t& command) { return command.channel == channel; });
}

void InstrumentManagerThread::EventHandler::ChannelToBeRemoved(SamplerChannel* samplerChannel) {
    const std::lock_guard guard(loader.queueMutex);
    std::erase_if(loader.queue, [&](const command_t& command) {
        return command.channel && command.channel->BelongsTo(samplerChannel);
    });
}

void InstrumentManagerThread::CancelAll() {
    std::unique_lock lock(queueMutex);
    queue.clear();
    // Must not be called from within a command: `commandRuns` would stay true and the wait would
    // never end.
    changed.wait(lock, [&] { return !commandRuns; });
}

void InstrumentManagerThread::ShutDown() {
    {
        // With `loaderMutex`, so that no command is between being queued and starting the thread.
        const LockGuard frontEnds(loaderMutex);
        const std::lock_guard guard(queueMutex);
        shutDown = true;
        queue.clear();
    }
    changed.notify_all();
    StopThread();
}

int InstrumentManagerThread::Main() {
    while (const auto command = BeginNextCommand()) {
        Run(*command);
        EndCommand(*command);
    }
    return 0;
}

std::optional<InstrumentManagerThread::command_t> InstrumentManagerThread::BeginNextCommand() {
    std::unique_lock lock(queueMutex);
    changed.wait(lock, [&] { return shutDown || !queue.empty(); });
    if (shutDown) return std::nullopt;

    command_t command = std::move(queue.front());
    queue.pop_front();
    // Set under the same lock as the pop, so CancelAll() can't find an empty queue and miss the
    // command just taken.
    commandRuns = true;
    // Still under the queue's lock: whoever destroys the channel finds it queued or locked.
    if (command.channel) EngineChannelFactory::SetDeleteEnabled(command.channel, false);
    return command;
}

void InstrumentManagerThread::Run(const command_t& command) {
    // Nothing may escape, or EndCommand() would be skipped, leaving the channel locked and
    // CancelAll() waiting.
    try {
        switch (command.type) {
            case command_t::Type::Load: command.channel->LoadInstrument(); break;
            case command_t::Type::SetMode:
                command.manager->SetMode(command.instrument, command.mode);
                break;
        }
    } catch (const Exception& error) {
        error.PrintMessage();
    } catch (...) {
        PrintError("InstrumentManagerThread: some exception occured, could not finish task\n");
    }
}

void InstrumentManagerThread::EndCommand(const command_t& command) {
    // Unlocks before `commandRuns` is cleared, so a channel destroyed during its load is already
    // deleted when CancelAll() returns. `queueMutex` is not held during that deletion.
    if (command.channel) EngineChannelFactory::SetDeleteEnabled(command.channel, true);
    {
        const std::lock_guard guard(queueMutex);
        commandRuns = false;
    }
    changed.notify_all();
}

}  // namespace Varnox
