#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/RunLoop.h>

#include <algorithm>

void CFRunLoop::Add(std::shared_ptr<Source> source) {
    const std::lock_guard lock(mutex);
    sources.push_back(std::move(source));
}

void CFRunLoop::Remove(const std::shared_ptr<Source>& source) {
    const std::lock_guard lock(mutex);
    std::erase(sources, source);
}

void CFRunLoop::Wake() {
    const std::lock_guard lock(mutex);
    woken = true;
    wakeUp.notify_one();
}

void CFRunLoop::RunUntil(Clock::time_point deadline) {
    std::unique_lock lock(mutex);
    while (!sources.empty() && Clock::now() < deadline) {
        woken = false;
        Clock::time_point next = deadline;
        // By index and by copy, because a source may leave while it is being served.
        for (size_t i = 0; i < sources.size(); ++i) {
            const std::shared_ptr<Source> source = sources[i];
            lock.unlock();
            next = std::min(next, source->Serve());
            lock.lock();
        }
        wakeUp.wait_until(lock, next, [this] { return woken; });
    }
}

CFRunLoopRef CFRunLoopGetCurrent() {
    thread_local const std::unique_ptr<CFRunLoop, void (*)(CFTypeRef)> current(new CFRunLoop,
                                                                               CFRelease);
    return current.get();
}

void CFRunLoopRunInMode(CFStringRef, double seconds, bool) {
    using namespace std::chrono;
    const auto span = duration_cast<CFRunLoop::Clock::duration>(duration<double>(seconds));
    CFRunLoopGetCurrent()->RunUntil(CFRunLoop::Clock::now() + span);
}
