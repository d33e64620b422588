/*
 * Carries out the commands on MIDI input drivers, devices and ports, and connects sampler channels
 * to them. Clients name a device by its number, which GetDevice() turns into the object, while
 * GetMidiInputDeviceIndex() goes the other way for a device just created. Driver queries go to the
 * device factory, and everything about existing devices goes to the sampler. The two handlers that
 * set a parameter send a device notification afterwards, so clients can follow the change.
 */
#include "Sampler.h"
#include "drivers/midi/MidiInputDeviceFactory.h"
#include "drivers/midi/MidiInputPort.h"
#include "network/DeviceIndex.h"
#include "network/Notifier.h"
#include "network/VXCPHandler.h"
#include "network/commands/Devices.h"

namespace Varnox {

namespace {

using Factory = MidiInputDeviceFactory;

MidiInputDevice& GetDevice(const Sampler& sampler, unsigned device) {
    return FindDevice(sampler.GetMidiInputDevices(), device, "MIDI input");
}

String Title(unsigned device) {
    return "MIDI input device " + ToString(device);
}

// Returns the port's parameter container by value, and throws if the device has no such port. The
// caller may replace the start of the message: for port 3 the default reads "There is no MIDI
// input port with index 3."
auto PortParameters(MidiInputDevice& device, unsigned port,
                    const char* missing = "There is no MIDI input port with index ") {
    MidiInputPort* found = device.GetPort(port);
    if (!found) throw Exception(missing + ToString(port) + '.');
    return found->PortParameters();
}

}  // namespace

int VXCPHandler::GetMidiInputDeviceIndex(const MidiInputDevice* device) const {
    return DeviceIndex(sampler.GetMidiInputDevices(), device);
}

VXCPResultSet VXCPHandler::GetAvailableMidiInputDrivers() {
    return NumberAnswer(Factory::AvailableDrivers().size());
}

VXCPResultSet VXCPHandler::ListAvailableMidiInputDrivers() {
    return Answer(Factory::AvailableDriversAsString());
}

VXCPResultSet VXCPHandler::GetMidiInputDriverInfo(const String& driver) {
    return DescribeDriver<Factory>(driver);
}

VXCPResultSet VXCPHandler::GetMidiInputDriverParameterInfo(const String& driver, const String& name,
                                                           const KeyValues& dependencies) {
    return DescribeParameter(*Factory::GetDriverParameter(driver, name), dependencies);
}

VXCPResultSet VXCPHandler::CreateMidiInputDevice(const String& driver,
                                                 const KeyValues& parameters) {
    // The sampler returns a pointer, but the client needs a number for its later commands, so the
    // new device is looked up among the sampler's devices.
    return Answer(GetMidiInputDeviceIndex(sampler.CreateMidiInputDevice(driver, parameters)));
}

void VXCPHandler::DestroyMidiInputDevice(unsigned device) {
    sampler.DestroyMidiInputDevice(&GetDevice(sampler, device));
}

VXCPResultSet VXCPHandler::GetMidiInputDeviceCount() {
    return NumberAnswer(sampler.MidiInputDevices());
}

VXCPResultSet VXCPHandler::GetMidiInputDevices() {
    return IndexListAnswer(sampler.GetMidiInputDevices());
}

VXCPResultSet VXCPHandler::GetMidiInputDeviceInfo(unsigned device) {
    return DescribeDevice(GetDevice(sampler, device));
}

void VXCPHandler::SetMidiInputDeviceParameter(unsigned device, const String& name,
                                              const String& value) {
    // Throws if the value cannot be set, and then the notification below is not sent.
    SetDeviceParameter(GetDevice(sampler, device), Title(device), name, value);
    notifier.SendVXCPNotify(VXCPEvent::MIDI_INPUT_DEVICE_INFO, device);
}

VXCPResultSet VXCPHandler::GetMidiInputPortInfo(unsigned device, unsigned port) {
    return DescribeValues(PortParameters(GetDevice(sampler, device), port));
}

VXCPResultSet VXCPHandler::GetMidiInputPortParameterInfo(unsigned device, unsigned port,
                                                         const String& name) {
    // This command words its errors in a way of its own, and front-ends match the words.
    MidiInputDevice& found = FindDevice(sampler.GetMidiInputDevices(), device, "midi input");
    // Kept in a variable because PortParameters() returns a temporary, and the parameter found in
    // it is still needed while it is being described.
    const auto parameters = PortParameters(found, port, "Midi input device does not have port ");
    return DescribeParameter(
        FindOrThrow(parameters, name, "Midi port does not provide a parameter '" + name + "'."));
}

void VXCPHandler::SetMidiInputPortParameter(unsigned device, unsigned port, const String& name,
                                            const String& value) {
    const String missing = Title(device) + " does not have a parameter '" + name + "'";
    // The temporary container lives until the end of this statement, so SetValue() has to be
    // called within it.
    FindOrThrow(PortParameters(GetDevice(sampler, device), port), name, missing).SetValue(value);
    notifier.SendVXCPNotify(VXCPEvent::MIDI_INPUT_DEVICE_INFO, device);
}

void VXCPHandler::SetMIDIInputDevice(unsigned device, unsigned samplerChannel) {
    // The channel is looked up before the argument is evaluated, so if both numbers are wrong, the
    // error is about the channel.
    GetSamplerChannel(samplerChannel).SetMidiInputDevice(&GetDevice(sampler, device));
}

void VXCPHandler::SetMIDIInputType(String driver, unsigned samplerChannel) {
    // Comes first, so that an unknown channel throws before a device is created for it.
    SamplerChannel& channel = GetSamplerChannel(samplerChannel);
    if (driver == "Alsa") driver = "ALSA";  // as older front-ends spell it
    // A device of this driver that already exists is shared as it is, and its port count is left
    // alone. Only when there is none is one created, with default parameters and then a single
    // port.
    MidiInputDevice* device = FindDeviceOfDriver(sampler.GetMidiInputDevices(), driver);
    if (!device) {
        device = sampler.CreateMidiInputDevice(driver, {});
        SetDeviceParameter(*device, Title(GetMidiInputDeviceIndex(device)), "PORTS", "1");
    }
    // Sets only the device. SetMIDIInput() is the command that also picks the port and the MIDI
    // channel.
    channel.SetMidiInputDevice(device);
}

void VXCPHandler::SetMIDIInput(unsigned device, unsigned port, unsigned midiChannel,
                               unsigned samplerChannel) {
    GetSamplerChannel(samplerChannel)
        .SetMidiInput(&GetDevice(sampler, device), port, static_cast<midi_chan_t>(midiChannel));
}

}  // namespace Varnox
