/*
 * Builds the plug-in units, sets up their sampler through its control connection, and then turns
 * queued MIDI events into summed stereo blocks. After the constructor has loaded the instrument
 * and run the script, the caller alternates between `Send`, which queues events for the next
 * block, and `Render`. `Render` lets `SendPart` cut the block wherever too many events would go
 * out in one call, adds up what the units play, and hands the time taken to `Count`. `totalFrames`
 * ties these together: it is the start of the next block, and the frames of queued events are
 * counted on the same scale.
 */
#include "Rack.h"

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

#include "ControlConnection.h"
#include "Failure.h"

namespace host {
namespace {

std::string Counted(uint64_t count, const std::string& thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

/// Of an error answer to a load, the reason alone.
std::string LoadFailure(const std::string& failure) {
    const std::string answer = ControlConnection::ErrorMessage(failure);
    constexpr std::string_view kCause = "cause: ";
    const size_t cause = answer.find(kCause);
    return cause == std::string::npos ? answer : answer.substr(cause + kCause.size());
}

/// The sampler counts the lines of the connection, not those of the script.
std::string AtScriptLine(const std::string& name, int number, std::string answer) {
    constexpr std::string_view kLine = " (line:", kColumn = ",column:";
    std::string place = name + ":" + std::to_string(number);
    const size_t position = answer.rfind(kLine);
    const size_t column = answer.find(kColumn, position);
    if (position != std::string::npos && column != std::string::npos && answer.ends_with(')')) {
        const size_t digits = column + kColumn.size();
        place += ":" + answer.substr(digits, answer.size() - 1 - digits);
        answer.erase(position);
    }
    return place + ": " + answer;
}

/// The value of a "KEY: value" line of an answer.
std::string Field(const std::string& answer, const std::string& key) {
    std::istringstream lines(answer);
    const std::string start = key + ": ";
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(start)) return line.substr(start.size());
    throw Failure("the sampler does not tell the " + key);
}

/// A new sampler channel with the engine of `model`, on its audio device and MIDI port, that
/// listens to `midiChannel`.
std::string AddChannelLike(ControlConnection& sampler, const std::string& model,
                           const std::string& midiChannel) {
    const std::string info = sampler.Ask("GET CHANNEL INFO " + model);
    const std::string added = sampler.Ask("ADD CHANNEL");  // OK[channel]
    // `OK[3]` gives `3`.
    const size_t start = added.find('[') + 1;
    const std::string channel = added.substr(start, added.find(']') - start);
    sampler.Ask("LOAD ENGINE GIG " + channel);
    sampler.Ask("SET CHANNEL AUDIO_OUTPUT_DEVICE " + channel + " " +
                Field(info, "AUDIO_OUTPUT_DEVICE"));
    sampler.Ask("SET CHANNEL MIDI_INPUT " + channel + " " + Field(info, "MIDI_INPUT_DEVICE") + " " +
                Field(info, "MIDI_INPUT_PORT") + " " + midiChannel);
    return channel;
}

void LoadInstrument(ControlConnection& sampler, const Options& options, MidiChannels own) {
    const std::string instrument =
        ControlConnection::Quote(std::filesystem::canonical(options.instrument)) + " " +
        std::to_string(options.index) + " ";
    const std::string load = "LOAD INSTRUMENT " + instrument;
    try {
        std::vector<std::string> channels;
        std::istringstream list(sampler.Ask("LIST CHANNELS"));
        for (std::string channel; std::getline(list, channel, ',');) channels.push_back(channel);
        if (own.none()) {
            for (const std::string& channel : channels) {
                sampler.Ask("SET CHANNEL MIDI_INPUT_CHANNEL " + channel + " ALL");
                sampler.Ask(load + channel);
            }
            return;
        }
        // The instance's channel plays the first of those MIDI channels, and channels added
        // beside it the others, in their order.
        const std::string first = channels.front();
        // For MIDI channels 0 and 9, 0 goes to `first`; 9 then finds `firstTaken` already true and
        // gets an added channel modelled on `first`.
        bool firstTaken = false;
        for (size_t midi = 0; midi < own.size(); ++midi) {
            if (!own.test(midi)) continue;
            const std::string midiChannel = std::to_string(midi);
            std::string channel = first;
            if (std::exchange(firstTaken, true)) {
                channel = AddChannelLike(sampler, first, midiChannel);
            } else {
                sampler.Ask("SET CHANNEL MIDI_INPUT_CHANNEL " + channel + " " + midiChannel);
            }
            sampler.Ask(load + channel);
        }
    } catch (const Failure& failure) {
        throw Failure("cannot load " + options.instrument + ": " + LoadFailure(failure.what()));
    }
}

void RunScript(ControlConnection& sampler, const std::string& name, const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // The sampler does not answer a blank line or a comment.
        std::erase(line, '\r');
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        try {
            const std::string answer = sampler.Ask(line);
            // Plain confirmations are left out; other answers, such as those to queries, are shown
            // at once.
            if (!answer.starts_with("OK")) std::cout << answer << '\n' << std::flush;
        } catch (const Failure& failure) {
            throw Failure(AtScriptLine(name, number, failure.what()));
        }
    }
}

}  // namespace

