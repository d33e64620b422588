/*
 * Handles the commands about engine types, instruments, disk streams, voices and single notes.
 * `SetEngineType` gives a sampler channel its engine channel, but the engine behind that also
 * takes an audio output device, so both must be set before an instrument is loaded or streams and
 * voices are counted. Commands that need the engine itself get it from `GetEngine`, which throws
 * when it is missing. Notes take another way, through the virtual MIDI device that the event
 * handler has for the channel.
 */
#include "Sampler.h"
#include "drivers/midi/VirtualMidiDevice.h"
#include "engines/InstrumentManager.h"
#include "engines/TemporaryEngine.h"
#include "network/EventHandler.h"
#include "network/Solo.h"
#include "network/VXCPHandler.h"
#include "network/commands/Values.h"

namespace Varnox {

namespace {

constexpr char kNoAudioDevice[] = "No audio output device connected to sampler channel";

/// The monitor is told as well, so that the note is reported like one from a keyboard.
bool SendNote(VirtualMidiDevice& monitor, const String& type, uint8_t key, uint8_t velocity) {
    if (type == "NOTE_ON") {
        monitor.SendNoteOnToDevice(key, velocity);
        // This result decides whether the command succeeds; the call before it only informs the
        // monitor.
        return monitor.SendNoteOnToSampler(key, velocity);
    }
    if (type == "NOTE_OFF") {
        monitor.SendNoteOffToDevice(key, velocity);
        return monitor.SendNoteOffToSampler(key, velocity);
    }
    // The type is compared exactly, so "note_on" ends up here, with nothing sent.
    throw Exception("Unknown MIDI message type: " + type);
}

}  // namespace

// An engine channel without an engine is taken to lack an audio output device, hence the wording
// of the error.
Engine& VXCPHandler::GetEngine(unsigned channel) const {
    Engine* engine = GetEngineChannel(channel).GetEngine();
    if (!engine) throw Exception(kNoAudioDevice);
    return *engine;
}

VXCPResultSet VXCPHandler::GetAvailableEngines() {
    return NumberAnswer(EngineFactory::AvailableEngineTypes().size());
}

VXCPResultSet VXCPHandler::ListAvailableEngines() {
    return Answer(EngineFactory::AvailableEngineTypesAsString());
}

VXCPResultSet VXCPHandler::GetEngineInfo(const String& type) {
    const TemporaryEngine engine(type);
    Answer answer;
    answer.Add("DESCRIPTION", _escapeVxcpResponse(engine->Description()));
    answer.Add("VERSION", engine->Version());
    return answer;
}

void VXCPHandler::SetEngineType(const String& type, unsigned channel) {
    GetSamplerChannel(channel).SetEngineType(type);
    // The engine channel is looked up only now because it comes with the type just set. It then
    // has to fit in with a solo that may already be on elsewhere.
    JoinSolo(sampler, GetEngineChannel(channel));
}

// The checks come before the choice of how to load, so a bad request fails at once even for a
// background load. That one returns before the instrument is ready, and the client follows it
// through INSTRUMENT_STATUS.
void VXCPHandler::LoadInstrument(const String& file, unsigned index, unsigned channel,
                                 bool background) {
    const SamplerChannel& wiring = GetSamplerChannel(channel);
    EngineChannel* engineChannel = wiring.GetEngineChannel();
    if (!engineChannel) throw Exception("No engine type assigned to sampler channel yet");
    if (!wiring.GetAudioOutputDevice()) throw Exception(kNoAudioDevice);
    // Called only for the exception it throws; its result is not used.
    CheckedFileName(file);

    if (background) {
        InstrumentManager::LoadInstrumentInBackground({file, index}, engineChannel);
    } else {
        // This call hands over the file and index, which `LoadInstrument` takes no arguments for,
        // so the order is fixed.
        engineChannel->PrepareLoadInstrument(file.c_str(), index);
        engineChannel->LoadInstrument();
    }
}

void VXCPHandler::EditSamplerChannelInstrument(unsigned channel) {
    const EngineChannel& engineChannel = GetEngineChannel(channel);
    if (engineChannel.InstrumentStatus() < 0) {
        throw Exception("No instrument loaded to sampler channel");
    }
    InstrumentManager* manager = GetEngine(channel).GetInstrumentManager();
    if (!manager) throw Exception("Engine does not provide an instrument manager");
    manager->LaunchInstrumentEditor({engineChannel.InstrumentFileName(),
                                     static_cast<unsigned>(engineChannel.InstrumentIndex())});
}

// An engine that does not stream from disk has no buffers to report, which is a normal answer and
// not an error.
VXCPResultSet VXCPHandler::GetBufferFill(fill_response_t form, unsigned channel) {
    const Engine& engine = GetEngine(channel);
    if (!engine.DiskStreamSupported()) return Answer("NA");
    return Answer(form == fill_response_bytes ? engine.DiskStreamBufferFillBytes()
                                              : engine.DiskStreamBufferFillPercentage());
}

VXCPResultSet VXCPHandler::GetStreamCount(unsigned channel) {
    return NumberAnswer(GetEngine(channel).DiskStreamCount());
}

VXCPResultSet VXCPHandler::GetVoiceCount(unsigned channel) {
    return NumberAnswer(GetEngine(channel).VoiceCount());
}

void VXCPHandler::SendChannelMidiData(const String& type, unsigned channel, unsigned key,
                                      unsigned velocity) {
    // Called only for its exceptions, so that a missing channel or engine is reported ahead of any
    // other error.
    GetEngineChannel(channel);
    // Must come before `SendNote`, whose parameters are 8 bits wide: a key of 300 would arrive
    // there as 44.
    if (key > kMaxMidiValue || velocity > kMaxMidiValue) throw Exception("Invalid MIDI message");
    VirtualMidiDevice* monitor = eventHandler.ChannelMonitor(channel);
    if (!monitor) throw Exception("Couldn't find virtual MIDI device");
    if (!SendNote(*monitor, type, key, velocity)) {
        throw Exception("MIDI event failed: " + type + ' ' + ToString(key) + ' ' +
                        ToString(velocity));
    }
}

}  // namespace Varnox
