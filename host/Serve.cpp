#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "Commands.h"
#include "ConsoleWatch.h"
#include "Descriptor.h"
#include "MidiStream.h"
#include "Output.h"
#include "Pacer.h"
#include "Rack.h"

namespace host {
namespace {

/// A MIDI device file or FIFO, or nothing.
class MidiSource {
public:
    explicit MidiSource(const std::string& path)
        : source(path.empty() ? -1 : OpenInput(path, O_NONBLOCK)) {}

    int Input() const { return source; }

    /// Never waits. Hands the rack all that has arrived, for `frame` of a block of `frames`, or as
    /// much as such a block can send. False when there is nothing after all, or no more room: a
    /// source that has nothing now may get a new writer later, and a keyboard that is unplugged
    /// must not stop the sound.
    bool ForwardTo(Rack& rack, uint64_t frame, uint32_t frames) {
        const auto at = static_cast<uint32_t>(std::min<uint64_t>(frame, frames - 1));
        uint8_t bytes[4096];
        while (rack.HasRoomIn(frames)) {
            const ssize_t count = read(source, bytes, sizeof bytes);
            if (count <= 0) return count < 0 && (errno == EAGAIN || errno == EINTR);
            for (ssize_t i = 0; i < count; ++i)
                if (const auto message = stream.Feed(bytes[i])) rack.Send(*message, at);
        }
        return false;
    }

private:
    Descriptor source;
    MidiStream stream;
};

}  // namespace

std::string Serve(const Options& options) {
    MidiSource midi(options.midi);
    const auto output = options.out.empty()
                            ? nullptr
                            : Output::Open(options.out, options.rate, Output::Recording::Live);
    ConsoleWatch console;
    Rack rack(options);
    std::fputs("varnox-host: listening on port 8888; Ctrl-C stops\n", stderr);

    // What arrives while one block plays takes its place in the next, as a sound card's host
    // does it: so a note keeps its length, whatever the block.
    Pacer pacer(options.rate);
    const auto forward = [&](uint64_t frame) { return midi.ForwardTo(rack, frame, options.block); };
    while (!StopRequested()) {
        const auto samples = rack.Render(options.block);
        if (output) output->Write(samples);
        pacer.Wait(options.block, midi.Input(), forward);
    }
    if (output) output->Finish();
    return rack.Summary(console.NotesShortOfDiskData());
}

}  // namespace host
