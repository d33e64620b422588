#pragma once

#include <array>
#include <random>

#include "support/GigBuilder.h"

namespace Varnox::test {

/// Something of everything that a note can set off.
GigBuilder BusyInstrument();

/// Any channel message but a program change, on the first two MIDI channels. A few have a data byte
/// that MIDI cannot carry.
std::array<uint8_t, 3> RandomMessage(std::minstd_rand& random);

}  // namespace Varnox::test
