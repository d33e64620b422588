#pragma once

#include <algorithm>
#include <vector>

namespace Varnox {

/// The listeners behind one notification, in registration order. `L` is a pointer type; the list
/// owns nothing and has no lock.
template <class L>
class ListenerList {
public:
    /// A listener that is added twice is called twice.
    void AddListener(L listener) { listeners.push_back(listener); }

    /// Removes one registration, if there is any.
    void RemoveListener(L listener) {
        const auto entry = std::ranges::find(listeners, listener);
        if (entry != listeners.end()) listeners.erase(entry);
    }

    void RemoveAllListeners() { listeners.clear(); }

    int GetListenerCount() const { return static_cast<int>(listeners.size()); }

    /// Throws std::out_of_range for a position that is not in the list.
    L GetListener(int index) const { return listeners.at(index); }

    /// Calls a member function of every listener: `list.Notify(&Listener::CountChanged, 3)`.
    template <class Operation, class... Args>
    void Notify(Operation operation, const Args&... args) const {
        // By index, because a listener may add or remove listeners while it is being called.
        for (int i = 0; i < GetListenerCount(); ++i) (GetListener(i)->*operation)(args...);
    }

private:
    std::vector<L> listeners;
};

}  // namespace Varnox
