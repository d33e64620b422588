#include <fcntl.h>

#include <cstdio>

#include "Commands.h"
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

    /// Never waits. A source that has nothing now may get a new writer later, and a keyboard that
    /// is unplugged must not stop the sound.
    void ForwardTo(Rack& rack) {
        if (source < 0) return;
        uint8_t bytes[512];  // no more than a channel's event queue takes in one block
        const ssize_t count = read(source, bytes, sizeof bytes);
        for (ssize_t i = 0; i < count; ++i)
            if (const auto message = stream.Feed(bytes[i])) rack.Send(*message, 0);
    }

private:
    Descriptor source;
    MidiStream stream;
};

}  // namespace

std::string Serve(const Options& options) {
    MidiSource midi(options.midi);
    const auto output = options.out.empty() ? nullptr : Output::Open(options.out, options.rate);
    Rack rack(options);
    std::fputs("varnox-host: listening on port 8888; Ctrl-C stops\n", stderr);

    Pacer pacer(options.rate);
    while (!StopRequested()) {
        midi.ForwardTo(rack);
        const auto samples = rack.Render(options.block);
        if (output) output->Write(samples);
        pacer.Wait(options.block);
    }
    if (output) output->Finish();
    return rack.Summary();
}

}  // namespace host
