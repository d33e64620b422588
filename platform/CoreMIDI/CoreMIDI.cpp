/*
 * Keeps the process's MIDI clients and destinations in two lists and calls their procedures on a
 * separate thread, which the sender waits for. Creating, disposing and listing go through one lock
 * that is granted only between deliveries. So an object cannot vanish while its procedure runs,
 * and a procedure that called back into these functions would wait for itself.
 */
#include <CoreFoundation/String.h>
#include <CoreMIDI/CoreMIDI.h>
#include <Simulator/Control.h>
#include <Simulator/Internals.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>

using namespace simulator;

namespace {

// The name is copied, so the string may be released once the object exists. The reference is only
// handed back to the procedure.
template <class Procedure>
struct Receiver : Counted {
    Receiver(CFStringRef name, Procedure procedure, void* reference)
        : name(name->utf8), procedure(procedure), reference(reference) {}

    const std::string name;
    const Procedure procedure;
    void* const reference;
};

}  // namespace

struct MIDIClient : Receiver<MIDINotifyProc> {
    using Receiver::Receiver;
};

struct MIDIEndpoint : Receiver<MIDIReadProc> {
    using Receiver::Receiver;
};

namespace {

class Server {
public:
    /// Waits until nothing is being delivered. The lists are the holder's to use.
    std::unique_lock<std::mutex> Lock() {
        std::unique_lock lock(mutex);
        // The flag is tested again after each wake-up, since another waiter may have begun a
        // delivery first.
        delivered.wait(lock, [this] { return !delivering; });
        return lock;
    }

    /// The mutex is let go meanwhile, but the lists stay as they are.
    void Deliver(std::unique_lock<std::mutex>& lock, const std::function<void()>& deliver) {
        // Raised before the mutex is let go, so that whoever takes it next keeps waiting in Lock()
        // and cannot change the lists that the delivery reads.
        delivering = true;
        lock.unlock();
        RunOnOwnThread(deliver);
        lock.lock();
        delivering = false;
        delivered.notify_all();
    }

    // The addresses of the elements are the handles that callers hold. A list keeps them valid
    // while others are added or removed; a vector would not.
    std::list<MIDIClient> clients;
    std::list<MIDIEndpoint> destinations;

private:
    std::mutex mutex;
    std::condition_variable delivered;
    bool delivering = false;
};

template <class Object>
OSStatus Dispose(std::list<Object>& objects, const Object* disposed) {
    const auto lock = The<Server>().Lock();
    // Compares addresses only: a pointer that matches nothing removes nothing, and the result is
    // still noErr.
    objects.remove_if([&](const Object& object) { return &object == disposed; });
    return noErr;
}

template <class Object>
std::vector<std::string> Names(const std::list<Object>& objects) {
    const auto lock = The<Server>().Lock();
    std::vector<std::string> names;
    for (const Object& object : objects) names.push_back(object.name);
    return names;
}

/// With no byte to spare, so that a sanitizer sees a read beyond the last packet.
std::vector<uint8_t> PacketList(const Packets& packets) {
    std::vector<uint8_t> list;
    const auto append = [&](auto field) {
        list.resize(list.size() + sizeof field);
        std::memcpy(&list[list.size() - sizeof field], &field, sizeof field);
    };
    // Four bytes of count, then ten bytes of header before each packet's data: packets of 3 and 2
    // bytes make 4 + 13 + 12 = 29 bytes.
    append(static_cast<uint32_t>(packets.size()));
    for (const auto& data : packets) {
        append(uint64_t{0});
        append(static_cast<uint16_t>(data.size()));
        list.insert(list.end(), data.begin(), data.end());
    }
    list.shrink_to_fit();
    return list;
}

}  // namespace

OSStatus MIDIClientCreate(CFStringRef name, MIDINotifyProc notify, void* reference,
                          MIDIClientRef* client) {
    // A planned failure returns before the list or the caller's pointer is touched.
    if (const OSStatus status = PlannedFailure(__func__)) return status;
    const auto lock = The<Server>().Lock();
    *client = &The<Server>().clients.emplace_back(name, notify, reference);
    return noErr;
}

OSStatus MIDIDestinationCreate(MIDIClientRef, CFStringRef name, MIDIReadProc read, void* reference,
                               MIDIEndpointRef* destination) {
    if (const OSStatus status = PlannedFailure(__func__)) return status;
    const auto lock = The<Server>().Lock();
    *destination = &The<Server>().destinations.emplace_back(name, read, reference);
    return noErr;
}

OSStatus MIDIEndpointDispose(MIDIEndpointRef destination) {
    return Dispose(The<Server>().destinations, destination);
}

OSStatus MIDIClientDispose(MIDIClientRef client) {
    return Dispose(The<Server>().clients, client);
}

namespace simulator {

bool SendMidi(std::string_view destination, const Packets& packets) {
    Server& server = The<Server>();
    auto lock = server.Lock();
    // Among destinations of the same name, the oldest gets the packets.
    const auto found = std::ranges::find(server.destinations, destination, &MIDIEndpoint::name);
    if (found == server.destinations.end()) return false;

    const std::vector<uint8_t> bytes = PacketList(packets);
    const auto* const list = reinterpret_cast<const MIDIPacketList*>(bytes.data());
    // The iterator stays valid without the mutex, because nobody gets past Lock() until the
    // delivery ends. The bytes last long enough too, as Deliver() returns only after the procedure
    // has.
    server.Deliver(lock, [&] { found->procedure(list, found->reference, nullptr); });
    return true;
}

void NotifyMidiClients(int32_t messageId) {
    Server& server = The<Server>();
    auto lock = server.Lock();
    const MIDINotification notification{messageId};
    // One thread serves the whole list, so the clients are called one after another, oldest first.
    server.Deliver(lock, [&] {
        for (const MIDIClient& client : server.clients)
            client.procedure(&notification, client.reference);
    });
}

std::vector<std::string> MidiClients() {
    return Names(The<Server>().clients);
}

std::vector<std::string> MidiDestinations() {
    return Names(The<Server>().destinations);
}

}  // namespace simulator
