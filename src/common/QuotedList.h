#pragma once

#include <vector>

#include "common/global.h"

namespace Varnox {

/// A list of names as the protocol shows it: `'A','B'`.
inline String QuotedList(const std::vector<String>& names) {
    String text;
    for (const String& name : names) text += (text.empty() ? "'" : ",'") + name + "'";
    return text;
}

}  // namespace Varnox
