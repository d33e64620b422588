/*
 * Tests file queries, directory listing and the recursive directory walk against a small tree
 * built afresh for each test. A Recorder collects what a walk reports, and its hook lets a test
 * throw or start another walk from inside a callback.
 */
#include "common/File.h"

#include <gmock/gmock.h>

#include <functional>
#include <thread>

#include "common/Exception.h"
#include "support/TempDirectory.h"

namespace Varnox {
namespace {

using testing::ThrowsMessage;
using testing::UnorderedElementsAre;

// Directories are recorded with a trailing slash, to tell them from files. The hook runs after the
// visit is recorded, so a visit that throws is still in the list.
struct Recorder : File::DirectoryWalker {
    void VisitDirectory(String path) override { visits.push_back(path + "/"); }
    void VisitFile(String path) override {
        visits.push_back(path);
        if (onFile) onFile();
    }

    std::vector<String> visits;
    std::function<void()> onFile;
};

class FileTest : public testing::Test {
protected:
    // The root holds a file of five bytes, a directory with an empty file, and a named pipe, which
    // neither the listing nor the walk may report.
    FileTest() {
        std::filesystem::create_directory(sub);
        directory.Write("a", "12345");
        directory.Write("sub/b", "");
        mkfifo(directory.Path("pipe").c_str(), 0600);
    }

    test::TempDirectory directory;
    const String root = directory.Path();
    const String sub = directory.Path("sub");
    const String missing = directory.Path("missing");
};

TEST_F(FileTest, TellsKindSizeAndWhyNot) {
    // Too large for 32 bits, where it would be cut to 1 GiB. The shift is done in 64 bits for the
    // same reason.
    constexpr uint64_t kFiveGiB = uint64_t{5} << 30;
    std::filesystem::resize_file(sub + "/b", kFiveGiB);
    const File large(sub + "/b");
    EXPECT_TRUE(large.IsFile() && !large.IsDirectory());
    EXPECT_EQ(large.GetSize(), kFiveGiB);
    EXPECT_TRUE(File(sub).IsDirectory() && !File(sub).IsFile());

    const File absent(missing);
    EXPECT_FALSE(absent.Exist() || absent.IsFile() || absent.IsDirectory() || absent.GetSize());
    EXPECT_EQ(absent.GetErrorMsg(), "No such file or directory");
}

TEST_F(FileTest, ListsAndWalksOnlyRegularFiles) {
    EXPECT_THAT(*File::GetFiles(root), UnorderedElementsAre("a"));
    Recorder recorder;
    File::WalkDirectoryTree(root, &recorder);
    // The order among siblings is left open; only the root is required to come first, below.
    EXPECT_THAT(recorder.visits,
                UnorderedElementsAre(root + "/", root + "/a", sub + "/", sub + "/b"));
    EXPECT_EQ(recorder.visits.front(), root + "/");
}

TEST_F(FileTest, ABadDirectoryIsRefused) {
    const String why = "`" + missing + "`: No such file or directory";
    EXPECT_THAT([&] { File::GetFiles(missing); },
                ThrowsMessage<Exception>("Failed to list the directory content of " + why));
    // The null walker shows that the path is checked before any callback is made.
    EXPECT_THAT([&] { File::WalkDirectoryTree(missing, nullptr); },
                ThrowsMessage<Exception>("Fail to stat " + why));
    EXPECT_THAT([&] { File::WalkDirectoryTree(root + "/a", nullptr); },
                ThrowsMessage<Exception>("The specified path is not a directory: " + root + "/a"));
}

TEST_F(FileTest, AWalkerThatThrowsEndsTheWalkAndBlocksNoOther) {
    Recorder recorder;
    recorder.onFile = [] { throw Exception("Enough"); };
    EXPECT_THAT([&] { File::WalkDirectoryTree(root, &recorder); },
                ThrowsMessage<Exception>("Enough"));
    recorder.onFile = [] { throw std::bad_alloc(); };
    EXPECT_THROW(File::WalkDirectoryTree(root, &recorder), std::bad_alloc);

    Recorder next;
    // Runs on another thread, which would wait forever if the walks that threw had left a lock
    // held. The same thread might not notice.
    std::thread([&] { File::WalkDirectoryTree(root, &next); }).join();
    EXPECT_EQ(next.visits.size(), 4u);
}

// The outer walk meets two files, "a" and "sub/b", and each starts a walk of "sub" with two
// visits. That gives the inner recorder four, while the outer one keeps its own four.
TEST_F(FileTest, ANestedWalkReportsToItsOwnWalker) {
    Recorder outer, inner;
    outer.onFile = [&] { File::WalkDirectoryTree(sub, &inner); };
    File::WalkDirectoryTree(root, &outer);
    EXPECT_EQ(outer.visits.size(), 4u);
    EXPECT_THAT(inner.visits, testing::ElementsAre(sub + "/", sub + "/b", sub + "/", sub + "/b"));
}

}  // namespace
}  // namespace Varnox
