/*
 * Prints a DLS error to standard output under its own prefix.
 */
#include "sorvel/dls/Exception.h"

#include <iostream>

namespace DLS {

void Exception::PrintMessage() const {
    std::cout << "DLS::Exception: " << Message << std::endl;
}

}  // namespace DLS
