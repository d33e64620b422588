#pragma once

#include <cstdint>
#include <string>

namespace Varnox::test {

/// Empty when this process could listen on TCP `port`. Otherwise says why not, and names the
/// process that listens on it, or whose it is when this user may not see the process.
std::string PortHolder(uint16_t port);

}  // namespace Varnox::test
