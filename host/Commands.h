#pragma once

#include <string>

#include "Options.h"

namespace host {

// Each returns its closing line once the plug-in is closed and the output complete, or throws
// `Failure`.

/// Plays a MIDI file into the output.
std::string Render(const Options& options);

/// Plays in real time until SIGINT, SIGTERM or SIGHUP.
std::string Serve(const Options& options);

}  // namespace host
