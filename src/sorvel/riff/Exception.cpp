/*
 * Prints an exception's message to standard output and flushes it.
 */
#include "sorvel/riff/Exception.h"

#include <iostream>

namespace RIFF {

void Exception::PrintMessage() const {
    std::cout << "RIFF::Exception: " << Message << std::endl;
}

}  // namespace RIFF
