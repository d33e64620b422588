/*
 * Keeps, for each event type, how many copies each client is due, and passes every notification on
 * as one finished line.
 */
#include "network/Notifier.h"

#include <algorithm>

#include "network/Client.h"

namespace Varnox {

void Notifier::Subscribe(Client& client, VXCPEvent::event_t type) {
    LockGuard guard(SubscriptionMutex);
    ++eventSubscriptions[type][&client];
}

void Notifier::Unsubscribe(Client& client, VXCPEvent::event_t type) {
    LockGuard guard(SubscriptionMutex);
    // Drops all of the client's copies at once, however often it subscribed. The type's entry
    // stays in the map, so EventSubscribers still counts it.
    eventSubscriptions[type].erase(&client);
}

void Notifier::UnsubscribeFromAll(Client& client) {
    LockGuard guard(SubscriptionMutex);
    for (auto& [type, subscribers] : eventSubscriptions) subscribers.erase(&client);
}

int Notifier::EventSubscribers(std::initializer_list<VXCPEvent::event_t> types) {
    LockGuard guard(SubscriptionMutex);
    return static_cast<int>(std::ranges::count_if(
        types, [this](VXCPEvent::event_t type) { return eventSubscriptions.contains(type); }));
}

void Notifier::Deliver(const VXCPEvent& event, const CopiesByClient& subscribers) {
    // Produced once, so that all subscribers receive the same text.
    const String line = event.Produce();
    for (const auto& [client, copies] : subscribers) client->Notify(line, copies);
}

}  // namespace Varnox
