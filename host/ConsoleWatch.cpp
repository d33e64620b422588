#include "ConsoleWatch.h"

#include <fcntl.h>
#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <string_view>

#include "Failure.h"

namespace host {
namespace {

/// The sampler's console lines about a note that lacks disk data all begin so.
constexpr std::string_view kShortOfDiskData = "Disk stream ";

/// Console text has none, so it tells the passer that nothing more comes.
constexpr char kEnd = '\0';

/// Room for every note of a large block to say something before the passer takes it.
constexpr int kPipeBytes = 1 << 20;

}  // namespace

ConsoleWatch::Ends ConsoleWatch::MakePipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw SystemFailure("make", "a pipe");
    return {ends[0], ends[1]};
}

ConsoleWatch::ConsoleWatch(Ends pipe)
    : original(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)),
      intake(pipe.read),
      feed(pipe.write) {
    if (original < 0 || dup2(feed, STDOUT_FILENO) < 0)
        throw SystemFailure("use", "standard output");
    fcntl(feed, F_SETPIPE_SZ, kPipeBytes);  // a smaller pipe only makes a writer wait sooner
    // The signals that stop the host are for the main thread, where they end a write that stalls.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    passer = std::thread([this] { PassOn(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void ConsoleWatch::PassOn() {
    std::string lineStart;  // as much of the line as tells what it is about
    char bytes[4096];
    for (;;) {
        const ssize_t count = read(intake, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        std::string_view text(bytes, count);
        const size_t end = text.find(kEnd);
        WriteAll(original, text.substr(0, end));
        for (const char byte : text.substr(0, end)) {
            if (byte == '\n') {
                lineStart.clear();
            } else if (lineStart.size() < kShortOfDiskData.size()) {
                lineStart += byte;
                if (lineStart == kShortOfDiskData) ++shortNotes;
            }
        }
        if (end != std::string_view::npos) return;
    }
}

void ConsoleWatch::Finish() {
    if (!passer.joinable()) return;
    // Whatever comes from now on goes straight out.
    dup2(original, STDOUT_FILENO);
    WriteAll(feed, {&kEnd, 1});
    passer.join();
}

}  // namespace host
