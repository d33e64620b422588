/*
 * Points standard error at an in-memory file when built; when destroyed, puts the original back,
 * reads the file and writes its text out again without the lines equal to `dropped`.
 */
#include "HeldErrors.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>
#include <sstream>

namespace host {

// A file, unlike a pipe, never makes a writer wait.
HeldErrors::HeldErrors()
    : held(memfd_create("held errors", MFD_CLOEXEC)),
      original(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
    holding = held >= 0 && original >= 0 && dup2(held, STDERR_FILENO) >= 0;
}

HeldErrors::~HeldErrors() {
    if (!holding) return;
    dup2(original, STDERR_FILENO);
    std::string text;
    char block[4096];
    // Writing has left the shared file position at the end of the text, so each read gives its own
    // offset.
    for (off_t offset = 0;;) {
        const ssize_t count = pread(held, block, sizeof block, offset);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        text.append(block, count);
        offset += count;
    }
    std::istringstream lines(text);
    std::string passed;
    for (std::string line; std::getline(lines, line);)
        if (line != dropped) passed += line + (lines.eof() ? "" : "\n");
    WriteAll(STDERR_FILENO, passed);
}

}  // namespace host
