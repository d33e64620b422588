/*
 * Drives a Core Audio output queue from one dedicated thread. The constructor creates the
 * channels, starts the thread and waits until Main() has tried to build a first queue. From then
 * on the queue's callback, run by that thread's run loop, renders a cycle into each returned
 * buffer and enqueues it again. Play(), Stop() and DeviceChanged() set atomic flags, which Main()
 * acts on between slices, so the queue is touched by no other thread until Close() has joined this
 * one.
 */
#include "drivers/audio/AudioOutputDeviceCoreAudio.h"

#include <algorithm>

#include "drivers/PlatformString.h"
#include "drivers/audio/AudioOutputDeviceFactory.h"
#include "drivers/audio/CAAudioDeviceListModel.h"
#include "drivers/audio/CAStatus.h"
#include "drivers/audio/CoreAudioParameters.h"

namespace Varnox {
namespace {

using CoreAudio = AudioOutputDeviceCoreAudio;

const Immortal<AudioOutputDeviceFactory::DriverRegistrator<
    CoreAudio, CoreAudio::ParameterActive, CoreAudio::ParameterSampleRate,
    CoreAudio::ParameterChannels, CoreAudio::ParameterDevice, CoreAudio::ParameterBuffers,
    CoreAudio::ParameterBufferSize>>
    registration;

/// How long a request may have to wait for the thread.
constexpr double kSliceSeconds = 0.2;
constexpr long kSliceMicroseconds = 1e6 * kSliceSeconds;

AudioStreamBasicDescription Interleaved16Bit(unsigned sampleRate, unsigned channels) {
    // Stereo gives 2 * 2 = 4 bytes a frame. Uncompressed audio has one frame to a packet, so both
    // sizes are the same.
    const uint32_t frameBytes = channels * sizeof(int16_t);
    return {
        .mSampleRate = static_cast<double>(sampleRate),
        .mFormatID = kAudioFormatLinearPCM,
        .mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked,
        .mBytesPerPacket = frameBytes,
        .mFramesPerPacket = 1,
        .mBytesPerFrame = frameBytes,
        .mChannelsPerFrame = channels,
        .mBitsPerChannel = 16,
    };
}

/// Clips, and truncates toward zero.
int16_t To16Bit(float sample) {
    // 1.0 scales to 32768, one more than int16_t holds, and is clipped to 32767; -1.0 gives
    // exactly -32768 and 0.5 gives 16384.
    constexpr float kFullScale = 32768;
    const float scaled = kFullScale * sample;
    // This way round a NaN fails the test, and never reaches the cast.
    return static_cast<int16_t>(scaled >= -kFullScale ? std::min(scaled, kFullScale - 1)
                                                      : -kFullScale);
}

}  // namespace

void AudioOutputDeviceCoreAudio::SetAudioDataFormat(AudioStreamBasicDescription* format) {
    *format = Interleaved16Bit(44100, 2);
}

AudioOutputDeviceCoreAudio::AudioOutputDeviceCoreAudio(DriverParameters parameters)
    : AudioOutputDevice(std::move(parameters)),
      Thread(true, true, 1, 0),
      CurrentDevice(ChosenHardware()),
      uiChannels(Parameter<ParameterChannels>().ValueAsInt()),
      uiBufferSize(Parameter<ParameterBufferSize>().ValueAsInt()),
      Format(Interleaved16Bit(Parameter<ParameterSampleRate>().ValueAsInt(), uiChannels)),
      pBuffers(Parameter<ParameterBuffers>().ValueAsInt()),
      PauseRequested(!Parameter<ParameterActive>().ValueAsBool()) {
    // Before the thread starts, because its first fill reads these channels, and after the members
    // are set, because CreateChannel() uses uiChannels and uiBufferSize.
    AcquireChannels(uiChannels);
    try {
        Open();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the listener and
        // the thread have to go here.
        Close();
        throw;
    }
}

AudioOutputDeviceCoreAudio::~AudioOutputDeviceCoreAudio() {
    Close();
}

CAAudioDeviceModel AudioOutputDeviceCoreAudio::ChosenHardware() const {
    const CAAudioDeviceListModel& list = *CAAudioDeviceListModel::GetModel();
    if (list.GetOutputDeviceCount() == 0) throw Exception("No audio output device found");
    int index = 0;
    try {
        index = Parameter<ParameterDevice>().GetDeviceIndex();
    } catch (const Exception&) {
        // A text that is no number selects the first device.
    }
    return list.GetOutputDevice(index);
}

void AudioOutputDeviceCoreAudio::Open() {
    CurrentDevice.AddListener(this);
    if (StartThread() != 0) throw Exception("Could not start thread");
    firstQueueTried.WaitAndUnlockIf(false);
    // Thrown here, since an exception cannot cross from the device's thread to the caller.
    if (firstQueueError) throw Exception(*firstQueueError);
}

void AudioOutputDeviceCoreAudio::Close() {
    // First the hardware stops asking for restarts, then the thread is told to end and joined.
    // Main() leaves its queue behind, and only after the join may this thread dispose of it.
    CurrentDevice.RemoveListener(this);
    Running = false;
    StopThread();
    if (Queue) AudioQueueDispose(Queue, true);
}

std::unique_ptr<AudioChannel> AudioOutputDeviceCoreAudio::CreateChannel(unsigned channelNr) {
    if (channelNr < uiChannels) return std::make_unique<AudioChannel>(channelNr, uiBufferSize);
    // With two channels of its own, channel 2 goes to 0, 3 to 1 and 4 to 0. The target exists
    // already, as AcquireChannels() creates them in ascending order.
    return std::make_unique<AudioChannel>(channelNr, Channel(channelNr % uiChannels));
}

void AudioOutputDeviceCoreAudio::DeviceChanged() {
    Print("Restarting audio queue...\n");
    RestartRequested = true;
}

int AudioOutputDeviceCoreAudio::Main() {
    Print("CoreAudio thread started\n");
    firstQueueError = TryToStartAudioQueue();
    firstQueueTried.Set(true);
    if (firstQueueError) return 0;

    while (Running) {
        if (RestartRequested) RestartAudioQueue();
        ApplyPauseRequest();
        if (Queue) {
            // The queue's callbacks run inside this call. It returns after a slice even if none is
            // due, so that the flags and Running are looked at again.
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, kSliceSeconds, false);
        } else {
            // A run loop with nothing to serve would return at once.
            Sleep(kSliceMicroseconds);
        }
    }
    return 0;
}

