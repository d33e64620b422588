#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace Varnox::bench {

inline constexpr double kMegabyte = 1 << 20;

/// The processor time that the calling thread spends in `work`, in nanoseconds. Unlike the time on
/// the wall, it does not grow while other programs have the processor.
double ThreadNanoseconds(const std::function<void()>& work);

/// For work that waits, on a disk or on another thread.
double WallNanoseconds(const std::function<void()>& work);

/// One side of a comparison: `measure` does one round of the work and returns what it cost.
struct Contender {
    std::string name;
    std::function<double()> measure;
};

/// Runs the benchmark's iterations, each one round of both contenders, so that whatever else the
/// machine does hits both alike. Reports the median cost of each under its name, and the median of
/// subject / reference as "ratio".
void CompareSideBySide(benchmark::State& state, const Contender& subject,
                       const Contender& reference);

/// Keeps the sampler's progress messages out of the results while it lives.
class QuietConsole {
public:
    QuietConsole();
    ~QuietConsole();
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    const int console;
};

}  // namespace Varnox::bench
