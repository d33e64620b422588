/*
 * Changes what belongs to a single client: its echo setting and the events it is notified of.
 */
#include "network/Client.h"

#include "network/Notifier.h"
#include "network/VXCPHandler.h"

namespace Varnox {

// Only exactly 0 or 1 pass; 0.5 throws and leaves the setting alone.
void VXCPHandler::SetEcho(Client& client, double value) {
    if (value != 0 && value != 1) throw Exception("Not a boolean value, must either be 0 or 1");
    client.echo = value == 1;
}

void VXCPHandler::SubscribeNotification(Client& client, VXCPEvent::event_t type) {
    notifier.Subscribe(client, type);
}

void VXCPHandler::UnsubscribeNotification(Client& client, VXCPEvent::event_t type) {
    notifier.Unsubscribe(client, type);
}

}  // namespace Varnox
