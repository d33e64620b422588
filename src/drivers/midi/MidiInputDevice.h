#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/ListenerList.h"
#include "common/Listeners.h"
#include "drivers/CreationParameters.h"
#include "drivers/Device.h"
#include "drivers/midi/MidiInputException.h"
#include "drivers/midi/MidiInputPort.h"

namespace Varnox {

class Sampler;

/// The base of every MIDI driver's device, which owns its ports. It takes no lock: it is for
/// control threads, one at a time, and a driver's MIDI thread keeps to the ports.
class MidiInputDevice : public Device {
public:
    class ParameterActive : public ParameterActiveBase {
    public:
        using ParameterActiveBase::ParameterActiveBase;

    protected:
        void OnSetValue(bool active) override;
    };

    /// Refuses to remove a port that is in use.
    class ParameterPorts : public DeviceCreationParameterInt {
    public:
        using DeviceCreationParameterInt::DeviceCreationParameterInt;
        ParameterPorts() { InitWithDefault(); }
        static String Name() { return "PORTS"; }
        String Description() const override { return "Number of ports"; }
        optional<int> DefaultAsInt(const ParameterTexts&) const override { return 1; }
        optional<int> RangeMinAsInt(const ParameterTexts&) const override { return 1; }
        optional<int> RangeMaxAsInt(const ParameterTexts&) const override { return 100; }

    protected:
        void OnSetValue(int count) override;
    };

    struct PortUse {
        unsigned samplerChannel;
        int port;
    };
    /// Lists the sampler channels that listen to this device, in the order of their indices.
    using PortsInUseQuery = std::function<std::vector<PortUse>()>;

    virtual void Listen() = 0;
    virtual void StopListen() = 0;

    unsigned PortCount() const { return static_cast<unsigned>(Ports.size()); }
    /// Throws MidiInputException from PortCount() up. Null for a gap in a driver's numbering.
    MidiInputPort* GetPort(unsigned portNumber) const;

    /// Any thread. May be null.
    Sampler* GetSampler() const { return pSampler; }
    /// For the sampler. Without a query no port counts as in use.
    void SetPortsInUseQuery(PortsInUseQuery query) { portsInUse = std::move(query); }

    void AddMidiPortCountListener(MidiPortCountListener* listener);
    void RemoveMidiPortCountListener(MidiPortCountListener* listener);

protected:
    /// There are no ports yet: a driver's constructor acquires them.
    MidiInputDevice(DriverParameters parameters, Sampler* sampler)
        : Device(std::move(parameters)), pSampler(sampler) {}

    /// The port must have a number that is not in use. Throws MidiInputException to refuse.
    virtual std::unique_ptr<MidiInputPort> CreateMidiPort() = 0;

    /// Adds ports, or removes the highest ones, until there are `count`. When one cannot be made,
    /// those that were added are removed again.
    void AcquirePorts(unsigned count);

    void fireMidiPortCountChanged(int newCount);
    void fireMidiPortToBeRemoved(MidiInputPort* port);
    void fireMidiPortAdded(MidiInputPort* port);

    /// A driver whose ports need its own members clears this in its destructor.
    std::map<int, std::unique_ptr<MidiInputPort>> Ports;

private:
    void AddPort();
    void ShrinkTo(unsigned count);
    void RequireUnusedFrom(int firstPort) const;

    Sampler* const pSampler;
    PortsInUseQuery portsInUse;
    ListenerList<MidiPortCountListener*> portCountListeners;
};

}  // namespace Varnox
