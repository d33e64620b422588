#pragma once

#include <new>

namespace Varnox {

/// A process-wide object that is never destroyed: `static Immortal<Registry> registry;`.
/// A host may exit with a plug-in instance open, and our threads then run on while the static
/// destructors do.
template <class T>
class Immortal {
public:
    template <class... Arguments>
    explicit Immortal(const Arguments&... arguments) {
        new (storage) T(arguments...);
    }
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;

    T& operator*() { return *std::launder(reinterpret_cast<T*>(storage)); }
    T* operator->() { return &**this; }

private:
    alignas(T) unsigned char storage[sizeof(T)];
};

}  // namespace Varnox
