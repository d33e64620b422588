/*
 * Converts paths between their written forms and a list of plain nodes. Reading splits the text at
 * the separator and then decodes each piece; writing goes through Join, which puts a slash before
 * each node and encodes it byte by byte. The Windows form has no escapes and builds its text
 * separately.
 */
#include "common/Path.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "common/global_private.h"

namespace Varnox {
namespace {

// Quotes, slash, backslash and space are left out, so EncodeVxcp escapes them; a slash within a
// node thus differs from the ones that Join writes.
constexpr std::string_view kProtocolPunctuation = "!#$%&()*+,-.:;<=>?@[]^_`{|}~";

// Not <cctype>, whose answers depend on the host's locale.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

String EncodePosix(char c) {
    return c == '%' ? "%%" : c == '/' ? "%2f" : String(1, c);
}

String EncodeVxcp(char c) {
    if (IsLetter(c) || IsDigit(c) || kProtocolPunctuation.find(c) != String::npos) return {c};
    char escape[sizeof "\\xff"];
    // The cast keeps a negative char from widening: byte 0xe9 would otherwise print as ffffffe9
    // and be cut off by the buffer.
    std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
    return escape;
}

String EncodeDbPath(char c) {
    return {c == '/' ? '\0' : c};
}

String DecodePosix(std::string_view node) {
    String name;
    while (!node.empty()) {
        size_t used = 1;
        if (node[0] != '%') {
            name += node[0];
        } else if (node.starts_with("%%")) {
            name += '%';
            used = 2;
        } else if (node.size() >= 3) {
            // The second digit is passed first: "%2f" calls with 'f', then '2'. A result of zero
            // adds nothing to the name.
            if (const int byte = hexsToNumber(node[2], node[1])) name += static_cast<char>(byte);
            used = 3;
        } else {
            // A lone "%" or one with a single character after it ends the node as "?", so "ab%4"
            // becomes "ab?".
            name += '?';
            used = node.size();
        }
        node.remove_prefix(used);
    }
    return name;
}

String DecodeDbPath(std::string_view node) {
    String name(node);
    std::ranges::replace(name, '\0', '/');
    return name;
}

Path Split(std::string_view text, char separator, String (*decode)(std::string_view)) {
    Path path;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find(separator, start), text.size());
        // Decoding after the split keeps a decoded slash inside its node. Empty pieces are dropped
        // by appendNode, so "/a//b/" yields just "a" and "b".
        path.appendNode(decode(text.substr(start, end - start)));
        start = end + 1;
    }
    return path;
}

}  // namespace

void Path::appendNode(String name) {
    if (!name.empty()) nodes.push_back(std::move(name));
}

Path Path::operator+(const Path& other) const {
    Path joined = *this;
    joined.nodes.insert(joined.nodes.end(), other.nodes.begin(), other.nodes.end());
    return joined;
}

String Path::Join(String (*encode)(char)) const {
    String text;
    for (const String& node : nodes) {
        text += '/';
        for (const char c : node) text += encode(c);
    }
    return nodes.empty() ? "/" : text;
}

String Path::toPosix() const {
    return Join(EncodePosix);
}

String Path::toVxcp() const {
    return Join(EncodeVxcp);
}

String Path::toDbPath() const {
    return Join(EncodeDbPath);
}

String Path::toWindows() const {
    String text{IsLetter(drive) ? drive : '?', ':'};
    for (const String& node : nodes) text += '\\' + node;
    return text;
}

Path Path::fromPosix(const String& path) {
    return Split(path, '/', DecodePosix);
}

Path Path::fromDbPath(const String& path) {
    return Split(path, '/', DecodeDbPath);
}

Path Path::fromWindows(const String& path) {
    const bool hasDrive = path.size() >= 2 && path[1] == ':';
    Path result = Split(std::string_view(path).substr(hasDrive ? 2 : 0), '\\',
                        [](std::string_view node) { return String(node); });
    if (hasDrive) result.setDrive(path[0]);
    return result;
}

String Path::toSystemName(const String& posixPath) {
    String name = posixPath;
    // Stepping past the "%" that remains keeps it from pairing with the next one: "%%%%" becomes
    // "%%", not "%".
    for (size_t at = 0; (at = name.find("%%", at)) != String::npos; ++at) name.erase(at, 1);
    return name;
}

String Path::getName() const {
    return nodes.empty() ? String() : nodes.back();
}

String Path::getBaseName() const {
    const String name = getName();
    // Without a dot, rfind gives npos and the whole name stays; "a.tar.gz" gives "a.tar", and
    // ".profile" gives the empty text.
    return name.substr(0, name.rfind('.'));
}

}  // namespace Varnox
