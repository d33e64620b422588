#include "support/PortHolder.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "network/Descriptor.h"

namespace Varnox::test {
namespace {

// As the kernel lists a socket's state in its tables.
constexpr std::string_view kListening = "0A";

/// A socket that listens on a port, as the kernel lists it.
struct Listener {
    std::string inode;
    uid_t owner = 0;
};

/// Why a socket such as the sampler's, which reuses the address, cannot listen on `port`, or 0.
int ListenError(uint16_t port) {
    const Descriptor probe(socket(AF_INET, SOCK_STREAM, 0));
    const int on = 1;
    setsockopt(probe.Number(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    const bool listens =
        bind(probe.Number(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        listen(probe.Number(), 1) == 0;
    return listens ? 0 : errno;
}

std::optional<Listener> FindListener(uint16_t port) {
    char localPort[sizeof ":FFFF"];
    std::snprintf(localPort, sizeof localPort, ":%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream lines(table);
        std::string line;
        std::getline(lines, line);  // the headings
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, inode;
            uid_t owner = 0;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> owner >>
                timer >> inode;
            if (local.ends_with(localPort) && state == kListening) return Listener{inode, owner};
        }
    }
    return std::nullopt;
}

/// The command line of the process that holds the socket, as far as this user may see.
std::optional<std::string> Holder(const std::string& inode) {
    namespace fs = std::filesystem;
    const std::string link = "socket:[" + inode + "]";
    // Processes come and go meanwhile, and most of other users' cannot be looked into.
    std::error_code error;
    const fs::directory_iterator end;
    for (fs::directory_iterator process("/proc", error); process != end; process.increment(error)) {
        const std::string pid = process->path().filename();
        if (!std::ranges::all_of(pid, [](unsigned char c) { return std::isdigit(c) != 0; }))
            continue;
        for (fs::directory_iterator descriptor(process->path() / "fd", error); descriptor != end;
             descriptor.increment(error)) {
            if (fs::read_symlink(*descriptor, error) != link) continue;
            std::ifstream file(process->path() / "cmdline");
            std::string command((std::istreambuf_iterator<char>(file)), {});
            while (command.ends_with('\0')) command.pop_back();
            std::ranges::replace(command, '\0', ' ');
            return "process " + pid + " (" + command + ")";
        }
    }
    return std::nullopt;
}

std::string UserName(uid_t user) {
    const passwd* entry = getpwuid(user);
    return entry ? entry->pw_name : std::to_string(user);
}

}  // namespace

std::string PortHolder(uint16_t port) {
    const int error = ListenError(port);
    if (error == 0) return {};
    const std::string taken = "Port " + std::to_string(port) + " is taken";
    if (error != EADDRINUSE) return taken + ": " + std::strerror(error);

    const std::optional<Listener> listener = FindListener(port);
    if (!listener) return taken;
    if (const auto holder = Holder(listener->inode)) return taken + " by " + *holder;
    return taken + " by a process of user " + UserName(listener->owner) +
           ", perhaps a varnox-host serve";
}

}  // namespace Varnox::test