/// Returns the message of a failure, which leaves no queue behind.
std::optional<String> AudioOutputDeviceCoreAudio::TryToStartAudioQueue() {
    try {
        CreateAndStartAudioQueue();
        return {};
    } catch (const std::exception& error) {
        DestroyAudioQueue();
        return error.what();
    }
}

void AudioOutputDeviceCoreAudio::CreateAndStartAudioQueue() {
    AudioQueueRef created = nullptr;
    ThrowIfFailed(AudioQueueNewOutput(&Format, HandleOutputBuffer, this, CFRunLoopGetCurrent(),
                                      kCFRunLoopCommonModes, 0, &created),
                  "AudioQueueNewOutput: Error ");
    Queue = created;
    RouteAudioQueue();
    // The buffers belong to the queue and go when it is disposed of, so a restart may overwrite
    // the old pointers.
    for (AudioQueueBufferRef& buffer : pBuffers) {
        ThrowIfFailed(
            AudioQueueAllocateBuffer(Queue, uiBufferSize * Format.mBytesPerFrame, &buffer),
            "AudioQueueAllocateBuffer: Error ");
    }

    const auto watch = [this](AudioQueuePropertyID property) {
        return AudioQueueAddPropertyListener(Queue, property, AudioQueueListener, nullptr);
    };
    PrintIfFailed(watch(kAudioQueueProperty_CurrentDevice),
                  "Failed to register device change listener: ");
    PrintIfFailed(watch(kAudioQueueProperty_IsRunning), "Failed to register running listener: ");
    PrintIfFailed(AudioQueueSetParameter(Queue, kAudioQueueParam_Volume, 1.0f),
                  "AudioQueueSetParameter: Error ");

    // The queue calls back only for buffers it has been given, so each one must be enqueued once
    // before the start; three buffers mean three rendered cycles here.
    FillBuffers();
    PrimeAudioQueue();
    ThrowIfFailed(AudioQueueStart(Queue, nullptr), "AudioQueueStart: Error ");
}

