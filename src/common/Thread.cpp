/*
 * Runs a worker object's Main on its own joinable platform thread and manages how runs start, stop
 * and repeat. A start clears the stop flag, creates the thread and, in StartThread, waits until
 * the launcher reports it running; a stop sets that flag and joins. The lock of `running` guards
 * the launch state and the handle, and StartThread takes it a second time through
 * SignalStartThread, so it has to be recursive. A handle outlives its run until a stop, or the
 * next start, takes and joins it.
 */
#include "common/Thread.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <utility>

#include "common/Console.h"
#include "common/Exception.h"

namespace Varnox {
namespace {

constexpr size_t kStackBytes = size_t{512} * 1024;

void __pthread_destructor(void* object) {
    static_cast<Thread*>(object)->Destructor();
}

void* __pthread_launcher(void* object) {
    auto* thread = static_cast<Thread*>(object);
    thread->SetSchedulingPriority();
    thread->LockMemory();
    thread->EnableDestructor();
    try {
        thread->Main();
    } catch (const Exception& error) {
        error.PrintMessage();
    } catch (...) {
        PrintError("Thread ended by an unexpected exception.\n");
    }
    // Reached after an exception too; otherwise `launched` would stay true and the object could
    // not be started again.
    __pthread_destructor(object);
    return nullptr;
}

int ReportCreationFailure(int error, const char* reason) {
    PrintError("Thread creation failed: %s\n", reason);
    return error;
}

const char* WhyNotCreated(int error) {
    switch (error) {
        case EPERM:
            return "You're lacking permisssions to set required scheduling policy and parameters.";
        case EAGAIN: return "System doesn't allow to create another thread.";
        default: return "Unknown cause.";
    }
}

// The first step that fails ends the launch, and its platform error code travels back to the
// caller of StartThread; 0 means the thread exists.
int Launch(Thread* thread, pthread_attr_t* attributes, pthread_t* handle) {
    // The creator may be a real-time thread, whose priority a worker must not inherit.
    if (const int error = pthread_attr_setinheritsched(attributes, PTHREAD_EXPLICIT_SCHED))
        return ReportCreationFailure(error, "Could not inherit thread properties.");
    if (const int error = pthread_attr_setdetachstate(attributes, PTHREAD_CREATE_JOINABLE))
        return ReportCreationFailure(error, "Could not request a joinable thread.");
    if (const int error = pthread_attr_setscope(attributes, PTHREAD_SCOPE_SYSTEM))
        return ReportCreationFailure(error,
                                     "Could not request system scope for thread scheduling.");
    if (const int error = pthread_attr_setstacksize(attributes, kStackBytes))
        return ReportCreationFailure(error, "Could not set minimum stack size.");
    if (const int error = pthread_create(handle, attributes, __pthread_launcher, thread))
        return ReportCreationFailure(error, WhyNotCreated(error));
    return 0;
}

}  // namespace

Thread::Thread(bool /*lockMemory*/, bool /*realTime*/, int /*priorityMax*/, int /*priorityDelta*/) {
}

Thread::~Thread() {
    // Subclass overrides are gone by now, so only the base version can run. After a subclass has
    // already stopped the thread, the handle is empty and no second join happens.
    Thread::StopThread();
}

int Thread::StartThread() {
    // Held from before the creation until the wait, so that the thread's report cannot be missed.
    const LockGuard guard(running);
    const int error = SignalStartThread();
    if (error == 0) running.WaitIf(false);
    return error;
}

int Thread::SignalStartThread() {
    const LockGuard guard(running);
    if (launched) return 0;
    // With `launched` false, an earlier run has at most its last steps left, but it still has to
    // be joined to release its resources.
    if (const auto ended = TakeHandle()) pthread_join(*ended, nullptr);
    // Must come before the creation: a request left from the last stop would end the new Main at
    // once.
    stop.Set(false);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_t created{};
    const int error = Launch(this, &attributes, &created);
    pthread_attr_destroy(&attributes);
    if (error != 0) return error;

    // Still under the lock that Destructor takes first, so even a Main that returns immediately
    // cannot clear `launched` before it is set here.
    handle = created;
    launched = true;
    return 0;
}

int Thread::StopThread() {
    SignalStopThread();
    if (const auto run = TakeHandle()) pthread_join(*run, nullptr);
    return 0;
}

int Thread::SignalStopThread() {
    stop.Set(true);
    return 0;
}

std::optional<pthread_t> Thread::TakeHandle() {
    const LockGuard guard(running);
    // A thread that stops itself cannot wait for its own end; its owner joins it later.
    if (launched && handle && pthread_equal(*handle, pthread_self())) return std::nullopt;
    // Emptying the member as it is read gives the handle to one caller only; joining a thread
    // twice is undefined.
    return std::exchange(handle, std::nullopt);
}

void Thread::EnableDestructor() {
    running.Set(true);
}

int Thread::Destructor() {
    running.Lock();
    launched = false;
    running.Set(false);
    return 0;
}

bool Thread::Sleep(long microseconds) {
    constexpr long kPerSecond = 1'000'000;
    // A span of 2,500,000 splits into 2 seconds and 500,000,000 nanoseconds. Zero or less skips
    // the wait but still reports a stop.
    if (microseconds > 0)
        stop.WaitAndUnlockIf(false, microseconds / kPerSecond, microseconds % kPerSecond * 1000);
    return !StopRequested();
}

void* Thread::allocAlignedMem(size_t boundary, size_t size) {
    void* memory = nullptr;
    // posix_memalign rejects alignments below the size of a pointer, and for size 0 it may return
    // null, hence both minimums.
    if (posix_memalign(&memory, std::max(boundary, sizeof(void*)), std::max<size_t>(size, 1)) != 0)
        throw std::bad_alloc();
    return memory;
}

void Thread::freeAlignedMem(void* memory) {
    std::free(memory);
}

}  // namespace Varnox
