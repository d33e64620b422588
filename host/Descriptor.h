#pragma once

#include <unistd.h>

#include <string>

namespace host {

/// Owns a file descriptor, or -1.
class Descriptor {
public:
    explicit Descriptor(int number) : number(number) {}
    ~Descriptor() {
        if (number >= 0) close(number);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    operator int() const { return number; }

private:
    const int number;
};

/// Opens anything but a directory for reading, or throws `Failure`.
int OpenInput(const std::string& path, int flags = 0);

/// All the bytes of a song or a script. Throws `Failure`.
std::string ReadInput(const std::string& path);

}  // namespace host
