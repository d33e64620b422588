/*
 * Keeps the process-wide maps from MIDI bank and program to an instrument file, its engine and its
 * volume. The maps sit in one table behind one mutex; methods read or change them inside WithMaps,
 * take copies out, and fire events only once the lock is released. Load modes are passed to the
 * instrument manager of a temporary engine when an entry is added, and asked for there when
 * entries are listed. A program change takes a shorter path that looks at the table alone.
 */
#include "drivers/midi/MidiInstrumentMapper.h"

#include <array>
#include <atomic>
#include <mutex>

#include "common/Console.h"
#include "common/Ids.h"
#include "common/Immortal.h"
#include "common/ListenerList.h"
#include "common/Listeners.h"
#include "common/global_private.h"
#include "engines/EngineChannel.h"
#include "engines/InstrumentManager.h"
#include "engines/TemporaryEngine.h"
#include "sorvel/RIFF.h"

namespace Varnox {
namespace {

using entry_t = MidiInstrumentMapper::entry_t;

// What DefaultMap holds while no map is the default.
constexpr int kNoMap = -1;

struct MidiInstrumentMap {
    String name;
    /// Their load modes mean nothing: the instrument manager keeps those.
    std::map<midi_prog_index_t, entry_t> entries{};

    int Count() const { return static_cast<int>(entries.size()); }
};

/// The ids that a MIDI message can select, mirrored for the audio thread, which cannot lock.
constexpr int kSelectableIds = 128;
// Written only under the table's lock, together with the map it stands for, and read without it.
// Being constant-initialised, it can be read before the table exists.
constinit std::array<std::atomic<bool>, kSelectableIds> selectableMapExists{};

// Id 127 is answered from the mirror; 128 and up, like negative ids, need the lock.
bool IsSelectable(int map) {
    return map >= 0 && map < kSelectableIds;
}

// Call it inside WithMaps, so that mirror and table change as one step for other writers. Ids
// without a slot are skipped.
void MirrorExistence(int map, bool exists) {
    if (IsSelectable(map)) selectableMapExists[map] = exists;
}

struct MapTable {
    static MapTable& Instance() {
        static Immortal<MapTable> table;
        return *table;
    }

    // Runs once, at the first WithMaps, so the callback is in place before the first map is.
    MapTable() { EngineChannel::SetMapExistsCallback(MidiInstrumentMapper::MapExists); }

    // For callers that treat a missing map as a normal case; At is for those that must fail. What
    // either returns may be used only while the lock is held.
    MidiInstrumentMap* Find(int map) {
        const auto found = midiMaps.find(map);
        return found == midiMaps.end() ? nullptr : &found->second;
    }

    MidiInstrumentMap& At(int map) {
        if (MidiInstrumentMap* found = Find(map)) return *found;
        throw Exception("There is no MIDI instrument map " + ToString(map));
    }

    int Count() const { return static_cast<int>(midiMaps.size()); }

