/*
 * Prints the message to standard output under a gig prefix.
 */
#include "sorvel/gig/Exception.h"

#include <iostream>

namespace gig {

void Exception::PrintMessage() const {
    std::cout << "gig::Exception: " << Message << std::endl;
}

}  // namespace gig
