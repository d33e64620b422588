#pragma once

#include <new>

namespace Varnox {

/// A process-wide object that is never destroyed: `static Immortal<Registry> registry;`.
/// A host may exit with a plug-in instance open, and our threads then run on while the static
/// destructors do.
template <class T>
class Immortal {
public:
    Immortal() { new (storage) T(); }
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;

    T& operator*() { return *std::launder(reinterpret_cast<T*>(storage)); }
    T* operator->() { return &**this; }

private:
    alignas(T) unsigned char storage[sizeof(T)];
};

}  // namespace Varnox
