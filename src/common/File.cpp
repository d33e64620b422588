/*
 * Lists the regular files of one directory and walks whole trees on behalf of a DirectoryWalker.
 * WalkDirectoryTree() pushes a Walk record, and FtwCallback(), which the platform calls for each
 * entry, finds it at the back of the shared list. Errors from the walker are stored in that record
 * and thrown only after ftw() has returned, because an exception must not pass through a C
 * function.
 */
#include "common/File.h"

#include <dirent.h>
#include <ftw.h>

#include <cerrno>
#include <exception>
#include <system_error>

#include "common/Exception.h"
#include "common/Immortal.h"
#include "common/Mutex.h"

namespace Varnox {
namespace {

// Limits the descriptors that ftw() holds at once, not the depth of the tree.
constexpr int kMaxOpenDirectories = 10;

struct Walk {
    File::DirectoryWalker* walker;
    String DWErrorMsg;
    /// Anything but an `Exception`, kept to be thrown again once the platform's walk has returned.
    std::exception_ptr foreignError;
};

/// The platform's walk gives its callback no context, so the walks in progress are found here.
struct Walks {
    Mutex DirectoryWalkerMutex;
    std::vector<Walk*> DirectoryWalkers;  ///< The innermost last.
};

Walks& WalksInProgress() {
    static Immortal<Walks> walks;
    return *walks;
}

String LastError() {
    return std::generic_category().message(errno);
}

}  // namespace

File::File(const String& path) {
    if (stat(path.c_str(), &status) != 0) errorMessage = LastError();
}

std::unique_ptr<std::vector<String>> File::GetFiles(const String& dir) {
    auto names = std::make_unique<std::vector<String>>();
    // The smart pointer closes the directory if adding a name throws.
    std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(dir.c_str()), closedir);
    if (!directory) {
        // Saved first, because building the message could change errno.
        const String reason = LastError();
        throw Exception("Failed to list the directory content of `" + dir + "`: " + reason);
    }
    while (const dirent* entry = readdir(directory.get()))
        if (entry->d_type == DT_REG) names->emplace_back(entry->d_name);
    // Released first, so the directory is not closed a second time on leaving.
    if (closedir(directory.release()) != 0) {
        const String reason = LastError();
        throw Exception("Failed to close directory `" + dir + "`: " + reason);
    }
    return names;
}

void File::WalkDirectoryTree(const String& dir, DirectoryWalker* walker) {
    const File root(dir);
    if (!root.Exist()) throw Exception("Fail to stat `" + dir + "`: " + root.GetErrorMsg());
    if (!root.IsDirectory()) throw Exception("The specified path is not a directory: " + dir);

    // The preset message serves when ftw() fails by itself; an Exception from the walker replaces
    // it.
    Walk walk{walker, "Failed to process directory tree: " + dir, nullptr};
    Walks& walks = WalksInProgress();
    // Held for the whole walk, which is why the callback can read the list without locking.
    const LockGuard guard(walks.DirectoryWalkerMutex);
    walks.DirectoryWalkers.push_back(&walk);
    const int result = ftw(dir.c_str(), FtwCallback, kMaxOpenDirectories);
    walks.DirectoryWalkers.pop_back();

    // Tested first, since the result is nonzero in this case too.
    if (walk.foreignError) std::rethrow_exception(walk.foreignError);
    if (result != 0) throw Exception(walk.DWErrorMsg);
}

int File::FtwCallback(const char* path, const struct stat* status, int type) {
    Walk& walk = *WalksInProgress().DirectoryWalkers.back();
    try {
        // A directory is reported before its contents, the root included. Entries that match
        // neither test, such as unreadable directories, are passed over and the walk goes on.
        if (type == FTW_D) walk.walker->VisitDirectory(path);
        // The platform also calls pipes, sockets and devices files.
        if (type == FTW_F && S_ISREG(status->st_mode)) walk.walker->VisitFile(path);
        return 0;
    } catch (const Exception& error) {
        error.PrintMessage();
        walk.DWErrorMsg = error.Message();
    } catch (...) {
        walk.foreignError = std::current_exception();
    }
    // A nonzero result makes ftw() stop at once and return it.
    return -1;
}

}  // namespace Varnox
