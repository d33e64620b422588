#include "common/Exception.h"

#include <iostream>

namespace Varnox {

void Exception::PrintMessage() const {
    std::cerr << Message() + '\n' << std::flush;
}

}  // namespace Varnox
