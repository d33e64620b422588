#pragma once

namespace Varnox {

/// What an engine channel listens to on its port: one MIDI channel, 0 to 15, or all of them.
enum midi_chan_t : unsigned { midi_chan_all = 16 };

}  // namespace Varnox
