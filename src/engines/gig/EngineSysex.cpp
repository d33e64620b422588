// System exclusive messages: their way to the audio thread, and the three that mean something.

#include <algorithm>
#include <span>

#include "common/Console.h"
#include "common/global_private.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"

namespace Varnox::gig {
namespace {

using Bytes = std::span<const std::uint8_t>;

/// How a message begins, and the data bytes that follow.
template <std::size_t HeaderSize>
struct MessageForm {
    struct HeaderByte {
        std::uint8_t value;
        std::uint8_t mask = 0xFF;
    };

    std::array<HeaderByte, HeaderSize> header;
    std::size_t dataSize;
    std::size_t checksumSize = 0;  ///< It has to be there, but is not verified.

    constexpr std::size_t Size() const { return HeaderSize + dataSize + checksumSize; }

    /// Empty unless the message has this form. A status byte among the data is the end of a
    /// message that was cut short.
    Bytes DataOf(Bytes message) const {
        if (message.size() < Size()) return {};
        for (std::size_t i = 0; i < HeaderSize; ++i) {
            if ((message[i] & header[i].mask) != header[i].value) return {};
        }
        const Bytes data = message.subspan(HeaderSize, dataSize);
        return std::ranges::max(data) <= kMaxMidiValue ? data : Bytes();
    }
};

// The third byte, the device ID, may be anything. The seventh of a GS message is 0x10 plus the
// MIDI channel of the part that it is for.
constexpr MessageForm<5> kMasterVolume{{{{0xF0}, {0x7F}, {0, 0}, {0x04}, {0x01}}}, 2};
constexpr MessageForm<8> kGsInstrumentMap{
    {{{0xF0}, {0x41}, {0, 0}, {0x42}, {0x12}, {0x40}, {0x10, 0xF0}, {0x15}}}, 1};
constexpr MessageForm<8> kGsScaleTuning{
    {{{0xF0}, {0x41}, {0, 0}, {0x42}, {0x12}, {0x40}, {0x10, 0xF0}, {0x40}}},
    midi::kPitchClassCount,
    1};

constexpr std::size_t kGsPartByte = 6;
constexpr int kGsPartMask = 0x0F;
constexpr double kFullMasterVolume = 16383;
constexpr std::size_t kLongestKnownMessage = kGsScaleTuning.Size();

}  // namespace

void Engine::SendSysex(const void* data, unsigned size, MidiInputPort* port) {
    if (event_queue.IsFull()) {
        Print("Engine: Input event queue full!\n");
        return;
    }
    if (size > static_cast<unsigned>(sysex_buffer.write_space())) {
        Print("Engine: Sysex message too large (%d byte) for input buffer (%d byte)!\n",
              static_cast<int>(size), kSysexBufferSize);
        return;
    }
    Event event = EventQueue::Stamp(Event::evt_sysex, Event::kPositionUnknown);
    event.sysex_size = size;
    event.midi_port = port;

    // The event comes last: the audio thread must not see it before its bytes.
    sysex_buffer.write(static_cast<const std::uint8_t*>(data), static_cast<int>(size));
    event_queue.Push(event);
}

/// Each message is handled as it leaves the queue. It needs no room in the event pool, so none can
/// be dropped with its bytes left behind.
void Engine::ImportEvents(unsigned samples) {
    // Counted, so that a sender as fast as this loop cannot keep the cycle here.
    for (int i = 0; i < EventQueue::kSize; ++i) {
        const std::optional<Event> event = event_queue.PopDue(*event_generator, samples);
        if (!event) break;
        ProcessSysex(*event);
    }
}

/// Safe while the MIDI thread goes on sending.
void Engine::DiscardSysex() {
    event_queue.Drain([this](const Event& event) {
        sysex_buffer.increment_read_ptr(static_cast<int>(event.sysex_size));
    });
}

void Engine::ProcessSysex(const Event& event) {
    std::array<std::uint8_t, kLongestKnownMessage> start;
    const Bytes message(start.data(), std::min<std::size_t>(event.sysex_size, start.size()));
    sysex_buffer.get_non_volatile_reader().read(start.data(), static_cast<int>(message.size()));
    sysex_buffer.increment_read_ptr(static_cast<int>(event.sysex_size));

    if (const Bytes volume = kMasterVolume.DataOf(message); !volume.empty()) {
        GLOBAL_VOLUME = (volume[1] << 7 | volume[0]) / kFullMasterVolume;
    } else if (const Bytes map = kGsInstrumentMap.DataOf(message); !map.empty()) {
        SelectInstrumentMap(event.midi_port, message[kGsPartByte] & kGsPartMask, map[0]);
    } else if (const Bytes tuning = kGsScaleTuning.DataOf(message); !tuning.empty()) {
        ScaleTuning cents;
        std::ranges::transform(tuning, cents.begin(),
                               [](int value) { return value - midi::kCentre; });
        AdjustScale(cents);
    }
}

void Engine::SelectInstrumentMap(const MidiInputPort* port, unsigned midiChannel, int map) {
    for (EngineChannel* channel : channels) {
        const midi_chan_t listensTo = channel->MidiChannel();
        if (channel->GetMidiInputPort() != port) continue;
        if (listensTo != midiChannel && listensTo != midi_chan_all) continue;
        if (!channel->TrySetMidiInstrumentMap(map)) return;
    }
}

}  // namespace Varnox::gig
