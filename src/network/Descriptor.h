#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace Varnox {

/// Owns a socket or an end of a pipe.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int number) : number(number) {}
    Descriptor(Descriptor&& other) noexcept : number(std::exchange(other.number, -1)) {}
    Descriptor& operator=(Descriptor other) noexcept {
        std::swap(number, other.number);
        return *this;
    }
    ~Descriptor() {
        if (number >= 0) close(number);
    }

    explicit operator bool() const { return number >= 0; }
    int Number() const { return number; }

    /// Also keeps it from the programs that the host starts, which would hold the port open.
    bool MakeNonBlocking() const {
        return fcntl(number, F_SETFL, O_NONBLOCK) == 0 && fcntl(number, F_SETFD, FD_CLOEXEC) == 0;
    }

private:
    int number = -1;
};

}  // namespace Varnox
