#pragma once

// Lists as the protocol shows them: `A,B` or `'A','B'`.

#include <functional>
#include <utility>

#include "common/global.h"

namespace Varnox {

/// What `textOf` gives for each item, joined by commas.
template <class Range, class TextOf = std::identity>
String CommaList(const Range& items, TextOf textOf = {}) {
    String list;
    const char* separator = "";
    for (const auto& item : items) list.append(std::exchange(separator, ",")).append(textOf(item));
    return list;
}

/// The keys of a map, which are names.
template <class Map>
String NameList(const Map& map) {
    return CommaList(map, [](const auto& entry) { return entry.first; });
}

inline String Quoted(const String& text) {
    return '\'' + text + '\'';
}

}  // namespace Varnox
