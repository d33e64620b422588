#pragma once

#include <memory>

namespace Varnox {

class EventThread;
class Sampler;
class VXCPServer;

/// What all plug-in instances of a process share: the sampler, the control server on port 8888 and
/// the statistics thread. Made and destroyed without the control lock, which both threads take.
class PluginGlobal {
public:
    /// Returns once the server listens. Throws `Exception` when a thread cannot be started.
    PluginGlobal();
    virtual ~PluginGlobal();

    // Each needs those before it, and is destroyed before them.
    std::unique_ptr<Sampler> sampler;
    std::unique_ptr<VXCPServer> server;
    std::unique_ptr<EventThread> event_thread;

    int instance_count = 0;
};

}  // namespace Varnox
