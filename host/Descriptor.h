#pragma once

#include <unistd.h>

#include <string>
#include <string_view>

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

/// Gives each of standard input, output and error that the host was started without /dev/null,
/// so that no file the host opens takes its number and receives what is meant for it.
void KeepStandardStreamsOpen();

/// As much of `text` as the descriptor takes; where it takes no more, the rest is dropped, since
/// what writes there has nowhere else to go.
void WriteAll(int descriptor, std::string_view text);

}  // namespace host
