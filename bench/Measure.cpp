/*
 * Times pieces of work and compares two of them round by round. Both public timers go through one
 * helper and differ just in the clock they read, and the comparison collects what its contenders
 * return and publishes medians, which a few disturbed rounds hardly move. Silencing the console is
 * separate and works on the descriptor beneath stdout.
 */
#include "Measure.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace Varnox::bench {
namespace {

double Now(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

double Nanoseconds(clockid_t clock, const std::function<void()>& work) {
    const double start = Now(clock);
    work();
    return Now(clock) - start;
}

// With an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::ranges::sort(values);
    return values[values.size() / 2];
}

}  // namespace

double ThreadNanoseconds(const std::function<void()>& work) {
    return Nanoseconds(CLOCK_THREAD_CPUTIME_ID, work);
}

double WallNanoseconds(const std::function<void()>& work) {
    return Nanoseconds(CLOCK_MONOTONIC, work);
}

void CompareSideBySide(benchmark::State& state, const Contender& subject,
                       const Contender& reference) {
    std::vector<double> subjectCosts, referenceCosts, ratios;
    while (state.KeepRunning()) {
        subjectCosts.push_back(subject.measure());
        referenceCosts.push_back(reference.measure());
        ratios.push_back(subjectCosts.back() / referenceCosts.back());
    }
    state.counters[subject.name] = Median(subjectCosts);
    state.counters[reference.name] = Median(referenceCosts);
    // Not the quotient of the two medians: rounds of 10/10, 20/5 and 30/20 have medians of 20 and
    // 10, but a ratio of 1.5.
    state.counters["ratio"] = Median(ratios);
}

QuietConsole::QuietConsole() : console(dup(STDOUT_FILENO)) {
    // Text already buffered still belongs on the console, so it must leave before the descriptor
    // is redirected. The destructor flushes first for the opposite reason.
    std::fflush(stdout);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    close(nowhere);
}

QuietConsole::~QuietConsole() {
    std::fflush(stdout);
    dup2(console, STDOUT_FILENO);
    close(console);
}

}  // namespace Varnox::bench
