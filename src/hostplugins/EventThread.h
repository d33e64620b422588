#pragma once

#include "Sampler.h"
#include "common/Thread.h"

namespace Varnox {

/// The statistics thread: once a second it has the sampler report its voices, streams and buffers.
/// It takes the control lock, so do not hold that while stopping it.
class EventThread : public Thread {
public:
    explicit EventThread(Sampler* sampler) : Thread(false, false, 0, 0), sampler(sampler) {}
    ~EventThread() override { Thread::StopThread(); }

    int Main() override {
        constexpr long kOneSecond = 1'000'000;
        while (Sleep(kOneSecond)) sampler->fireStatistics();
        return 0;
    }

private:
    Sampler* const sampler;
};

}  // namespace Varnox
