#pragma once

#include <AudioUnit/AudioUnit.h>

#include <memory>
#include <span>
#include <string>

#include "MidiMessage.h"

namespace host {

/// The plug-in's bundle, loaded. It must outlive its units.
class Bundle {
public:
    /// Throws `Failure`.
    explicit Bundle(const std::string& path);

    ComponentEntry Entry() const { return entry; }

private:
    std::unique_ptr<void, int (*)(void*)> library;
    ComponentEntry entry = nullptr;
};

/// One open instance of the plug-in. All but `Call` throw `Failure` when the unit refuses.
class Unit {
public:
    explicit Unit(const Bundle& bundle);
    ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    void Initialize(double sampleRate, uint32_t maxFrames);

    /// For that frame of the next `Render`.
    void Send(MidiMessage message, uint32_t frame = 0);

    /// Fills two buffers of the same length.
    void Render(std::span<float> left, std::span<float> right);

    OSStatus Call(ComponentParameters& call) { return entry(&call, instance.storage); }
    OSStatus Call(ComponentParameters&& call) { return Call(call); }

private:
    void Require(const char* action, ComponentParameters call);

    ComponentEntry entry;
    ComponentInstanceRecord instance{};
    double framesRendered = 0;
};

}  // namespace host
