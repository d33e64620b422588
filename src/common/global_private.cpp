/*
 * Holds the process-wide settings with their starting values, and the parsers for decimal and hex
 * text.
 */
#include "common/global_private.h"

#include <locale>
#include <sstream>

#include "common/Exception.h"

// Initialised at compile time, so constructors of static objects elsewhere can already read them.
constinit std::atomic<int> GLOBAL_MAX_VOICES = 64;
constinit std::atomic<int> GLOBAL_MAX_STREAMS = 90;
constinit std::atomic<double> GLOBAL_VOLUME = 0.35;

static_assert(std::atomic<double>::is_always_lock_free, "the audio thread reads GLOBAL_VOLUME");

int ToInt(const std::string& text) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    int value = 0;
    // "12abc" gives 12; an integer too large for int throws as well.
    if (!(stream >> value)) throw Varnox::Exception("Not an integer");
    return value;
}

int hexToNumber(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return 0;
}

int hexsToNumber(char low, char high) {
    // ('A', '3') gives 16 * 3 + 10 = 58.
    return 16 * hexToNumber(high) + hexToNumber(low);
}
