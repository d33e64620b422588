#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "common/Exception.h"
#include "common/Mutex.h"

namespace Varnox {

/// A party that borrows resources. It is called with the manager's lock held.
template <class T>
class ResourceConsumer {
public:
    /// The resource is about to be destroyed: stop using it. What the consumer leaves in
    /// `updateArg` comes back in `ResourceUpdated`, which always follows.
    virtual void ResourceToBeUpdated(T* resource, void*& updateArg) = 0;

    /// `oldResource` is gone. A null `newResource` means that it could not be made again, and the
    /// consumer now holds nothing.
    virtual void ResourceUpdated(T* oldResource, T* newResource, void* updateArg) = 0;

    /// From 0 to 1, while a resource that the consumer waits for is being made.
    virtual void OnResourceProgress(float progress) = 0;

protected:
    ~ResourceConsumer() = default;
};

/// Shares expensive resources by key: the first borrower has one made, the last to hand it back has
/// it destroyed. Control threads only.
///
/// An operation holds the manager's lock from start to end, also while it calls `Create`,
/// `Destroy`, `OnBorrow` and the consumers. A caller that holds the lock already passes false for
/// `lock`. Only `Update` and the progress events ever look behind a consumer pointer.
template <class K, class T>
class ResourceManager {
public:
    using Consumer = ResourceConsumer<T>;
    using ConsumerSet = std::set<Consumer*>;

    enum mode_t : int {
        ON_DEMAND = 0,       ///< Exists while it has consumers.
        ON_DEMAND_HOLD = 1,  ///< Made for its first consumer, then kept.
        PERSISTENT = 2       ///< Made at once, and kept.
    };

    /// Destroys no resource.
    virtual ~ResourceManager() = default;

    /// What `Create` or `OnBorrow` throws passes on, and the consumer has then borrowed nothing.
    T* Borrow(const K& key, Consumer* consumer, bool lock = true) {
        const LockGuard guard(mutex, lock);
        const auto [position, isNew] = entries.try_emplace(key);
        resource_entry_t& entry = position->second;
        const bool wasConsumer = entry.consumers.contains(consumer);
        try {
            if (isNew) entry.consumers.insert(consumer);  // early, so that it hears of the progress
            if (!entry.resource) entry.resource = Create(key, consumer, entry.resource_arg);
            entry.consumers.insert(consumer);
            OnBorrow(entry.resource, consumer, entry.resource_arg);
        } catch (...) {
            if (!wasConsumer) entry.consumers.erase(consumer);
            ForgetIfUnused(position);
            throw;
        }
        return entry.resource;  // `OnBorrow` may have had it replaced
    }

    void HandBack(T* resource, Consumer* consumer, bool lock = true) {
        const LockGuard guard(mutex, lock);
        const auto position = Find(resource);
        if (position == entries.end()) return;
        position->second.consumers.erase(consumer);
        ForgetIfUnused(position);
    }

    /// Destroys the resource and makes it anew, telling every consumer but the one that asks.
    /// If it cannot be made, all of them lose it and the exception passes on.
    void Update(T* resource, Consumer* consumer, bool lock = true) {
        const LockGuard guard(mutex, lock);
        const auto position = Find(resource);
        if (position == entries.end()) return;
        resource_entry_t& entry = position->second;

        std::map<Consumer*, void*> told;
        for (Consumer* other : entry.consumers)
            if (other != consumer) told[other] = nullptr;
        const auto reportOutcome = [&] {
            for (const auto& [other, arg] : told)
                other->ResourceUpdated(resource, entry.resource, arg);
        };

        for (auto& [other, arg] : told) other->ResourceToBeUpdated(resource, arg);
        try {
            Destroy(std::exchange(entry.resource, nullptr),
                    std::exchange(entry.resource_arg, nullptr));
            entry.resource = Create(position->first, consumer, entry.resource_arg);
        } catch (...) {
            reportOutcome();
            entry.consumers.clear();
            throw;
        }
        reportOutcome();
    }

