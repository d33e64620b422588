#pragma once

#include <string>

#include "Descriptor.h"

namespace host {

/// While it lives, what the process writes to standard error waits, and at its end it goes out
/// but for the lines given to `Drop`. The sampler writes each error that it answers there too,
/// and the host reports it once, in its own words. For the main thread; what other threads write
/// meanwhile comes out late, but whole.
class HeldErrors {
public:
    HeldErrors();
    ~HeldErrors();
    HeldErrors(const HeldErrors&) = delete;
    HeldErrors& operator=(const HeldErrors&) = delete;

    /// A whole line, without its line end.
    void Drop(const std::string& line) { dropped = line; }

private:
    Descriptor held;
    Descriptor original;
    bool holding = false;
    std::string dropped;
};

}  // namespace host
