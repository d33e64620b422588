#pragma once

namespace Varnox {

// Console diagnostics, from any thread. A text goes out at once and in one piece, past the
// streams' buffers and locks. One that is shorter than 1 KiB allocates nothing.

/// To standard output.
[[gnu::format(printf, 1, 2)]] void Print(const char* format, ...);

/// To the standard error stream.
[[gnu::format(printf, 1, 2)]] void PrintError(const char* format, ...);

}  // namespace Varnox