void AudioOutputDeviceCoreAudio::RouteAudioQueue() {
    const PlatformString uid(CurrentDevice.GetUID(), kCFStringEncodingASCII);
    const CFStringRef value = uid.Get();
    // The property is the string reference itself, hence its address and the size of a pointer.
    ThrowIfFailed(AudioQueueSetProperty(Queue, kAudioQueueProperty_CurrentDevice, &value,
                                        sizeof(CFStringRef)),
                  "Failed to set audio device: ");
}

void AudioOutputDeviceCoreAudio::FillBuffers() {
    for (const AudioQueueBufferRef buffer : pBuffers) Refill(buffer);
}

void AudioOutputDeviceCoreAudio::PrimeAudioQueue() {
    ThrowIfFailed(AudioQueuePrime(Queue, 0, nullptr), "AudioQueuePrime: Error ");
}

void AudioOutputDeviceCoreAudio::RestartAudioQueue() {
    DestroyAudioQueue();
    // Before the new queue is filled: while the request stands, no buffer is enqueued.
    RestartRequested = false;
    if (const auto error = TryToStartAudioQueue()) return Exception(*error).PrintMessage();
    // A new queue starts out playing, and ApplyPauseRequest() would see no difference between
    // request and state, so the pause has to be repeated here.
    if (PauseApplied) PauseAudioQueue();
    Print("Audio queue restarted\n");
}

void AudioOutputDeviceCoreAudio::DestroyAudioQueue() {
    if (!Queue) return;
    AudioQueueFlush(Queue);
    AudioQueueStop(Queue, true);
    AudioQueueDispose(Queue, true);
    Queue = nullptr;
}

void AudioOutputDeviceCoreAudio::ApplyPauseRequest() {
    const bool pause = PauseRequested;
    if (pause == PauseApplied) return;
    // Recorded even without a queue, so that a later restart knows whether to pause.
    PauseApplied = pause;
    if (Queue) pause ? PauseAudioQueue() : ResumeAudioQueue();
}

void AudioOutputDeviceCoreAudio::PauseAudioQueue() {
    PrintIfFailed(AudioQueuePause(Queue), "AudioQueuePause: Error ");
}

void AudioOutputDeviceCoreAudio::ResumeAudioQueue() {
    PrintIfFailed(AudioQueuePrime(Queue, 0, nullptr), "AudioQueuePrime: Error ");
    PrintIfFailed(AudioQueueStart(Queue, nullptr), "AudioQueueStart: Error ");
}

void AudioOutputDeviceCoreAudio::HandleOutputBuffer(void* device, AudioQueueRef,
                                                    AudioQueueBufferRef buffer) {
    static_cast<AudioOutputDeviceCoreAudio*>(device)->Refill(buffer);
}

void AudioOutputDeviceCoreAudio::Refill(AudioQueueBufferRef buffer) {
    if (!Running) {
        AudioQueueFlush(Queue);
        AudioQueueStop(Queue, true);
        return;
    }
    // The buffer is not enqueued again; it is disposed of with the old queue.
    if (RestartRequested) return;

    RenderAudio(uiBufferSize);
    Interleave(static_cast<int16_t*>(buffer->mAudioData));
    // The queue plays just this many bytes. 512 stereo frames make 512 * 4 = 2048, the full size
    // allocated.
    buffer->mAudioDataByteSize = uiBufferSize * Format.mBytesPerFrame;
    PrintIfFailed(AudioQueueEnqueueBuffer(Queue, buffer, 0, nullptr),
                  "AudioQueueEnqueueBuffer: Error ");
}

void AudioOutputDeviceCoreAudio::Interleave(int16_t* samples) const {
    // Frame 3 of channel 1 in stereo lands at 3 * 2 + 1 = 7. Further channels need no pass, having
    // been mixed into these.
    for (unsigned channel = 0; channel < uiChannels; ++channel) {
        const float* const source = Channel(channel)->Buffer();
        for (unsigned frame = 0; frame < uiBufferSize; ++frame)
            samples[frame * uiChannels + channel] = To16Bit(source[frame]);
    }
}

}  // namespace Varnox
