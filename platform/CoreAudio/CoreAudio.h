#pragma once

// A stand-in for as much of CoreAudio as Varnox uses. Its hardware is simulated and makes no sound.

#include <CoreAudio/AudioHardware.h>
#include <CoreAudio/CoreAudioTypes.h>
