/*
 * Turns the bytes of a MIDI file into one list of channel messages with times in seconds.
 * `ParseMidiFile` reads the header, then has `ReadTrack` add the events of each track to a shared
 * list, still in ticks. Only when that list is sorted by tick does a single pass through `Clock`
 * turn ticks into seconds, because a tempo found in one track holds for the others too. Broken
 * input ends in a `Failure` from whichever reader meets it.
 */
#include "MidiFile.h"

#include <algorithm>
#include <optional>

#include "Failure.h"

namespace host {
namespace {

constexpr uint8_t kSysEx = 0xF0;
constexpr uint8_t kSysExContinuation = 0xF7;
constexpr uint8_t kMeta = 0xFF;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;

/// The only way to the file's bytes; it throws rather than read past their end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest(bytes) {}

    bool AtEnd() const { return rest.empty(); }
    size_t Size() const { return rest.size(); }

    std::string_view Take(size_t count) {
        if (count > rest.size()) throw Failure("the MIDI file is cut short");
        const std::string_view taken = rest.substr(0, count);
        rest.remove_prefix(count);
        return taken;
    }

    uint8_t Byte() { return Take(1)[0]; }
    // Reads from a copy, so the byte is still there for the next `Byte`.
    uint8_t Peek() const { return Reader(rest).Byte(); }

    uint32_t BigEndian(int bytes) {
        uint32_t value = 0;
        while (bytes-- > 0) value = value << 8 | Byte();
        return value;
    }

    // Seven bits come from each byte, the highest first, and a byte below 0x80 is the last: 0x81
    // 0x48 gives 1 * 128 + 72 = 200.
    uint32_t VariableLength() {
        constexpr int kMostBytes = 4;
        uint32_t value = 0;
        for (int i = 0; i < kMostBytes; ++i) {
            const uint8_t byte = Byte();
            value = value << 7 | (byte & 0x7F);
            if (byte < 0x80) return value;
        }
        throw Failure("the MIDI file has a broken number");
    }

private:
    std::string_view rest;
};

/// A message, a new tempo, or with neither only a moment that the song reaches.
struct TrackEvent {
    uint64_t tick = 0;
    std::optional<MidiMessage> message = {};
    std::optional<uint32_t> microsecondsPerBeat = {};
};

MidiMessage ReadMessage(Reader& track, uint8_t status) {
    MidiMessage message{.status = status, .data1 = track.Byte()};
    if (DataBytesOf(status) == 2) message.data2 = track.Byte();
    // Status 0 stands for a data byte that came before any status in the track, and is refused
    // here along with the system statuses that `ReadTrack` does not handle.
    if (!IsStatusByte(status) || status >= kFirstSystemStatus || IsStatusByte(message.data1) ||
        IsStatusByte(message.data2))
        throw Failure("the MIDI file has a broken message");
    return message;
}

uint32_t Tempo(Reader data) {
    constexpr int kTempoBytes = 3;
    if (data.Size() < kTempoBytes) throw Failure("the MIDI file has a broken tempo");
    return data.BigEndian(kTempoBytes);
}

void ReadTrack(Reader track, std::vector<TrackEvent>& events) {
    uint64_t tick = 0;
    uint8_t runningStatus = 0;
    while (!track.AtEnd()) {
        tick += track.VariableLength();
        const uint8_t status = IsStatusByte(track.Peek()) ? track.Byte() : runningStatus;
        if (status == kMeta) {
            const uint8_t kind = track.Byte();
            Reader data(track.Take(track.VariableLength()));
            if (kind == kMetaEndOfTrack) break;
            if (kind == kMetaTempo)
                events.push_back({.tick = tick, .microsecondsPerBeat = Tempo(data)});
        } else if (status == kSysEx || status == kSysExContinuation) {
            track.Take(track.VariableLength());
        } else {
            events.push_back({.tick = tick, .message = ReadMessage(track, status)});
            // Only channel messages set it; meta and system exclusive events in between leave it
            // as it was.
            runningStatus = status;
        }
    }
    // Reached by the end-of-track event or by running out of bytes; silence after the last message
    // thus still counts towards the song's length.
    events.push_back({.tick = tick});
}

/// Turns ticks into seconds, for ticks that never go back.
class Clock {
public:
    explicit Clock(uint16_t division) {
        const bool isTimeCode = division & 0x8000;
        if (isTimeCode) {
            // The high byte is a negative frame rate and the low byte the ticks per frame: 0xE728
            // gives 25 * 40 = 1000 ticks a second.
            const int frames = -static_cast<int8_t>(division >> 8);
            const double framesPerSecond = frames == 29 ? 30 / 1.001 : frames;
            ticksPerSecond = framesPerSecond * (division & 0xFF);
        } else {
            constexpr double kBeatsPerSecondAtFirst = 2;
            ticksPerBeat = division;
            ticksPerSecond = kBeatsPerSecondAtFirst * division;
        }
        if (ticksPerSecond == 0) throw Failure("the MIDI file has no time base");
    }

