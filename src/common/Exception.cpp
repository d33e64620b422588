/*
 * Prints an exception's message through PrintError(), with percent signs taken literally.
 */
#include "common/Exception.h"

#include "common/Console.h"

namespace Varnox {

void Exception::PrintMessage() const {
    PrintError("%s\n", what());
}

}  // namespace Varnox
