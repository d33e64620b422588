#include "support/TempDirectory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Varnox::test {

namespace {

/// The directories that still stand, so that a process that ends by std::exit, which skips
/// their destructors, takes them away too.
class Standing {
public:
    static Standing& Directories() {
        static Standing standing;
        return standing;
    }

    void Add(const std::filesystem::path& root) {
        const std::lock_guard lock(mutex);
        // Registered after the objects made so far, so it runs after the ones made later have
        // gone, and nothing of theirs still writes into a directory on its way out.
        static const bool registered = std::atexit([] { Directories().RemoveAll(); }) == 0;
        static_cast<void>(registered);
        directories.push_back({root, getpid()});
    }

    void Forget(const std::filesystem::path& root) {
        const std::lock_guard lock(mutex);
        std::erase_if(directories,
                      [&](const Directory& directory) { return directory.root == root; });
    }

private:
    struct Directory {
        std::filesystem::path root;
        pid_t owner;  ///< A forked child inherits this list, but not the directories in it.
    };

    void RemoveAll() {
        const std::lock_guard lock(mutex);
        for (const Directory& directory : directories) {
            std::error_code ignored;
            if (directory.owner == getpid()) std::filesystem::remove_all(directory.root, ignored);
        }
        directories.clear();
    }

    std::mutex mutex;
    std::vector<Directory> directories;
};

}  // namespace

TempDirectory::TempDirectory() {
    std::string pattern = std::filesystem::temp_directory_path() / "varnox-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("Cannot create " + pattern);
    root = pattern;
    Standing::Directories().Add(root);
}

TempDirectory::~TempDirectory() {
    Standing::Directories().Forget(root);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string TempDirectory::Write(std::string_view name, std::string_view bytes) const {
    std::string path = Path(name);
    std::ofstream file(path, std::ios::binary);
    if (!(file << bytes << std::flush)) throw std::runtime_error("Cannot write " + path);
    return path;
}

std::string ReadFile(const std::string& path) {
    const std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("Cannot open " + path);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

}  // namespace Varnox::test
