/*
 * Draws control commands from a weighted table and fills their placeholders, mostly with indices
 * the server lists at that moment. Next() picks a pattern, Fill() replaces its braces from left to
 * right, and Choose() turns the word in a brace into text, asking the server through the client
 * where needed. One random generator serves all the draws, so a seed repeats a sequence only as
 * long as the server gives the same answers.
 */
#include "RandomCommands.h"

#include <sstream>

namespace Varnox::test {
namespace {

struct Pattern {
    // Relative to the sum of all weights: 8 comes up eight times as often as 1, and a new pattern
    // makes the others rarer.
    int weight;
    const char* text;
};

// A brace holds a word that Choose() knows or a number of at least 1; another word makes
// std::stoul throw, and {0} would divide by zero. Equal placeholders are drawn separately. {99}
// gives 0 to 98 without padding, so "0.{99}" becomes 0.5 for a 5, not 0.05.
constexpr Pattern kPatterns[] = {
    {8, "LOAD INSTRUMENT {file} 0 {channel}"},
    {8, "LOAD INSTRUMENT NON_MODAL {file} 0 {channel}"},
    {4, "LOAD INSTRUMENT NON_MODAL {file} 1 {channel}"},
    {3, "ADD CHANNEL"},
    {4, "LOAD ENGINE gig {channel}"},
    {1, "LOAD ENGINE GigEngine {channel}"},
    {2, "REMOVE CHANNEL {channel}"},
    {1, "RESET CHANNEL {channel}"},
    {1, "RESET"},

    {4, "SET CHANNEL AUDIO_OUTPUT_DEVICE {channel} {audio}"},
    {2, "SET CHANNEL AUDIO_OUTPUT_CHANNEL {channel} {2} {4}"},
    {4, "SET CHANNEL MIDI_INPUT {channel} {midi} 0 ALL"},
    {1, "SET CHANNEL AUDIO_OUTPUT_TYPE {channel} COREAUDIO"},
    {2, "SET CHANNEL MIDI_INPUT_TYPE {channel} COREMIDI"},
    {2, "SET CHANNEL MIDI_INPUT_CHANNEL {channel} {2}"},
    {1, "CREATE AUDIO_OUTPUT_DEVICE COREAUDIO"},
    {1, "CREATE AUDIO_OUTPUT_DEVICE Plugin FRAGMENTSIZE={2000}"},
    {1, "CREATE MIDI_INPUT_DEVICE COREMIDI PORTS=2"},
    {2, "DESTROY AUDIO_OUTPUT_DEVICE {audio}"},
    {2, "DESTROY MIDI_INPUT_DEVICE {midi}"},
    {2, "SET AUDIO_OUTPUT_DEVICE_PARAMETER {audio} CHANNELS=4"},
    {1, "SET AUDIO_OUTPUT_DEVICE_PARAMETER {audio} ACTIVE={2}"},
    {1, "SET MIDI_INPUT_DEVICE_PARAMETER {midi} PORTS={3}"},

    {2, "SET VOICES {96}"},
    {3, "SET VOICES {8}"},  // so that notes steal
    {2, "SET STREAMS {48}"},
    {2, "SET VOLUME 0.{99}"},
    {3, "SET CHANNEL VOLUME {channel} {2}.{99}"},
    {2, "SET CHANNEL MUTE {channel} {2}"},
    {1, "SET CHANNEL SOLO {channel} {2}"},
    {4, "SEND CHANNEL MIDI_DATA NOTE_ON {channel} {128} {128}"},
    {2, "SEND CHANNEL MIDI_DATA NOTE_OFF {channel} {128} {128}"},

    {2, "ADD MIDI_INSTRUMENT_MAP"},
    {1, "REMOVE MIDI_INSTRUMENT_MAP {map}"},
    {4, "MAP MIDI_INSTRUMENT {map} 0 {4} gig {file} 0 0.8 {mode}"},
    {4, "MAP MIDI_INSTRUMENT NON_MODAL {map} 0 {4} gig {file} {2} 0.8 {mode}"},
    {1, "UNMAP MIDI_INSTRUMENT {map} 0 {4}"},
    {3, "SET CHANNEL MIDI_INSTRUMENT_MAP {channel} {map}"},
    {3, "SET CHANNEL MIDI_INSTRUMENT_MAP {channel} DEFAULT"},

    {3, "CREATE FX_SEND {channel} {128}"},
    {2, "DESTROY FX_SEND {channel} {2}"},
    {2, "SET FX_SEND LEVEL {channel} {2} 0.{99}"},
    {2, "SET FX_SEND AUDIO_OUTPUT_CHANNEL {channel} {2} {2} {4}"},

    {4, "GET CHANNEL INFO {channel}"},
    {3, "GET CHANNEL BUFFER_FILL PERCENTAGE {channel}"},
    {2, "GET CHANNEL VOICE_COUNT {channel}"},
    {2, "GET MIDI_INSTRUMENT INFO {map} 0 {4}"},
    {2, "GET FILE INSTRUMENT INFO {file} 0"},
};

}  // namespace

std::string RandomCommands::Next() {
    std::vector<int> weights;
    for (const Pattern& pattern : kPatterns) weights.push_back(pattern.weight);
    std::discrete_distribution<size_t> choice(weights.begin(), weights.end());
    // The weights were copied in table order, so the drawn position is also the pattern's index.
    return Fill(kPatterns[choice(random)].text);
}

std::string RandomCommands::Fill(std::string pattern) {
    // Each search starts from the front again, so the inserted text is scanned too and must not
    // contain braces, which also goes for file paths.
    for (size_t open = 0; (open = pattern.find('{')) != std::string::npos;) {
        // In "LOAD ENGINE gig {channel}" the braces are at 16 and 24, so length is 8: nine
        // characters are replaced, and the seven between the braces are the kind. Each opening
        // brace needs its closing one.
        const size_t length = pattern.find('}') - open;
        pattern.replace(open, length + 1, Choose(pattern.substr(open + 1, length - 1)));
    }
    return pattern;
}

std::string RandomCommands::Choose(const std::string& kind) {
    // The list of files must not be empty, or the remainder would divide by zero.
    if (kind == "file") return "'" + files[random() % files.size()] + "'";
    if (kind == "mode") return OneOf("ON_DEMAND,ON_DEMAND_HOLD,PERSISTENT");
    // Asked anew for each placeholder, since commands from any client may have changed the list.
    if (kind == "channel") return OneOf(client.Ask("LIST CHANNELS"));
    if (kind == "audio") return OneOf(client.Ask("LIST AUDIO_OUTPUT_DEVICES"));
    if (kind == "midi") return OneOf(client.Ask("LIST MIDI_INPUT_DEVICES"));
    if (kind == "map") return OneOf(client.Ask("LIST MIDI_INSTRUMENT_MAPS"));
    // The number is an exclusive limit: {128} gives 0 to 127, the range of a MIDI data byte.
    return std::to_string(random() % std::stoul(kind));
}

std::string RandomCommands::OneOf(const std::string& commaSeparated) {
    std::vector<std::string> items;
    std::istringstream list(commaSeparated);
    for (std::string item; std::getline(list, item, ',');) items.push_back(item);
    // An empty answer yields no items, and "0" keeps the command well-formed even though nothing
    // may have that index.
    return items.empty() ? "0" : items[random() % items.size()];
}

}  // namespace Varnox::test
