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
    // A closed terminal or a dropped remote login ends the host as Ctrl-C does, unless it was
    // started to outlive them.
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file size limit a write fails as on a full disk, and a take keeps what it has.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool StopRequested() {
    return stopRequested;
}

}  // namespace host
