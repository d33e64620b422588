/*
 * Formats a text in memory and writes it straight to a file descriptor, without the stdio streams.
 */
#include "common/Console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

namespace Varnox {
namespace {

void WriteAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(descriptor, text.data(), text.size());
        // A signal interrupted the call before anything was written, so the same text is tried
        // again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // nowhere left to complain
        text.remove_prefix(written);
    }
}

// Formatting consumes an argument list, so the first try works on a copy and the original remains
// for a second.
void WriteFormatted(int descriptor, const char* format, va_list arguments) {
    char buffer[1024];
    va_list firstTry;
    va_copy(firstTry, arguments);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, firstTry);
    va_end(firstTry);
    if (length < 0) return;

    const auto size = static_cast<size_t>(length);
    // The length excludes the terminator: 1023 characters still fit the buffer, 1024 take the long
    // way.
    if (size < sizeof buffer) return WriteAll(descriptor, {buffer, size});

    std::string longText(size, '\0');
    std::vsnprintf(longText.data(), size + 1, format, arguments);
    WriteAll(descriptor, longText);
}

}  // namespace

void Print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    WriteFormatted(STDOUT_FILENO, format, arguments);
    va_end(arguments);
}

void PrintError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    WriteFormatted(STDERR_FILENO, format, arguments);
    va_end(arguments);
}

}  // namespace Varnox
