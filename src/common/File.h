#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/global.h"

namespace Varnox {

/// What the file system said about a path when this object was made.
class File {
public:
    static constexpr char DirSeparator = '/';

    /// Either call may throw to end the walk, or start a walk of its own.
    class DirectoryWalker {
    public:
        virtual ~DirectoryWalker() = default;
        virtual void VisitDirectory(String path) = 0;
        virtual void VisitFile(String path) = 0;
    };

    explicit File(const String& path);

    bool Exist() const { return errorMessage.empty(); }
    /// Why the entry does not exist, in the platform's words.
    String GetErrorMsg() const { return errorMessage; }
    bool IsFile() const { return Exist() && S_ISREG(status.st_mode); }
    bool IsDirectory() const { return Exist() && S_ISDIR(status.st_mode); }
    uint64_t GetSize() const { return Exist() ? status.st_size : 0; }

    /// The names of the regular files directly in `dir`, unsorted. Throws `Exception`.
    static std::unique_ptr<std::vector<String>> GetFiles(const String& dir);

    /// Reports `dir`, then every directory and regular file below it, each directory before its
    /// contents. One thread walks at a time. Throws `Exception`, or what the walker threw.
    static void WalkDirectoryTree(const String& dir, DirectoryWalker* walker);

private:
    static int FtwCallback(const char* path, const struct stat* status, int type);

    struct stat status {};
    String errorMessage;
};

}  // namespace Varnox
