#pragma once

#include <pthread.h>

#include <cstddef>
#include <optional>

#include "common/Condition.h"

namespace Varnox {

/// The base of every worker thread.
///
/// A thread is never cancelled: `Main` looks at `StopRequested` or `Sleep` and returns. A subclass
/// that blocks on something else overrides `SignalStopThread` to wake it. Every subclass calls
/// `StopThread` first thing in its destructor, while the members that `Main` uses still exist.
class Thread {
public:
    /// The arguments say what the thread would like. The host owns the process, so every thread
    /// runs with the default priority and none locks memory.
    Thread(bool lockMemory, bool realTime, int priorityMax, int priorityDelta);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// Returns 0 once the thread runs, or the platform's error code when it could not be made.
    /// A running thread is left alone; one that has ended runs `Main` anew.
    virtual int StartThread();
    /// Asks the thread to stop and waits until it has ended. Hold no lock that `Main` takes.
    virtual int StopThread();

    /// The same two without the waiting.
    virtual int SignalStartThread();
    virtual int SignalStopThread();

    virtual bool IsRunning() const { return running.GetUnsafe(); }

    // Called on the new thread, in this order.
    virtual int SetSchedulingPriority() { return 0; }
    virtual int LockMemory() { return 0; }
    /// Reports the thread as running.
    virtual void EnableDestructor();
    /// An exception that leaves it is printed and ends only this thread.
    virtual int Main() = 0;
    /// Reports the thread as stopped.
    virtual int Destructor();

    /// Memory that starts at a multiple of `boundary`, a power of two. Throws `std::bad_alloc`.
    static void* allocAlignedMem(size_t boundary, size_t size);
    static void freeAlignedMem(void* memory);

protected:
    bool StopRequested() const { return stop.GetUnsafe(); }

    /// Returns false, without sleeping on, as soon as a stop is requested.
    bool Sleep(long microseconds);

private:
    /// The handle of the last run, for the one caller that is to join it.
    std::optional<pthread_t> TakeHandle();

    Condition stop;
    Condition running;      ///< Its mutex also guards the two members below.
    bool launched = false;  ///< From the creation of the platform thread to the end of its run.
    std::optional<pthread_t> handle;
};

}  // namespace Varnox
