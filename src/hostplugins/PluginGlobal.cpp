/*
 * Builds and tears down what plug-in instances share. Construction registers the drivers and the
 * engine type, then brings up the sampler, the control server and the event thread in that order.
 * Destruction first stops both threads and only then clears up behind them, leaving the objects
 * themselves to the members' reverse order.
 */
#include "hostplugins/PluginGlobal.h"

#include "Sampler.h"
#include "common/Immortal.h"
#include "drivers/audio/AudioOutputDeviceFactory.h"
#include "drivers/audio/AudioOutputDevicePlugin.h"
#include "drivers/midi/MidiInputDeviceFactory.h"
#include "drivers/midi/MidiInputDevicePlugin.h"
#include "engines/InstrumentManager.h"
#include "engines/gig/Registration.h"
#include "hostplugins/EventThread.h"
#include "network/VXCPServer.h"

namespace Varnox {
namespace {

constexpr uint16_t kControlPort = 8888;

void RegisterDrivers() {
    // ASIO serves one client in a process, and that is the host.
    AudioOutputDeviceFactory::RemoveDriver("ASIO");

    using Audio = AudioOutputDevicePlugin;
    // As function-local statics, both registrations happen once in a process, even if the last
    // instance closes and a later one builds a new PluginGlobal.
    static const Immortal<AudioOutputDeviceFactory::DriverRegistrator<
        Audio, Audio::ParameterActive, Audio::ParameterSampleRate, Audio::ParameterChannels,
        Audio::ParameterFragmentSize>>
        audio;

    using Midi = MidiInputDevicePlugin;
    static const Immortal<MidiInputDeviceFactory::DriverRegistrator<Midi, Midi::ParameterActive,
                                                                    Midi::ParameterPorts>>
        midi;
}

void Start(Thread& thread) {
    if (thread.StartThread() != 0) throw Exception("Could not start thread");
}

}  // namespace

PluginGlobal::PluginGlobal() {
    RegisterDrivers();
    gig::RegisterEngineType();
    sampler = std::make_unique<Sampler>();

    server = std::make_unique<VXCPServer>(sampler.get(), htonl(INADDR_ANY), htons(kControlPort));
    Start(*server);
    server->WaitUntilInitialized(0, 0);

    event_thread = std::make_unique<EventThread>(sampler.get());
    Start(*event_thread);
}

PluginGlobal::~PluginGlobal() {
    event_thread->StopThread();
    server->StopThread();
    // With the server gone quiet, nobody can queue another load.
    InstrumentManager::CancelBackgroundWork();
    // Done in the destructor's body because the sampler still exists here; the members are
    // destroyed only afterwards.
    server->RemoveListeners();
}

}  // namespace Varnox
