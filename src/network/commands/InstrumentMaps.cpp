/*
 * Carries out the commands on MIDI instrument maps and on the entries in them. The handlers hold
 * no state: they check or convert their arguments, call the static functions of the mapper, and
 * turn the results into answers. An entry is addressed by map, bank and program, and adding and
 * removing build the same kind of key from the last two. Only the query for one entry also needs
 * an engine, to find out the instrument's name.
 */
#include "engines/InstrumentManager.h"
#include "engines/TemporaryEngine.h"
#include "network/VXCPHandler.h"
#include "network/commands/Values.h"

namespace Varnox {

namespace {

using Mapper = MidiInstrumentMapper;

// Writes one {map,bank,program} group for each entry, map by map in the order given. An entry for
// bank 2 and program 5 in map 0 becomes "{0,2,5}", and a map without entries adds nothing.
String ListEntries(const std::vector<int>& maps) {
    std::vector<String> items;
    for (const int map : maps) {
        for (const auto& [key, entry] : Mapper::Entries(map)) {
            items.push_back('{' + ToString(map) + ',' + ToString(key.Bank()) + ',' +
                            ToString(key.program) + '}');
        }
    }
    return CommaList(items);
}

/// Known only while the instrument is loaded.
String InstrumentName(const Mapper::entry_t& entry) {
    // The entry stores only the engine's name, so an engine of that type is made for this one
    // question and goes away on return. An engine type without an instrument manager gives an
    // empty name.
    const TemporaryEngine engine(entry.EngineName);
    InstrumentManager* manager = engine->GetInstrumentManager();
    return manager ? manager->GetInstrumentName({entry.InstrumentFile, entry.InstrumentIndex}) : "";
}

const char* LoadModeText(Mapper::mode_t mode) {
    switch (mode) {
        case Mapper::ON_DEMAND: return "ON_DEMAND";
        case Mapper::ON_DEMAND_HOLD: return "ON_DEMAND_HOLD";
        case Mapper::PERSISTENT: return "PERSISTENT";
        // Also reached for UNCHANGED, which the mode type has but which is no mode that an answer
        // can report.
        default: throw Exception("entry reflects invalid LOAD_MODE, consider this as a bug!");
    }
}

}  // namespace

VXCPResultSet VXCPHandler::AddMidiInstrumentMap(const String& name) {
    return Answer(Mapper::AddMap(name));
}

void VXCPHandler::RemoveMidiInstrumentMap(unsigned map) {
    Mapper::RemoveMap(map);
}

void VXCPHandler::RemoveAllMidiInstrumentMaps() {
    Mapper::RemoveAllMaps();
}

VXCPResultSet VXCPHandler::GetMidiInstrumentMaps() {
    return NumberAnswer(Mapper::GetMapCount());
}

VXCPResultSet VXCPHandler::ListMidiInstrumentMaps() {
    return Answer(CommaList(Mapper::Maps(), [](int map) { return ToString(map); }));
}

VXCPResultSet VXCPHandler::GetMidiInstrumentMap(unsigned map) {
    Answer answer;
    answer.Add("NAME", _escapeVxcpResponse(Mapper::MapName(map)));
    answer.Add("DEFAULT", static_cast<int>(map) == Mapper::GetDefaultMap());
    return answer;
}

void VXCPHandler::SetMidiInstrumentMapName(unsigned map, const String& name) {
    Mapper::RenameMap(map, name);
}

void VXCPHandler::AddOrReplaceMIDIInstrumentMapping(unsigned map, unsigned bank, unsigned program,
                                                    const String& engine, const String& file,
                                                    unsigned index, double volume,
                                                    Mapper::mode_t loadMode, const String& name,
                                                    bool modal) {
    // Both checks run while the entry is being built, before the mapper is called, so a refused
    // argument leaves the map as it was. A volume of 1e39, for example, does not fit a float and
    // throws here.
    const Mapper::entry_t entry{engine,   CheckedFileName(file), index,
                                loadMode, CheckedGain(volume),   name};
    // Only a persistent entry can be handed over for background work, and only if the client did
    // not ask for a modal call. A persistent entry with modal set gives false, and so does an
    // on-demand entry without it.
    const bool background = !modal && loadMode == Mapper::PERSISTENT;
    Mapper::AddOrReplaceEntry(map, midi_prog_index_t::FromBank(bank, program), entry, background);
}

void VXCPHandler::RemoveMIDIInstrumentMapping(unsigned map, unsigned bank, unsigned program) {
    Mapper::RemoveEntry(map, midi_prog_index_t::FromBank(bank, program));
}

VXCPResultSet VXCPHandler::GetMidiInstrumentMapping(unsigned map, unsigned bank, unsigned program) {
    const Mapper::entry_t entry = Mapper::GetEntry(map, bank, program);
    Answer answer;
    answer.Add("NAME", _escapeVxcpResponse(entry.Name));
    answer.Add("ENGINE_NAME", entry.EngineName);
    answer.Add("INSTRUMENT_FILE", FileNameText(entry.InstrumentFile));
    answer.Add("INSTRUMENT_NR", ToString(entry.InstrumentIndex));
    // Unlike the other fields, this one is not stored in the entry but looked up now, which costs
    // a temporary engine for each query.
    answer.Add("INSTRUMENT_NAME", _escapeVxcpResponse(InstrumentName(entry)));
    answer.Add("LOAD_MODE", LoadModeText(entry.LoadMode));
    answer.Add("VOLUME", entry.Volume);
    return answer;
}

VXCPResultSet VXCPHandler::GetMidiInstrumentMappings(unsigned map) {
    return NumberAnswer(Mapper::GetInstrumentCount(map));
}

VXCPResultSet VXCPHandler::GetAllMidiInstrumentMappings() {
    return NumberAnswer(Mapper::GetInstrumentCount());
}

VXCPResultSet VXCPHandler::ListMidiInstrumentMappings(unsigned map) {
    // The braces make a list that holds this one map, not a vector of that length. They also
    // forbid narrowing, hence the cast from unsigned.
    return Answer(ListEntries({static_cast<int>(map)}));
}

VXCPResultSet VXCPHandler::ListAllMidiInstrumentMappings() {
    return Answer(ListEntries(Mapper::Maps()));
}

void VXCPHandler::ClearMidiInstrumentMappings(unsigned map) {
    Mapper::RemoveAllEntries(map);
}

void VXCPHandler::ClearAllMidiInstrumentMappings() {
    // Goes through the maps and empties each in turn. The maps are not removed, unlike in
    // RemoveAllMidiInstrumentMaps().
    for (const int map : Mapper::Maps()) Mapper::RemoveAllEntries(map);
}

}  // namespace Varnox
