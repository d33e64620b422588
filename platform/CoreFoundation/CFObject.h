#pragma once

#include <atomic>

/// Private to the stand-in: the first base of everything that CFRelease takes.
struct CFObject {
    virtual ~CFObject() = default;

    mutable std::atomic<int> references = 1;
};
