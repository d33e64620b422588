#pragma once

#include <chrono>
#include <thread>

namespace Varnox::test {

/// Polls until another thread has made `condition` true. The limit only turns a hang into a
/// failure, so it is far above what a loaded machine needs.
template <class Predicate>
[[nodiscard]] bool WaitUntil(Predicate condition,
                             std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace Varnox::test
