#pragma once

// How tests steer the simulated hardware behind the CoreAudio, AudioToolbox and CoreMIDI stand-ins.
// The build keeps the product from including this.
//
// Any thread but one that a stand-in is calling back on. A signal or a packet is delivered on a
// thread of its own, with no lock held, and has arrived when the call returns.

#include <CoreAudio/AudioHardware.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace simulator {

/// Left alone, the machine has one of these, and it is the default output.
struct AudioDevice {
    AudioDeviceID id = 40;
    std::string name = "Line Out";
    std::string uid = "line-out";
    /// The number of channels in each.
    std::vector<uint32_t> outputStreams = {2};
    double sampleRate = 44100;
    std::vector<AudioValueRange> sampleRates = {{44100, 44100}, {48000, 48000}};
    bool alive = true;
};

/// Tells no listener.
void SetAudioDevices(std::vector<AudioDevice> devices, AudioDeviceID defaultOutput);

void SignalDeviceListChanged();
void SignalDefaultOutputChanged();
void SignalDeviceChanged(AudioDeviceID device);

struct QueueInfo {
    /// 1 for the first queue of the process.
    int serial = 0;
    AudioStreamBasicDescription format{};
    std::string deviceUid;
    std::vector<uint32_t> bufferBytes;
    float volume = 0;
    bool playing = false;
};

/// The audio queues that exist, oldest first.
std::vector<QueueInfo> Queues();

/// From now on queues play only what AdvanceClock() lets them.
void HoldClock();

/// Lets each playing queue play that many frames. Returns what the buffers that ended held, read as
/// 16-bit samples, once their callbacks have returned.
std::vector<int16_t> AdvanceClock(uint32_t frames);

using Packets = std::vector<std::vector<uint8_t>>;

/// As one packet list. False when there is no such destination.
bool SendMidi(std::string_view destination, const Packets& packets);

/// Names, oldest first.
std::vector<std::string> MidiClients();
std::vector<std::string> MidiDestinations();

void NotifyMidiClients(int32_t messageId);

struct Failure {
    /// The name of the function.
    std::string call;
    OSStatus status = -1;
    /// For the property calls. 0 is any.
    uint32_t property = 0;
    /// How many such calls succeed first.
    int after = 0;
};

/// Makes one call do nothing but return that status.
void FailOnce(Failure failure);

/// The strings, audio queues, MIDI clients and destinations that nobody has given back.
int LiveObjects();

/// Makes the machine what it is when left alone: one device, a clock that runs by itself, and no
/// planned failure. What the stand-ins have made stays, and so do the listeners.
void Reset();

}  // namespace simulator
