/*
 * Holds what the simulated frameworks share: a count of living objects, the failures that tests
 * have planned, and a way to run callbacks on a thread of their own. Reset() restores the devices,
 * the clock and the plan, but leaves the count alone.
 */
#include <Simulator/Control.h>
#include <Simulator/Internals.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace simulator {
namespace {

// Relaxed order is enough, as the number guards no other data.
constinit std::atomic<int> liveObjects = 0;

struct Plan {
    std::mutex mutex;
    std::vector<Failure> failures;
};

}  // namespace

Counted::Counted() {
    liveObjects.fetch_add(1, std::memory_order_relaxed);
}

Counted::~Counted() {
    liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

int LiveObjects() {
    return liveObjects.load(std::memory_order_relaxed);
}

void FailOnce(Failure failure) {
    auto& [mutex, failures] = The<Plan>();
    const std::lock_guard lock(mutex);
    failures.push_back(std::move(failure));
}

OSStatus PlannedFailure(std::string_view call, uint32_t property) {
    Plan& plan = The<Plan>();
    const std::lock_guard lock(plan.mutex);
    const auto failure = std::ranges::find_if(plan.failures, [&](const Failure& planned) {
        return planned.call == call && (planned.property == 0 || planned.property == property);
    });
    // With `after` at 2, two matching calls succeed and the third fails and uses up the plan. A
    // second plan for the same call starts counting only then.
    if (failure == plan.failures.end() || failure->after-- > 0) return noErr;

    const OSStatus status = failure->status;
    plan.failures.erase(failure);
    return status;
}

void Reset() {
    SetAudioDevices({AudioDevice{}}, AudioDevice{}.id);
    ReleaseClock();
    auto& [mutex, failures] = The<Plan>();
    const std::lock_guard lock(mutex);
    failures.clear();
}

void RunOnOwnThread(const std::function<void()>& deliver) {
    // Joining here lets `deliver` capture the caller's locals by reference.
    std::thread(deliver).join();
}

}  // namespace simulator