Rack::Rack(const Options& options, MidiChannels ownChannels)
    : sampleRate(options.rate), bundle(options.bundle), left(options.block), right(options.block) {
    // Whatever can be found wrong without the sampler comes first, before it starts to talk.
    const bool hasInstrument = !options.instrument.empty();
    // Opened only to learn whether it can be, and closed again; the sampler is given the path, not
    // this descriptor.
    if (hasInstrument) close(OpenInput(options.instrument, O_NONBLOCK));
    const std::string script = options.script.empty() ? "" : ReadInput(options.script);
    ControlConnection::RequireFreePort();

    while (units.size() < options.instances)
        units.emplace_back(bundle).Initialize(options.rate, options.block);

    // The connection comes after the units, because `LoadInstrument` takes the first of the
    // channels that they bring. The script runs last, so it finds the instrument in place and can
    // change its settings.
    if (!hasInstrument && script.empty()) return;
    ControlConnection sampler;
    if (hasInstrument) LoadInstrument(sampler, options, ownChannels);
    RunScript(sampler, options.script, script);
}

void Rack::Send(MidiMessage message, uint32_t frame) {
    // Kept as a frame counted from the first block, so an event that is left over still tells how
    // late it is. Nothing sorts the queue: `SendPart` stops at the first event beyond its part, so
    // one queued out of order would hold back those behind it.
    pending.push_back({totalFrames + frame, message});
}

std::span<const float> Rack::Render(uint32_t frames) {
    // Cleared first because each unit adds to it. `left` and `right` are not resized here, which
    // is why `frames` must not exceed the block size of the options.
    mix.assign(size_t{2} * frames, 0.0f);
    Seconds renderTime{};
    for (uint32_t start = 0; start < frames;) {
        const uint32_t end = SendPart(start, frames);
        const uint32_t length = end - start;
        for (Unit& unit : units) {
            const auto began = std::chrono::steady_clock::now();
            unit.Render({left.data(), length}, {right.data(), length});
            // Covers the units' render calls alone, not the mixing below.
            renderTime += std::chrono::steady_clock::now() - began;

            for (size_t frame = 0; frame < length; ++frame) {
                mix[2 * (start + frame)] += left[frame];
                mix[2 * (start + frame) + 1] += right[frame];
            }
        }
        start = end;
    }
    // What a crowd on the last frames left over opens the next block.
    pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(sent));
    sent = 0;
    Count(frames, renderTime);
    return mix;
}

uint32_t Rack::SendPart(uint32_t start, uint32_t frames) {
    // A part ends on the frame of the first event that does not fit. It has at least one frame, so
    // a crowd of events on one frame goes on in the following frames.
    const uint64_t first = totalFrames + start;
    const std::span<const TimedMessage> waiting = std::span(pending).subspan(sent);
    uint64_t end = totalFrames + frames;
    // With 300 events on the first frame of a 256-frame block, the event at index 256 has that
    // same frame, so the part is held to its least length, 1. The other 44 go out with the second
    // part, each 1 frame late. Had that event been on frame 100, the part would end there and
    // nothing would be late. As `start` is below `frames`, the lower bound never passes the upper
    // one.
    if (waiting.size() > kMostEventsPerCall)
        end = std::clamp(waiting[kMostEventsPerCall].frame, first + 1, end);

    for (const auto& [frame, message] :
         waiting.first(std::min(waiting.size(), kMostEventsPerCall))) {
        // An event on the end frame itself belongs to the next part, even if this one had room for
        // it.
        if (frame >= end) break;
        if (frame < first) {
            ++delayedEvents;
            longestDelay = std::max(longestDelay, first - frame);
        }
        // A unit counts from the start of the part, not of the block; a late event is put on the
        // part's first frame.
        for (Unit& unit : units)
            unit.Send(message, static_cast<uint32_t>(std::max(frame, first) - first));
        ++sent;
    }
    return static_cast<uint32_t>(end - totalFrames);
}

void Rack::Count(uint32_t frames, Seconds renderTime) {
    // Moves on only when the whole block is done, since `SendPart` works out each part from the
    // block's start.
    totalFrames += frames;
    totalTime += renderTime;
    longestTime = std::max(longestTime, renderTime);
    // Late means that rendering took longer than the sound lasts: 256 frames at a rate of 44100
    // allow about 5.8 ms.
    if (renderTime.count() * sampleRate > frames) ++lateBlocks;
}

std::string Rack::Summary(uint64_t notesShortOfDiskData) const {
    using Milliseconds = std::chrono::duration<double, std::milli>;
    std::ostringstream line;
    line << std::fixed << std::setprecision(3) << totalFrames << " frames, render time "
         << Milliseconds(totalTime).count() << " ms, longest block "
         << Milliseconds(longestTime).count() << " ms, " << lateBlocks << " late";
    if (delayedEvents > 0)
        line << ", " << Counted(delayedEvents, "event") << " delayed by up to "
             << Counted(longestDelay, "frame");
    // Events still queued when the summary is asked for, as no later block has taken them.
    if (!pending.empty()) line << ", " << Counted(pending.size(), "event") << " not sent";
    if (notesShortOfDiskData > 0)
        line << ", " << Counted(notesShortOfDiskData, "note") << " short of disk data";
    return line.str();
}

}  // namespace host
