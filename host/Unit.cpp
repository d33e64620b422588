/*
 * Loads the plug-in's bundle and drives one instance of it through a single entry function, to
 * which every request goes as a selector with its arguments. A unit is opened by its constructor
 * and closed by its destructor; between them, `Initialize` settles the format and block size
 * before any rendering.
 */
#include "Unit.h"

#include <dlfcn.h>

#include <filesystem>

#include "Failure.h"

namespace host {
namespace {

// The call carries the address of `value`, not a copy, so a get writes into the caller's variable,
// which must live until the call is done.
template <class Value>
ComponentParameters PropertyCall(int32_t selector, uint32_t id, uint32_t scope, Value& value) {
    return {.what = selector, .property = {id, scope, 0, &value, sizeof value}};
}

}  // namespace

// The absolute path keeps the loader from searching its own directories for a bare name.
Bundle::Bundle(const std::string& path)
    : library(dlopen(std::filesystem::absolute(path).c_str(), RTLD_NOW | RTLD_LOCAL), dlclose) {
    if (!library) throw Failure(std::string("cannot load the plug-in: ") + dlerror());
    entry = reinterpret_cast<ComponentEntry>(dlsym(library.get(), "PluginAUEntry"));
    if (!entry) throw Failure(path + " is not the plug-in's bundle");
}

Unit::Unit(const Bundle& bundle) : entry(bundle.Entry()) {
    // If this throws, the destructor does not run, so an instance that failed to open is not
    // closed.
    Require("open", {.what = kComponentOpenSelect, .instance = &instance});
}

Unit::~Unit() {
    // Uses `Call` and drops the status, because a throw from a destructor would end the program.
    Call({.what = kComponentCloseSelect, .instance = {}});
}

void Unit::Initialize(double sampleRate, uint32_t maxFrames) {
    AudioStreamBasicDescription format{};
    Require("tell its format",
            PropertyCall(kAudioUnitGetPropertySelect, kAudioUnitProperty_StreamFormat,
                         kAudioUnitScope_Output, format));
    // Only the rate changes; the other fields go back as the unit reported them.
    format.mSampleRate = sampleRate;
    Require("take the sample rate",
            PropertyCall(kAudioUnitSetPropertySelect, kAudioUnitProperty_StreamFormat,
                         kAudioUnitScope_Output, format));
    Require("take the block size",
            PropertyCall(kAudioUnitSetPropertySelect, kAudioUnitProperty_MaximumFramesPerSlice,
                         kAudioUnitScope_Global, maxFrames));
    Require("initialise", {.what = kAudioUnitInitializeSelect, .instance = {}});
}

void Unit::Send(MidiMessage message, uint32_t frame) {
    Require("take MIDI", {.what = kMusicDeviceMIDIEventSelect,
                          .midi = {message.status, message.data1, message.data2, frame}});
}

void Unit::Render(std::span<float> left, std::span<float> right) {
    const auto frames = static_cast<uint32_t>(left.size());
    AudioBuffer buffers[] = {{1, static_cast<uint32_t>(left.size_bytes()), left.data()},
                             {1, static_cast<uint32_t>(right.size_bytes()), right.data()}};
    AudioBufferList list{std::size(buffers), buffers};
    Require("render",
            {.what = kAudioUnitRenderSelect, .render = {0, {framesRendered}, 0, frames, &list}});
    // Reached only after a successful render. Two blocks of 512 are stamped 0 and 512.
    framesRendered += frames;
}

void Unit::Require(const char* action, ComponentParameters call) {
    if (const OSStatus status = Call(call))
        throw Failure(std::string("the plug-in failed to ") + action + " (status " +
                      std::to_string(status) + ")");
}

}  // namespace host
