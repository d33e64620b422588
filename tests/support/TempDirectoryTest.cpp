/*
 * Checks that a forked child which leaves by std::exit removes the directory it made but not the
 * one it inherited from its parent.
 */
#include "support/TempDirectory.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

namespace Varnox::test {
namespace {

/// Makes the directories that are made while it lives inside `root`.
class TempDirectoriesIn {
public:
    explicit TempDirectoriesIn(const std::string& root) {
        if (const char* old = std::getenv("TMPDIR")) oldRoot = old;
        setenv("TMPDIR", root.c_str(), 1);
    }
    ~TempDirectoriesIn() {
        if (oldRoot.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", oldRoot.c_str(), 1);
    }

private:
    std::string oldRoot;
};

TEST(TempDirectoryDeathTest, AProcessThatExitsTakesAwayItsOwnAndLeavesItsParents) {
    // This style forks without starting the program anew, so the child inherits the list with
    // `parents` in it.
    GTEST_FLAG_SET(death_test_style, "fast");
    const TempDirectory parents;
    const TempDirectoriesIn within(parents.Path());
    const auto leave = [] {
        const TempDirectory childs;
        childs.Write("file", "bytes");
        // Skips the destructor of `childs`, which leaves the removal to the exit handler.
        std::exit(0);
    };
    EXPECT_EXIT(leave(), testing::ExitedWithCode(0), "");

    EXPECT_TRUE(std::filesystem::is_directory(parents.Path()));
    EXPECT_TRUE(std::filesystem::is_empty(parents.Path()));
}

}  // namespace
}  // namespace Varnox::test