    /// Makes or destroys the resource as the mode demands.
    void SetAvailabilityMode(const K& key, mode_t mode, bool lock = true) {
        if (mode != ON_DEMAND && mode != ON_DEMAND_HOLD && mode != PERSISTENT)
            throw Exception("ResourceManager::SetAvailabilityMode(): invalid mode");

        const LockGuard guard(mutex, lock);
        const auto position = entries.try_emplace(key).first;
        resource_entry_t& entry = position->second;
        entry.mode = mode;
        if (mode == PERSISTENT && !entry.resource)
            entry.resource = Create(key, nullptr, entry.resource_arg);
        ForgetIfUnused(position);
    }

    mode_t AvailabilityMode(const K& key, bool lock = true) {
        const LockGuard guard(mutex, lock);
        const auto position = entries.find(key);
        return position == entries.end() ? ON_DEMAND : position->second.mode;
    }

    /// Null unless it exists now.
    T* Resource(const K& key, bool lock = true) {
        const LockGuard guard(mutex, lock);
        const auto position = entries.find(key);
        return position == entries.end() ? nullptr : position->second.resource;
    }

    /// The keys that are borrowed or have a mode of their own, in order.
    std::vector<K> Entries(bool lock = true) {
        const LockGuard guard(mutex, lock);
        std::vector<K> keys;
        keys.reserve(entries.size());
        for (const auto& [key, entry] : entries) keys.push_back(key);
        return keys;
    }

    /// The resources that exist, in the order of their keys.
    std::vector<T*> Resources(bool lock = true) {
        const LockGuard guard(mutex, lock);
        std::vector<T*> resources;
        for (const auto& [key, entry] : entries)
            if (entry.resource) resources.push_back(entry.resource);
        return resources;
    }

    /// The caller holds the lock.
    ConsumerSet ConsumersOf(T* resource) {
        const auto position = Find(resource);
        return position == entries.end() ? ConsumerSet() : position->second.consumers;
    }

    /// For `Create`, which runs under the lock.
    void DispatchResourceProgressEvent(const K& key, float progress) {
        const auto position = entries.find(key);
        if (position == entries.end()) return;
        for (Consumer* consumer : position->second.consumers)
            consumer->OnResourceProgress(progress);
    }

    void Lock() { mutex.Lock(); }
    void Unlock() { mutex.Unlock(); }
    /// Holds the lock for a scope, to make several calls one step.
    LockGuard ScopedLock() { return LockGuard(mutex); }

protected:
    /// Throws on failure. `consumer` is null when a mode asks for the resource. What is left in
    /// `arg` comes back in the other two calls.
    virtual T* Create(K key, Consumer* consumer, void*& arg) = 0;
    virtual void Destroy(T* resource, void* arg) = 0;
    /// After every borrow. It may call `Update`.
    virtual void OnBorrow(T* resource, Consumer* consumer, void*& arg) = 0;

private:
    struct resource_entry_t {
        T* resource = nullptr;
        mode_t mode = ON_DEMAND;
        ConsumerSet consumers;
        void* resource_arg = nullptr;
    };
    using Position = typename std::map<K, resource_entry_t>::iterator;

    Position Find(const T* resource) {
        if (!resource) return entries.end();
        return std::ranges::find(
            entries, resource, [](const auto& keyed) -> const T* { return keyed.second.resource; });
    }

    void ForgetIfUnused(Position position) {
        if (position->second.mode != ON_DEMAND || !position->second.consumers.empty()) return;
        // Out of the table first: `Destroy` may look at what remains.
        const auto removed = entries.extract(position);
        const resource_entry_t& entry = removed.mapped();
        if (entry.resource) Destroy(entry.resource, entry.resource_arg);
    }

    std::map<K, resource_entry_t> entries;
    Mutex mutex;
};

}  // namespace Varnox