    double SecondsAt(uint64_t tick) const {
        return startSeconds + static_cast<double>(tick - startTick) / ticksPerSecond;
    }

    void SetTempo(uint64_t tick, uint32_t microsecondsPerBeat) {
        if (ticksPerBeat == 0) return;  // time code knows no tempo
        if (microsecondsPerBeat == 0) throw Failure("the MIDI file has a broken tempo");
        // Must be worked out at the old tempo, before the two lines below change what `SecondsAt`
        // counts from.
        startSeconds = SecondsAt(tick);
        startTick = tick;
        ticksPerSecond = 1e6 * ticksPerBeat / microsecondsPerBeat;
    }

private:
    int ticksPerBeat = 0;
    double ticksPerSecond = 0;
    // Where the present tempo began. Counting from there keeps rounding errors from adding up.
    uint64_t startTick = 0;
    double startSeconds = 0;
};

bool StartsWithWholeChunk(Reader file) {
    constexpr size_t kChunkHeaderBytes = 8;
    if (file.Size() < kChunkHeaderBytes) return false;
    file.Take(4);
    return file.BigEndian(4) <= file.Size();
}

}  // namespace

Song ParseMidiFile(std::string_view bytes) {
    constexpr std::string_view kHeaderId = "MThd";
    if (!bytes.starts_with(kHeaderId)) throw Failure("not a Standard MIDI File");
    Reader file(bytes.substr(kHeaderId.size()));

    Reader header(file.Take(file.BigEndian(4)));
    if (header.BigEndian(2) > 1) throw Failure("only MIDI files of format 0 and 1 can be played");
    uint32_t tracksLeft = header.BigEndian(2);
    Clock clock(header.BigEndian(2));

    // Past the tracks that the header counts, a file may hold more, which are played too, and
    // bytes that are no whole chunk, which are not.
    std::vector<TrackEvent> events;
    while (tracksLeft > 0 || StartsWithWholeChunk(file)) {
        const std::string_view id = file.Take(4);
        const Reader chunk(file.Take(file.BigEndian(4)));
        // Chunks of other kinds do not count as tracks, so a header that promises more tracks than
        // there are ends in a `Failure` from `Take`.
        if (id != "MTrk") continue;
        ReadTrack(chunk, events);
        if (tracksLeft > 0) --tracksLeft;
    }
    // Stable, so messages on the same tick keep the order of the file. `Clock` needs ticks that
    // never go back, as `tick - startTick` is unsigned.
    std::ranges::stable_sort(events, {}, &TrackEvent::tick);

    Song song;
    for (const TrackEvent& event : events) {
        song.seconds = clock.SecondsAt(event.tick);
        if (event.message) song.events.push_back({song.seconds, *event.message});
        if (event.microsecondsPerBeat) clock.SetTempo(event.tick, *event.microsecondsPerBeat);
    }
    return song;
}

}  // namespace host
