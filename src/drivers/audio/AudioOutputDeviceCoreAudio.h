#pragma once

#include <AudioToolbox/AudioToolbox.h>

#include <atomic>
#include <optional>
#include <vector>

#include "common/Thread.h"
#include "drivers/audio/AudioOutputDevice.h"
#include "drivers/audio/CAAudioDeviceModel.h"

namespace Varnox {

/// Plays through one output device of the audio hardware, as interleaved 16-bit samples, on the
/// hardware's clock.
///
/// The device's own thread is its audio thread. It keeps an audio queue, renders one cycle for each
/// buffer that the queue hands back, and between two slices of its run loop acts on what the other
/// threads have asked for by a flag. It is joined under the control lock, so it never takes that.
class AudioOutputDeviceCoreAudio : public AudioOutputDevice,
                                   public CAAudioDeviceModelListener,
                                   private Thread {
public:
    // In CoreAudioParameters.h.
    class ParameterDevice;
    class ParameterSampleRate;
    class ParameterChannels;
    class ParameterBuffers;
    class ParameterBufferSize;

    static String Name() { return "COREAUDIO"; }
    static String Description() { return "Apple CoreAudio"; }
    static String Version() { return "1.1"; }

    /// Stereo at 44100 Hz.
    static void SetAudioDataFormat(AudioStreamBasicDescription* format);

    /// Returns once the queue has started. Throws Exception when it cannot.
    explicit AudioOutputDeviceCoreAudio(DriverParameters parameters);
    /// Waits for up to one slice.
    ~AudioOutputDeviceCoreAudio() override;

    /// These three speak of the request, which the queue follows within one slice.
    void Play() override { PauseRequested = false; }
    bool IsPlaying() const override { return !PauseRequested; }
    void Stop() override { PauseRequested = true; }

    unsigned MaxSamplesPerCycle() const override { return uiBufferSize; }
    unsigned SampleRate() const override { return static_cast<unsigned>(Format.mSampleRate); }
    String Driver() const override { return Name(); }

    /// The hardware's thread. Asks for a new queue.
    void DeviceChanged() override;

protected:
    /// The queue's format is fixed, so channels beyond its own are mixed into those, in turn.
    std::unique_ptr<AudioChannel> CreateChannel(unsigned channelNr) override;

private:
    static void HandleOutputBuffer(void* device, AudioQueueRef, AudioQueueBufferRef buffer);
    static void AudioQueueListener(void*, AudioQueueRef, AudioQueuePropertyID) {}

    CAAudioDeviceModel ChosenHardware() const;
    void Open();
    void Close();

    // The device's thread.
    int Main() override;
    std::optional<String> TryToStartAudioQueue();
    void CreateAndStartAudioQueue();
    void RouteAudioQueue();
    void FillBuffers();
    void PrimeAudioQueue();
    void RestartAudioQueue();
    void DestroyAudioQueue();
    void ApplyPauseRequest();
    void PauseAudioQueue();
    void ResumeAudioQueue();
    void Refill(AudioQueueBufferRef buffer);
    void Interleave(int16_t* samples) const;

    CAAudioDeviceModel CurrentDevice;
    const unsigned uiChannels;
    /// In frames.
    const unsigned uiBufferSize;
    const AudioStreamBasicDescription Format;

    // The thread's, for as long as it runs.
    AudioQueueRef Queue = nullptr;  ///< Null from a failed restart to the next change.
    std::vector<AudioQueueBufferRef> pBuffers;
    bool PauseApplied = false;

    std::atomic<bool> Running = true;
    std::atomic<bool> PauseRequested;
    std::atomic<bool> RestartRequested = false;

    Condition firstQueueTried;
    /// Written before that is set.
    std::optional<String> firstQueueError;
};

}  // namespace Varnox
