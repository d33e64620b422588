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
    // A closed terminal or a dropped remote login ends the host as Ctrl-C does.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file size limit a write fails as on a full disk, and a take keeps what it has.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool StopRequested() {
    return stopRequested;
}

}  // namespace host
