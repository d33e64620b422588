#pragma once

#include <string>

/// Plays a short, fixed piece on a gig file through the real engine. The engine may refuse the
/// file; what it plays must be finite, and a reset must leave no voice, stream or instrument
/// behind.
void PlayFile(const std::string& path);