    std::mutex midiMapsMutex;
    std::map<int, MidiInstrumentMap> midiMaps;
    int DefaultMap = kNoMap;
};

/// The only way to the maps: calls `access` under their lock and returns its result by value. A
/// program change waits for this lock, so `access` calls no listener and no instrument manager.
template <class Access>
auto WithMaps(Access access) {
    MapTable& table = MapTable::Instance();
    const std::lock_guard lock(table.midiMapsMutex);
    return access(table);
}

// The static is separate for each `Listener`, so every listener type gets a list of its own.
template <class Listener>
ListenerList<Listener*>& Listeners() {
    static Immortal<ListenerList<Listener*>> listeners;
    return *listeners;
}

// `Numbers` is deduced from the method and from the arguments, so the two must agree exactly: an
// unsigned passed for an int does not compile.
template <class Listener, class... Numbers>
void Notify(void (Listener::*operation)(Numbers...), Numbers... numbers) {
    Listeners<Listener>().Notify(operation, numbers...);
}

// An engine without an instrument manager counts as ON_DEMAND. Otherwise the mode is converted by
// its number, so the two enumerations must keep the same values for the same modes.
MidiInstrumentMapper::mode_t LoadModeOf(Engine& engine, const entry_t& entry) {
    InstrumentManager* manager = engine.GetInstrumentManager();
    if (!manager) return MidiInstrumentMapper::ON_DEMAND;
    return static_cast<MidiInstrumentMapper::mode_t>(
        manager->GetMode({entry.InstrumentFile, entry.InstrumentIndex}));
}

void ApplyLoadMode(Engine& engine, const entry_t& entry, bool inBackground) {
    InstrumentManager* manager = engine.GetInstrumentManager();
    if (!manager) {
        Print("WARNING: no InstrumentManager for engine '%s'\n", entry.EngineName.c_str());
        return;
    }
    // Leaves the manager's mode alone. It has to return before the cast below, which would pass
    // UNCHANGED on as if it were a mode to set.
    if (entry.LoadMode == MidiInstrumentMapper::UNCHANGED) return;

    const InstrumentManager::instrument_id_t id{entry.InstrumentFile, entry.InstrumentIndex};
    const auto mode = static_cast<InstrumentManager::mode_t>(entry.LoadMode);
    try {
        inBackground ? manager->SetModeInBackground(id, mode) : manager->SetMode(id, mode);
    } catch (const RIFF::Exception& error) {
        // Turned into Exception, so that callers of AddOrReplaceEntry have one type to catch.
        throw Exception(error.Message);
    }
}

}  // namespace

int MidiInstrumentMapper::AddMap(const String& name) {
    const auto [map, count] = WithMaps([&](MapTable& maps) {
        // Empty when no id is free; the throw then leaves table, mirror and default untouched.
        const auto id = NextId(maps.midiMaps);
        if (!id) {
            throw Exception("Internal error: could not find unoccupied MIDI instrument map ID.");
        }
        maps.midiMaps[*id] = {name};
        MirrorExistence(*id, true);
        // The first map becomes the default by itself; later ones leave the default alone.
        if (maps.Count() == 1) maps.DefaultMap = *id;
        return std::pair(*id, maps.Count());
    });
    // Id and count were taken under the lock, but the events go out after it, so a listener may
    // call the mapper without a deadlock. By then another thread may have changed the maps again.
    fireMidiInstrumentMapCountChanged(count);
    // The map has also become the default, which counts as a change of its info.
    if (count == 1) fireMidiInstrumentMapInfoChanged(map);
    return map;
}

void MidiInstrumentMapper::RemoveMap(int map) {
    int newDefault = kNoMap;
    const int count = WithMaps([&](MapTable& maps) {
        // An unknown id is no error: nothing is erased, and the count is still announced.
        maps.midiMaps.erase(map);
        MirrorExistence(map, false);
        if (maps.DefaultMap == map) {
            // The lowest id left takes over: with maps 0, 2 and 5, removing default 0 makes 2 the
            // default. After the last map there is none, and only the count is announced.
            if (maps.Count() > 0) newDefault = maps.midiMaps.begin()->first;
            maps.DefaultMap = newDefault;
        }
        return maps.Count();
    });
    if (newDefault != kNoMap) fireMidiInstrumentMapInfoChanged(newDefault);
    fireMidiInstrumentMapCountChanged(count);
}

void MidiInstrumentMapper::RemoveAllMaps() {
    WithMaps([](MapTable& maps) {
        maps.midiMaps.clear();
        maps.DefaultMap = kNoMap;
        // Clears the whole mirror at once, still under the lock, so no id seems to exist in an
        // empty table.
        for (auto& exists : selectableMapExists) exists = false;
    });
    fireMidiInstrumentMapCountChanged(0);
}

// The ids come in ascending order, as the table is sorted by them.
std::vector<int> MidiInstrumentMapper::Maps() {
    return WithMaps([](MapTable& maps) {
        std::vector<int> ids;
        for (const auto& [id, map] : maps.midiMaps) ids.push_back(id);
        return ids;
    });
}

int MidiInstrumentMapper::GetMapCount() {
    return WithMaps([](MapTable& maps) { return maps.Count(); });
}

// Does not lock for ids 0 to 127, which makes it usable on the audio thread. For other ids it may
// wait. The answer can be out of date as soon as it is given.
bool MidiInstrumentMapper::MapExists(int map) {
    if (IsSelectable(map)) return selectableMapExists[map];
    return WithMaps([&](MapTable& maps) { return maps.midiMaps.contains(map); });
}

String MidiInstrumentMapper::MapName(int map) {
    return WithMaps([&](MapTable& maps) { return maps.At(map).name; });
}

void MidiInstrumentMapper::RenameMap(int map, const String& name) {
    // At throws for an unknown map, so no event is fired for it.
    WithMaps([&](MapTable& maps) { maps.At(map).name = name; });
    fireMidiInstrumentMapInfoChanged(map);
}

int MidiInstrumentMapper::GetDefaultMap() {
    return WithMaps([](MapTable& maps) { return maps.DefaultMap; });
}

void MidiInstrumentMapper::SetDefaultMap(int map) {
    WithMaps([&](MapTable& maps) { maps.DefaultMap = map; });
    // Clearing the default names no map, so there is nothing to announce.
    if (map != kNoMap) fireMidiInstrumentMapInfoChanged(map);
}

// Works in three steps: check the input, have the engine's manager take the load mode, then store
// the entry. Creating the engine and loading may be slow, so the lock is not held for them. If a
// step throws, the map keeps what it had.
void MidiInstrumentMapper::AddOrReplaceEntry(int map, midi_prog_index_t index, entry_t entry,
                                             bool inBackground) {
    if (GetMapCount() == 0) {
        throw Exception("There is no MIDI instrument map, you have to add one first.");
    }
    if (entry.InstrumentFile.empty()) throw Exception("No instrument file name given");
    // Written so that it also refuses NaN.
    if (!(entry.Volume >= 0)) throw Exception("Volume may not be a negative value");
    {
        const TemporaryEngine engine(entry.EngineName);
        // The engine's own name is stored in place of the caller's spelling, so entries for one
        // engine type carry the same name.
        entry.EngineName = engine->EngineName();
        // A missing map must fail before the load mode has loaded an instrument for it.
        WithMaps([&](MapTable& maps) { maps.At(map); });
        ApplyLoadMode(*engine, entry, inBackground);
    }

    const auto [isNew, count] = WithMaps([&](MapTable& maps) {
        // Looked up afresh, because the map may have been removed while the instrument was
        // loading; At then throws.
        MidiInstrumentMap& target = maps.At(map);
        // `second` is true for a new index and false for a replaced entry, which decides the event
        // below. `entry` is moved from here on and must not be read again.
        const bool inserted = target.entries.insert_or_assign(index, std::move(entry)).second;
        return std::pair(inserted, target.Count());
    });
    isNew ? fireMidiInstrumentCountChanged(map, count)
          : fireMidiInstrumentInfoChanged(map, index.Bank(), index.program);
}

// An unknown map is ignored without an event. An unknown index in a known map still announces the
// count, which is then unchanged.
void MidiInstrumentMapper::RemoveEntry(int map, midi_prog_index_t index) {
    const auto count = WithMaps([&](MapTable& maps) -> optional<int> {
        MidiInstrumentMap* target = maps.Find(map);
        if (!target) return {};
        target->entries.erase(index);
        return target->Count();
    });
    // Tests that the map was there, not that entries are left: a count of 0 must be announced too.
    if (count) fireMidiInstrumentCountChanged(map, *count);
}

// Fires for a map that was already empty, but not for one that does not exist.
void MidiInstrumentMapper::RemoveAllEntries(int map) {
    const bool exists = WithMaps([&](MapTable& maps) {
        MidiInstrumentMap* target = maps.Find(map);
        if (target) target->entries.clear();
        return target != nullptr;
    });
    if (exists) fireMidiInstrumentCountChanged(map, 0);
}

int MidiInstrumentMapper::GetInstrumentCount(int map) {
    return WithMaps([&](MapTable& maps) { return maps.At(map).Count(); });
}

// Sums over the maps, so an instrument that is mapped twice counts twice; 0 without maps.
int MidiInstrumentMapper::GetInstrumentCount() {
    return WithMaps([](MapTable& maps) {
        int total = 0;
        for (const auto& [id, map] : maps.midiMaps) total += map.Count();
        return total;
    });
}

// Returns the entries with their current load modes and, as a side effect, removes those whose
// engine cannot be created or asked. An unknown map throws to the caller, because the lookup is
// outside the `try`.
std::map<midi_prog_index_t, entry_t> MidiInstrumentMapper::Entries(int map) {
    // One for each type, not for each entry: an engine comes with all its voices.
    std::map<String, TemporaryEngine> engines;
    std::map<midi_prog_index_t, entry_t> usable;
    // Loops over a copy, so the lock is free while engines are created, and RemoveEntry below can
    // take it and erase without disturbing the loop.
    for (auto& [index, entry] : WithMaps([&](MapTable& maps) { return maps.At(map).entries; })) {
        try {
            // Creates an engine only for a name not met before. If that throws, nothing is stored,
            // and the next entry with that name tries again.
            const auto engine = engines.try_emplace(entry.EngineName, entry.EngineName).first;
            entry.LoadMode = LoadModeOf(*engine->second, entry);
            usable.emplace(index, std::move(entry));
        } catch (const Exception&) {
            RemoveEntry(map, index);
        }
    }
    return usable;
}

// Unlike the overload below, throws for a missing map or entry and fills in the load mode, which
// takes a temporary engine.
entry_t MidiInstrumentMapper::GetEntry(int map, unsigned bank, unsigned program) {
    entry_t entry = WithMaps([&](MapTable& maps) {
        const auto& entries = maps.At(map).entries;
        const auto found = entries.find(midi_prog_index_t::FromBank(bank, program));
        if (found == entries.end()) throw Exception("There is no map entry with that index");
        return found->second;
    });
    // Stays outside WithMaps because it asks an instrument manager.
    SetLoadMode(&entry);
    return entry;
}

// The lookup for program changes: a missing map or entry is just empty, and no engine is created.
// The load mode is returned as stored, so callers must not rely on it.
optional<entry_t> MidiInstrumentMapper::GetEntry(int map, midi_prog_index_t index) {
    return WithMaps([&](MapTable& maps) -> optional<entry_t> {
        const MidiInstrumentMap* source = maps.Find(map);
        if (!source || !source->entries.contains(index)) return {};
        return source->entries.at(index);
    });
}

void MidiInstrumentMapper::SetLoadMode(entry_t* entry) {
    // The temporary engine lives until the end of the full expression, so the reference is valid
    // throughout LoadModeOf.
    entry->LoadMode = LoadModeOf(*TemporaryEngine(entry->EngineName), *entry);
}

void MidiInstrumentMapper::AddMidiInstrumentCountListener(MidiInstrumentCountListener* listener) {
    Listeners<MidiInstrumentCountListener>().AddListener(listener);
}

void MidiInstrumentMapper::RemoveMidiInstrumentCountListener(
    MidiInstrumentCountListener* listener) {
    Listeners<MidiInstrumentCountListener>().RemoveListener(listener);
}

// Fired when an entry is added or entries are removed; replacing one fires
// MidiInstrumentInfoChanged instead.
void MidiInstrumentMapper::fireMidiInstrumentCountChanged(int map, int newCount) {
    Notify(&MidiInstrumentCountListener::MidiInstrumentCountChanged, map, newCount);
}

void MidiInstrumentMapper::AddMidiInstrumentInfoListener(MidiInstrumentInfoListener* listener) {
    Listeners<MidiInstrumentInfoListener>().AddListener(listener);
}

void MidiInstrumentMapper::RemoveMidiInstrumentInfoListener(MidiInstrumentInfoListener* listener) {
    Listeners<MidiInstrumentInfoListener>().RemoveListener(listener);
}

void MidiInstrumentMapper::fireMidiInstrumentInfoChanged(int map, int bank, int program) {
    Notify(&MidiInstrumentInfoListener::MidiInstrumentInfoChanged, map, bank, program);
}

void MidiInstrumentMapper::AddMidiInstrumentMapCountListener(
    MidiInstrumentMapCountListener* listener) {
    Listeners<MidiInstrumentMapCountListener>().AddListener(listener);
}

void MidiInstrumentMapper::RemoveMidiInstrumentMapCountListener(
    MidiInstrumentMapCountListener* listener) {
    Listeners<MidiInstrumentMapCountListener>().RemoveListener(listener);
}

// Like the other events, to be fired only after WithMaps has returned.
void MidiInstrumentMapper::fireMidiInstrumentMapCountChanged(int newCount) {
    Notify(&MidiInstrumentMapCountListener::MidiInstrumentMapCountChanged, newCount);
}

void MidiInstrumentMapper::AddMidiInstrumentMapInfoListener(
    MidiInstrumentMapInfoListener* listener) {
    Listeners<MidiInstrumentMapInfoListener>().AddListener(listener);
}

void MidiInstrumentMapper::RemoveMidiInstrumentMapInfoListener(
    MidiInstrumentMapInfoListener* listener) {
    Listeners<MidiInstrumentMapInfoListener>().RemoveListener(listener);
}

// Covers a rename as well as a map that has become the default; listeners have to ask which it
// was.
void MidiInstrumentMapper::fireMidiInstrumentMapInfoChanged(int map) {
    Notify(&MidiInstrumentMapInfoListener::MidiInstrumentMapInfoChanged, map);
}

}  // namespace Varnox
