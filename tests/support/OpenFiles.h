#pragma once

#include <filesystem>
#include <string>

namespace Varnox::test {

/// How many of the process's descriptors stand for files whose path begins with `prefix`.
inline int OpenFiles(const std::string& prefix) {
    int count = 0;
    for (const auto& descriptor : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code closedMeanwhile;
        count += read_symlink(descriptor, closedMeanwhile).string().starts_with(prefix);
    }
    return count;
}

}  // namespace Varnox::test
