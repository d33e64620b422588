#pragma once

#include <string>

namespace Varnox {

/// Every name, path, parameter value and protocol text is a plain byte string.
using String = std::string;

}  // namespace Varnox
