#include "Signals.h"

#include <atomic>
#include <csignal>

namespace host {
namespace {

std::atomic<bool> stopRequested = false;

}  // namespace

void CatchSignals() {
    // Without SA_RESTART, so that the signal also ends a write to a player that has stalled.
    struct sigaction action {};
    action.sa_handler = [](int) { stopRequested = true; };
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() {
    return stopRequested;
}

}  // namespace host
