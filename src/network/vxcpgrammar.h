#pragma once

// What the grammar in vxcp.y is written in terms of.

#include <map>
#include <span>
#include <string_view>
#include <utility>

#include "common/CommaList.h"
#include "common/Path.h"
#include "common/global_private.h"
#include "common/midi.h"
#include "network/Client.h"
#include "network/VXCPEvent.h"
#include "network/VXCPHandler.h"

namespace Varnox {

/// The value of a grammar symbol.
struct _YYSTYPE {
    union {
        double dotnumValue = 0;
        char charValue;
        bool boolValue;
        int numberValue;
        fill_response_t fillValue;
        MidiInstrumentMapper::mode_t modeValue;
        VXCPEvent::event_t eventValue;
    };
    String stringValue;
    VXCPHandler::KeyValues keyValMap;
    Path pathValue;
};

enum class Outcome { answer, silence, quit };

/// The line being parsed.
struct yyparse_param_t {
    yyparse_param_t(Client& client, std::string_view text) : client(client), text(text) {}

    /// The bytes of the line, then CR and LF. A zero ends the input.
    char NextByte();

    /// Notes a syntax error at the last byte read.
    void Fail(const String& message);

    Client& client;
    const std::string_view text;
    size_t column = 0;  ///< bytes read so far
    String sLastError;
    Outcome outcome = Outcome::answer;
};

/// Runs the generated parser, which calls the handler and lets its exceptions through.
void Parse(yyparse_param_t& line, VXCPHandler& handler, VXCPResultSet& answer);

inline constexpr auto kModeUnchanged = MidiInstrumentMapper::UNCHANGED;

constexpr bool isExtendedAsciiChar(char byte) {
    return (byte & 0x80) != 0;
}

/// Least significant digit first. Wraps at 256.
constexpr char octalsToNumber(char d0, char d1 = '0', char d2 = '0') {
    return static_cast<char>((d2 - '0') * 64 + (d1 - '0') * 8 + (d0 - '0'));
}

/// Clamped to the largest int, so that a huge number never wraps round to a valid index.
int ToNumber(std::string_view digits);

double ToDecimal(const String& whole, const String& fraction);

}  // namespace Varnox
