#pragma once

#include <CoreAudio/CoreAudio.h>
#include <CoreFoundation/CoreFoundation.h>

#include <vector>

#include "common/global.h"
#include "drivers/audio/CAListeners.h"

namespace Varnox {

struct CAAudioStream {
    uint32_t words[2];
};

/// What is known of one output device of the audio hardware. A record is a value, for one thread at
/// a time; but each one, copies included, listens to the device list and tells its own listeners
/// when its device has changed. A copy takes over no listener.
class CAAudioDeviceModel final : public CAAudioDeviceListModelListener,
                                 public CAListenerList<CAAudioDeviceModelListener> {
public:
    explicit CAAudioDeviceModel(AudioDeviceID id);
    CAAudioDeviceModel(const CAAudioDeviceModel& other);
    CAAudioDeviceModel& operator=(const CAAudioDeviceModel& other);
    ~CAAudioDeviceModel();

    AudioDeviceID GetID() const { return facts.DeviceID; }
    String GetUID() const { return facts.UID; }
    String GetName() const { return facts.Name; }
    /// Of all its output streams together.
    int GetChannelNumber() const { return facts.ChannelNumber; }
    /// The rate at which it ran when it was scanned.
    int GetDefaultSamplerate() const { return facts.DefaultSamplerate; }
    /// A continuous range shows as its two ends.
    std::vector<int> GetNominalSamplerates() const { return facts.NominalSamplerates; }
    /// Streams are not recorded one by one.
    std::vector<CAAudioStream> GetAudioStreams() const { return {}; }

    void SetName(CFStringRef name) { facts.Name = GetStr(name); }
    void SetUID(CFStringRef uid) { facts.UID = GetStr(uid); }

    /// "Undefined" for null, and empty for a string that is not ASCII. The string is borrowed.
    static String GetStr(CFStringRef string);

    void DeviceChanged(unsigned long deviceId) override;
    void FireDeviceChangedEvent();

private:
    /// Its scan fills in the facts.
    friend class CAAudioDeviceListModel;

    struct Facts {
        AudioDeviceID DeviceID = 0;
        String UID;
        String Name;
        int ChannelNumber = 2;
        int DefaultSamplerate = 44100;
        std::vector<int> NominalSamplerates;
    };

    void Init();

    Facts facts;
};

}  // namespace Varnox
