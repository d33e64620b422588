#pragma once

#include "support/FakeMidiDevice.h"

namespace Varnox::test {

/// A MIDI device whose parameters show what the server hands to a driver.
class ProbeDevice : public FakeMidiDevice {
public:
    class Cables : public DeviceCreationParameterInt {
    public:
        using DeviceCreationParameterInt::DeviceCreationParameterInt;
        Cables() { InitWithDefault(); }
        static String Name() { return "CABLES"; }
        String Description() const override { return "One for each port"; }
        std::map<String, DeviceCreationParameter*> DependsAsParameters() const override {
            static ParameterPorts ports;
            return {{"PORTS", &ports}};
        }
        optional<int> DefaultAsInt(const ParameterTexts& given) const override {
            return given.contains("PORTS") ? ParameterPorts(given.at("PORTS")).ValueAsInt() : 1;
        }
        optional<int> RangeMaxAsInt(const ParameterTexts& given) const override {
            return DefaultAsInt(given);
        }
    };

    static String Name() { return "PROBE"; }

    ProbeDevice(DriverParameters parameters, Sampler* sampler)
        : FakeMidiDevice(std::move(parameters), sampler) {
        Ports[0] = std::make_unique<Port>(this);
    }

    String Driver() const override { return Name(); }

private:
    struct Raw : DeviceRuntimeParameter {
        String Type() const override { return "STRING"; }
        String Description() const override { return "Keeps its text as it comes"; }
        bool Multiplicity() const override { return true; }
        optional<String> RangeMin() const override { return "low"; }
        optional<String> RangeMax() const override { return "high"; }
        optional<String> Possibilities() const override { return "any"; }
        String Value() const override { return value; }
        void SetValue(const String& text) override { value = text; }
        String value;
    };

    struct Port : MidiInputPort {
        explicit Port(MidiInputDevice* device) : MidiInputPort(device, 0) {
            Parameters["RAW"] = std::make_unique<Raw>();
        }
    };
};

using ProbeDriver =
    MidiInputDeviceFactory::DriverRegistrator<ProbeDevice, ProbeDevice::ParameterActive,
                                              ProbeDevice::ParameterPorts, ProbeDevice::Cables>;

}  // namespace Varnox::test
