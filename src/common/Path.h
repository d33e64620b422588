#pragma once

#include <vector>

#include "common/global.h"

namespace Varnox {

/// A file-system path as a list of nodes, apart from any way of writing it. A node is never empty
/// and may hold any byte, a slash included.
class Path {
public:
    /// An empty name adds nothing.
    void appendNode(String name);
    /// Only the Windows form shows the drive.
    void setDrive(const char& letter) { drive = letter; }

    /// This path's drive and nodes, then the nodes of the other.
    Path operator+(const Path& other) const;
    Path operator+(const Path* other) const { return *this + *other; }

    /// "%" is written "%%", and a slash inside a node "%2f".
    String toPosix() const;
    /// For protocol answers: bytes other than letters, digits and harmless punctuation as "\xNN".
    String toVxcp() const;
    /// A slash inside a node is written as a zero byte.
    String toDbPath() const;
    String toWindows() const;

    static Path fromPosix(const String& path);
    static Path fromDbPath(const String& path);
    static Path fromWindows(const String& path);

    /// What the operating system calls the file of a POSIX form: "%%" turns back into "%". A "%2f"
    /// stays, so that a slash inside a node never leads into another directory.
    static String toSystemName(const String& posixPath);

    /// The last node, or the empty text.
    String getName() const;
    /// The last node up to its last dot.
    String getBaseName() const;
    static String getName(const String& posixPath) { return fromPosix(posixPath).getName(); }
    static String getBaseName(const String& posixPath) {
        return fromPosix(posixPath).getBaseName();
    }

private:
    String Join(String (*encode)(char)) const;

    std::vector<String> nodes;
    char drive = 0;
};

}  // namespace Varnox
