/*
 * Tests how paths are converted between their POSIX, VXCP, database and Windows forms, and how
 * names are taken from them. Most tests build a path from nodes or text and compare the text it
 * gives back.
 */
#include "common/Path.h"

#include <gtest/gtest.h>

namespace Varnox {
namespace {

using namespace std::string_literals;

Path PathOf(std::initializer_list<String> nodes) {
    Path path;
    for (const String& node : nodes) path.appendNode(node);
    return path;
}

TEST(Path, IsWrittenInFourForms) {
    // A slash inside a node must not look like a separator: POSIX writes it as %2f and doubles a
    // real percent sign, VXCP writes \x2f, and the database form puts a NUL in its place. That
    // literal needs the `s` suffix, or it would end at the NUL. Without a drive, Windows gets
    // "?:".
    const struct {
        Path path;
        String posix, vxcp, database, windows;
    } cases[] = {
        {PathOf({""}), "/", "/", "/", "?:"},
        {PathOf({"x", "a/b%c"}), "/x/a%2fb%%c", R"(/x/a\x2fb%c)", "/x/a\0b%c"s, R"(?:\x\a/b%c)"},
        {PathOf({"My \xe9's`"}), "/My \xe9's`", R"(/My\x20\xe9\x27s`)", "/My \xe9's`",
         "?:\\My \xe9's`"},
    };
    for (const auto& [path, posix, vxcp, database, windows] : cases) {
        EXPECT_EQ(path.toPosix(), posix);
        EXPECT_EQ(path.toVxcp(), vxcp);
        EXPECT_EQ(path.toDbPath(), database);
        EXPECT_EQ(path.toWindows(), windows);
        EXPECT_EQ(Path::fromPosix(posix).toVxcp(), vxcp);
        EXPECT_EQ(Path::fromDbPath(database).toVxcp(), vxcp);
    }
    EXPECT_EQ(PathOf({"a\0\"\\"s}).toVxcp(), R"(/a\x00\x22\x5c)");
}

TEST(Path, PosixEscapesAreDecodedOnce) {
    // "%2541" gives "%41", as the decoded percent sign does not start another escape. An escape
    // cut short becomes "?", while %00 and invalid digits are dropped. A node left empty by this
    // vanishes, so "/a/%00" is named "a".
    const std::pair<String, String> cases[] = {
        {"/a%2fb", "a/b"}, {"/a%2541", "a%41"}, {"/a%2", "a?"},  {"/a%", "a?"}, {"/100%%", "100%"},
        {"/x%00y", "xy"},  {"/x%zzy", "xy"},    {"/a/%00", "a"}, {"", ""}};
    for (const auto& [text, name] : cases) EXPECT_EQ(Path::getName(text), name) << text;
    EXPECT_EQ(Path::fromPosix("//usr///lib/").toPosix(), "/usr/lib");
}

TEST(Path, AJoinedPathKeepsTheFirstDrive) {
    const Path samples = Path::fromWindows(R"(D:\Samples\\Keys)");
    // Has a drive but no backslash behind it. Joining drops the "E:" and keeps the node.
    const Path file = Path::fromWindows("E:Piano.gig");
    EXPECT_EQ((samples + &file).toWindows(), R"(D:\Samples\Keys\Piano.gig)");
    EXPECT_EQ(Path::fromWindows(R"(1:\a)").toWindows(), R"(?:\a)");
}

TEST(Path, TheBaseNameEndsAtTheLastDot) {
    EXPECT_EQ(Path::getBaseName("/a/piano.soft.gig"), "piano.soft");
    // The leading dot is also the last one, so nothing remains before it. A dot in a directory
    // name, as in the next case, does not count.
    EXPECT_EQ(Path::getBaseName("/a/.hidden"), "");
    EXPECT_EQ(Path::getBaseName("/a.b/README"), "README");
}

}  // namespace
}  // namespace Varnox
