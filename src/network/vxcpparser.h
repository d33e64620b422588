#pragma once

#include <cstddef>
#include <string_view>

namespace Varnox {

class Client;
class VXCPHandler;

/// A longer line is refused.
inline constexpr size_t kMaxLineBytes = 1021;

/// Runs one line, given without its line end, under the control lock, and sends the client its
/// answer. Whatever the command throws becomes an error answer. Returns false after QUIT.
bool RunLine(VXCPHandler& handler, Client& client, std::string_view text);

}  // namespace Varnox
