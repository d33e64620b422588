#include "SongEnd.h"

#include <array>
#include <bitset>

namespace host {
namespace {

constexpr int kChannels = 16;
constexpr int kKeys = 128;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kAllSoundOff = 120;
constexpr uint8_t kResetAllControllers = 121;
constexpr uint8_t kAllNotesOff = 123;
constexpr uint8_t kPedalDown = 64;  ///< And above.
/// A note-off that the song did not send has no velocity of its own.
constexpr uint8_t kPlainVelocity = 64;

constexpr std::array<uint8_t, 2> kPedals = {64, 66};  // sustain, sostenuto

/// What one MIDI channel holds down.
struct Held {
    std::bitset<kKeys> keys;
    std::bitset<kPedals.size()> pedals;

    void Follow(const MidiMessage& message) {
        const uint8_t kind = KindOf(message.status);
        if (kind == kNoteOn && message.data2 > 0) {
            keys.set(message.data1);
        } else if (kind == kNoteOff || kind == kNoteOn) {
            keys.reset(message.data1);
        } else if (kind == kControlChange) {
            FollowController(message.data1, message.data2);
        }
    }

    void FollowController(uint8_t controller, uint8_t value) {
        if (controller == kAllSoundOff || controller == kAllNotesOff) keys.reset();
        if (controller == kResetAllControllers) pedals.reset();
        for (size_t i = 0; i < kPedals.size(); ++i)
            if (controller == kPedals[i]) pedals.set(i, value >= kPedalDown);
    }
};

}  // namespace

void LetGoAtTheEnd(Song& song) {
    std::array<Held, kChannels> held;
    for (const Song::Event& event : song.events)
        held[ChannelOf(event.message.status)].Follow(event.message);

    for (uint8_t channel = 0; channel < kChannels; ++channel) {
        const auto letGo = [&](MidiMessage message) {
            message.status |= channel;
            song.events.push_back({song.seconds, message});
        };
        for (uint8_t key = 0; key < kKeys; ++key)
            if (held[channel].keys.test(key)) letGo({kNoteOff, key, kPlainVelocity});
        // The pedals last, so that they let go of the keys just released too.
        for (size_t i = 0; i < kPedals.size(); ++i)
            if (held[channel].pedals.test(i)) letGo({kControlChange, kPedals[i], 0});
    }
}

}  // namespace host
