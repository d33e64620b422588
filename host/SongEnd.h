#pragma once

#include "MidiFile.h"

namespace host {

/// Adds the messages that let go of the keys and pedals still held where the song ends, so that
/// what follows holds their releases.
void LetGoAtTheEnd(Song& song);

}  // namespace host
