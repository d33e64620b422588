/*
 * Plays a whole MIDI file through the rack into a WAV file. The song is read and its length in
 * frames fixed before the output is opened; then one loop sends the events of a block, renders the
 * block, writes it, shows progress and paces itself. Failures and an interruption leave by
 * exception, so the summary is returned only for a finished take.
 */
#include <cmath>
#include <cstdio>

#include "Commands.h"
#include "ConsoleWatch.h"
#include "Descriptor.h"
#include "Failure.h"
#include "MidiFile.h"
#include "Output.h"
#include "Pacer.h"
#include "Rack.h"
#include "SongEnd.h"

namespace host {
namespace {

/// A percentage that overwrites itself, on a terminal only.
class Progress {
public:
    explicit Progress(uint64_t total) : total(total) {}
    ~Progress() {
        if (shown >= 0) std::fputs("\r\033[K", stderr);
    }

    void Show(uint64_t done) {
        // The loop that calls this does not run for a length of 0, so `total` is never 0 here.
        const auto percent = static_cast<int>(100 * done / total);
        if (!onTerminal || percent == shown) return;
        shown = percent;
        std::fprintf(stderr, "\rRendering %3d%%", percent);
    }

private:
    const bool onTerminal = isatty(STDERR_FILENO);
    const uint64_t total;
    int shown = -1;
};

Song ReadSong(const std::string& path) {
    const std::string bytes = ReadInput(path);
    try {
        Song song = ParseMidiFile(bytes);
        LetGoAtTheEnd(song);
        return song;
    } catch (const Failure& failure) {
        throw Failure(path + ": " + failure.what());
    }
}

/// Those that the song sends to, so that each can have a sampler channel of its own.
MidiChannels ChannelsOf(const Song& song) {
    MidiChannels channels;
    for (const Song::Event& event : song.events) channels.set(ChannelOf(event.message.status));
    return channels;
}

}  // namespace

std::string Render(const Options& options) {
    const Song song = ReadSong(options.song);
    // Compared as a double, before any rounding, so that a huge or infinite tail is refused here
    // and never reaches `llround`, whose result would then be unspecified.
    if ((song.seconds + options.tail) * options.rate > Output::kMostWavFrames)
        throw Failure(options.song + " with its tail is too long for a WAV file");
    const auto frameAt = [&](double seconds) -> uint64_t {
        return std::llround(seconds * options.rate);
    };
    const uint64_t length = frameAt(song.seconds + options.tail);

    const auto output = Output::Open(options.out, options.rate);
    ConsoleWatch console;
    Rack rack(options, ChannelsOf(song));
    Progress progress(length);
    Pacer pacer(options.rate * options.speed);

    auto next = song.events.begin();
    for (uint64_t start = 0; start < length; start += options.block) {
        if (StopRequested()) throw Failure("interrupted");
        const uint64_t end = std::min(start + options.block, length);
        // `next` only moves forward, so each event is sent at most once. With blocks of 512, an
        // event at frame 700 waits for the block that starts at 512 and goes in at offset 188.
        for (; next != song.events.end() && frameAt(next->seconds) < end; ++next)
            rack.Send(next->message, frameAt(next->seconds) - start);
        output->Write(rack.Render(end - start));
        progress.Show(end);
        pacer.Wait(end - start);
    }
    output->Finish();
    return rack.Summary(console.NotesShortOfDiskData());
}

}  // namespace host
