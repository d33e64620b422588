#pragma once

#include <initializer_list>
#include <map>

#include "common/Mutex.h"
#include "network/VXCPEvent.h"

namespace Varnox {

class Client;

/// Knows who has subscribed to what, and hands them their notifications. Any thread.
class Notifier {
public:
    /// Each further subscription brings the client one more copy of every notification.
    void Subscribe(Client& client, VXCPEvent::event_t type);
    void Unsubscribe(Client& client, VXCPEvent::event_t type);

    /// Once this returns, no thread is using the client.
    void UnsubscribeFromAll(Client& client);

    /// How many of the types have ever been subscribed to or unsubscribed from.
    int EventSubscribers(std::initializer_list<VXCPEvent::event_t> types);

    /// The values are turned into text only if someone is listening.
    template <class... Values>
    void SendVXCPNotify(VXCPEvent::event_t type, const Values&... values) {
        LockGuard guard(SubscriptionMutex);
        const auto found = eventSubscriptions.find(type);
        if (found == eventSubscriptions.end() || found->second.empty()) return;
        Deliver(VXCPEvent(type, values...), found->second);
    }

private:
    using CopiesByClient = std::map<Client*, size_t>;

    static void Deliver(const VXCPEvent& event, const CopiesByClient& subscribers);

    Mutex SubscriptionMutex;  ///< held through a delivery, so that all clients see one order
    std::map<VXCPEvent::event_t, CopiesByClient> eventSubscriptions;
};

}  // namespace Varnox
