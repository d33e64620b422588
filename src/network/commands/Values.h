#pragma once

// The arguments and answers that commands of several topics have in common.

#include <cmath>
#include <limits>
#include <vector>

#include "common/CommaList.h"
#include "common/Path.h"
#include "common/global_private.h"
#include "network/VXCPResultSet.h"

namespace Varnox {

/// A volume or a level. An infinite one would fill the output with NaNs.
inline float CheckedGain(double value) {
    if (std::abs(value) > std::numeric_limits<float>::max()) throw Exception("Value out of range");
    return static_cast<float>(value);
}

/// The master volume, from SET VOLUME or from a plug-in's state text.
inline double CheckedMasterVolume(double volume) {
    CheckedGain(volume);
    if (volume < 0) throw Exception("Volume may not be negative");
    return volume;
}

/// The system would take a zero byte for the end of the name, and open some other file.
inline const String& CheckedFileName(const String& file) {
    if (file.find('\0') != String::npos) throw Exception("Invalid file name");
    return file;
}

/// A file name in the form that a command would accept between quotes.
inline String FileNameText(const String& file) {
    return file.empty() || file == "NONE" ? file : Path::fromPosix(file).toVxcp();
}

/// The answer that is a single number.
template <class Number>
VXCPResultSet NumberAnswer(Number number) {
    return VXCPResultSet(ToString(number));
}

/// The numbers that `numberAt` gives for 0 up to `count`, joined by commas.
template <class NumberAt>
String NumberList(size_t count, NumberAt numberAt) {
    std::vector<String> numbers;
    for (size_t i = 0; i < count; ++i) numbers.push_back(ToString(numberAt(i)));
    return CommaList(numbers);
}

/// The answer that lists the keys of a map of channels or devices.
template <class Map>
VXCPResultSet IndexListAnswer(const Map& map) {
    return VXCPResultSet(CommaList(map, [](const auto& entry) { return ToString(entry.first); }));
}

}  // namespace Varnox
