#pragma once

#include <CoreFoundation/CFObject.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

/// Private to the stand-ins: what a CFRunLoopRef points to. Only its own thread runs it; the other
/// calls are for any thread.
struct CFRunLoop : CFObject {
    using Clock = std::chrono::steady_clock;

    class Source {
    public:
        virtual ~Source() = default;
        /// Does one piece of work, if one is due, and returns when to ask again. It is called with
        /// no lock held.
        virtual Clock::time_point Serve() = 0;
    };

    void Add(std::shared_ptr<Source> source);
    void Remove(const std::shared_ptr<Source>& source);
    /// Has the sources asked again now.
    void Wake();

    void RunUntil(Clock::time_point deadline);

private:
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool woken = false;
    std::vector<std::shared_ptr<Source>> sources;
};
