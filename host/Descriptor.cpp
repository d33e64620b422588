/*
 * Opens, reads and writes through raw descriptors. Opening and reading turn errors into `Failure`,
 * while `WriteAll` gives up silently.
 */
#include "Descriptor.h"

#include <fcntl.h>

#include <cerrno>
#include <filesystem>

#include "Failure.h"

namespace host {

int OpenInput(const std::string& path, int flags) {
    std::error_code ignored;
    // Opening a directory for reading would succeed and only `read` would fail. With the error
    // code a missing path does not throw here, but goes on to `open`, which sets the reason.
    if (std::filesystem::is_directory(path, ignored)) throw Failure(path + " is a directory");
    const int number = open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (number < 0) throw SystemFailure("open", path);
    return number;
}

std::string ReadInput(const std::string& path) {
    constexpr size_t kLargestInput = size_t{64} << 20;
    const Descriptor file(OpenInput(path));
    std::string bytes;
    char block[16384];
    // Zero ends the loop at the end of the file; -1 counts as true and so reaches the check.
    // Testing the size after each block also stops an endless input.
    while (const ssize_t count = read(file, block, sizeof block)) {
        if (count < 0) throw SystemFailure("read", path);
        bytes.append(block, count);
        if (bytes.size() > kLargestInput)
            throw Failure(path + " is too large for a song or script");
    }
    return bytes;
}

void KeepStandardStreamsOpen() {
    for (int number = STDIN_FILENO; number <= STDERR_FILENO; ++number) {
        // Each open takes the lowest free number, which is this one.
        if (fcntl(number, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);
    }
}

void WriteAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(written);
    }
}

}  // namespace host
