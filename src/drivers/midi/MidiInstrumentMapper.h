#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <vector>

#include "common/global.h"
#include "common/optional.h"

namespace Varnox {

class MidiInstrumentCountListener;
class MidiInstrumentInfoListener;
class MidiInstrumentMapCountListener;
class MidiInstrumentMapInfoListener;

/// The key of a map entry.
struct midi_prog_index_t {
    uint8_t bankMsb = 0;
    uint8_t bankLsb = 0;
    uint8_t program = 0;

    /// Takes the low 14 bits of `bank` and the low 8 of `program`.
    static constexpr midi_prog_index_t FromBank(unsigned bank, unsigned program) {
        return {uint8_t(bank >> 7 & 0x7F), uint8_t(bank & 0x7F), uint8_t(program)};
    }
    /// Both bank bytes as one number.
    constexpr int Bank() const { return bankMsb * 128 + bankLsb; }

    auto operator<=>(const midi_prog_index_t&) const = default;
};

/// The process's MIDI instrument maps, which say what instrument a program change loads.
///
/// The maps may be read from any thread, and their lock is never held for long. Changes and
/// listeners are for control threads, one at a time; listeners are called outside the lock. An id
/// that names no map throws Exception, except where something is removed.
class MidiInstrumentMapper {
public:
    /// How long an instrument stays in memory. The first three are InstrumentManager's.
    enum mode_t {
        ON_DEMAND = 0,
        ON_DEMAND_HOLD = 1,
        PERSISTENT = 2,
        UNCHANGED = 127,  ///< When adding an entry: keep the instrument's mode.
    };

    struct entry_t {
        String EngineName{};
        String InstrumentFile{};
        unsigned InstrumentIndex = 0;
        mode_t LoadMode = UNCHANGED;  ///< Belongs to the instrument: all its entries share it.
        float Volume = 1.0f;
        String Name{};
    };

    MidiInstrumentMapper() = delete;

    /// Returns the new id, one above the highest. An only map becomes the default.
    static int AddMap(const String& name);
    /// If it was the default, the lowest remaining map takes over.
    static void RemoveMap(int map);
    static void RemoveAllMaps();
    /// Ascending.
    static std::vector<int> Maps();
    static int GetMapCount();
    /// Never throws. For the ids 0 to 127, which MIDI can select, it is safe on the audio thread.
    static bool MapExists(int map);
    static String MapName(int map);
    static void RenameMap(int map, const String& name);
    /// -1 for none.
    static int GetDefaultMap();
    /// The id is not checked.
    static void SetDefaultMap(int map);

    /// Also applies the entry's load mode, which loads a PERSISTENT instrument: before returning,
    /// or on the loader's thread with `inBackground`.
    static void AddOrReplaceEntry(int map, midi_prog_index_t index, entry_t entry,
                                  bool inBackground = false);
    static void RemoveEntry(int map, midi_prog_index_t index);
    static void RemoveAllEntries(int map);
    static int GetInstrumentCount(int map);
    /// Of all maps together.
    static int GetInstrumentCount();

    /// Control threads: asking for a load mode may wait for an instrument that is being loaded.
    /// An entry whose engine cannot be made is removed from the map.
    static std::map<midi_prog_index_t, entry_t> Entries(int map);
    /// Control threads. Throws Exception when there is no such entry.
    static entry_t GetEntry(int map, unsigned bank, unsigned program);
    /// For a program change: empty when map or entry is missing, and without the load mode.
    static optional<entry_t> GetEntry(int map, midi_prog_index_t index);

    static void AddMidiInstrumentCountListener(MidiInstrumentCountListener* listener);
    static void RemoveMidiInstrumentCountListener(MidiInstrumentCountListener* listener);
    static void AddMidiInstrumentInfoListener(MidiInstrumentInfoListener* listener);
    static void RemoveMidiInstrumentInfoListener(MidiInstrumentInfoListener* listener);
    static void AddMidiInstrumentMapCountListener(MidiInstrumentMapCountListener* listener);
    static void RemoveMidiInstrumentMapCountListener(MidiInstrumentMapCountListener* listener);
    static void AddMidiInstrumentMapInfoListener(MidiInstrumentMapInfoListener* listener);
    static void RemoveMidiInstrumentMapInfoListener(MidiInstrumentMapInfoListener* listener);

private:
    static void SetLoadMode(entry_t* entry);

    static void fireMidiInstrumentCountChanged(int map, int newCount);
    static void fireMidiInstrumentInfoChanged(int map, int bank, int program);
    static void fireMidiInstrumentMapCountChanged(int newCount);
    static void fireMidiInstrumentMapInfoChanged(int map);
};

}  // namespace Varnox
