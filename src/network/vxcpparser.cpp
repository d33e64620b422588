/*
 * Runs one line of a client through the generated parser and sends the result back. RunLine()
 * counts and echoes the line, Run() holds the control lock while Parse() works and turns
 * exceptions into an error answer. The parser draws its input from NextByte().
 */
#include "network/vxcpparser.h"

#include <charconv>
#include <limits>

#include "ControlLock.h"
#include "common/Console.h"
#include "network/vxcpgrammar.h"
#include "sorvel/riff/Exception.h"

namespace Varnox {

// For "GET" this yields G, E, T, CR, and then LF on each further call. A line above the limit
// yields a zero at once.
char yyparse_param_t::NextByte() {
    if (text.size() > kMaxLineBytes) {
        PrintError("getVXCPCommand: Flex buffer too small, ignoring the command.\n");
        return '\0';
    }
    const size_t position = column++;
    if (position < text.size()) return text[position];
    return position == text.size() ? '\r' : '\n';
}

void yyparse_param_t::Fail(const String& message) {
    sLastError = message + " (line:" + ToString(client.line) + ",column:" + ToString(column) + ')';
}

int ToNumber(std::string_view digits) {
    int number = std::numeric_limits<int>::max();  // stays if the digits do not fit
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return number;
}

// "0" and "5" give 0.5. Four hundred nines before the point give the largest double, and a tiny
// fraction after "0" gives 0.
double ToDecimal(const String& whole, const String& fraction) {
    const String digits = whole + '.' + fraction;
    // What stays if the value is too small or too large for a double.
    double value = ToNumber(whole) == 0 ? 0 : std::numeric_limits<double>::max();
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

namespace {

VXCPResultSet Run(yyparse_param_t& line, VXCPHandler& handler) {
    VXCPResultSet answer;
    const auto fail = [&](const String& message) {
        answer.Error(Exception(message.empty() ? "Unknown error" : message));
    };
    try {
        // Released before a handler below runs, and before RunLine() sends the answer.
        const ControlLock lock;
        Parse(line, handler, answer);
    } catch (const std::exception& error) {
        fail(error.what());
    } catch (const RIFF::Exception& error) {
        fail(error.Message);
    } catch (...) {
        fail("");
    }
    return answer;
}

}  // namespace

bool RunLine(VXCPHandler& handler, Client& client, std::string_view text) {
    // Counted first, because Fail() puts this number into its message.
    ++client.line;
    if (client.echo) client.AnswerClient(String(text) + "\r\n");

    client.ExpectAnswer();
    yyparse_param_t line(client, text);
    const VXCPResultSet answer = Run(line, handler);
    client.AnswerClient(line.outcome == Outcome::silence ? "" : answer.Produce());
    return line.outcome != Outcome::quit;
}

}  // namespace Varnox
