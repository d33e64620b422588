/*
 * Keeps the one registry of MIDI input drivers, built on first use so that static registrators can
 * run in whatever order.
 */
#include "drivers/midi/MidiInputDeviceFactory.h"

#include "common/Immortal.h"

namespace Varnox {

DriverRegistry& MidiInputDeviceFactory::Registry() {
    static Immortal<DriverRegistry> registry("midi input");
    return *registry;
}

}  // namespace Varnox
