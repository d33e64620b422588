/*
 * Checks the process-wide table of MIDI instrument maps: how map numbers and the default are
 * chosen, how entries are validated, stored and listed, and what listeners hear. The fixture
 * registers itself for all four kinds of notification and journals them, so a test changes the
 * table and then compares both the table and the journal. A load mode is not kept in the entry but
 * asked from the engine's instrument manager. A second engine type with a scripted manager
 * therefore lets tests make that question fail, block or go unanswered.
 */
#include "drivers/midi/MidiInstrumentMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <future>

#include "engines/EngineFactory.h"
#include "engines/EngineType.h"
#include "sorvel/RIFF.h"
#include "support/ErrorOf.h"
#include "support/FakeEngine.h"

namespace Varnox::test {
namespace {

using Lines = Journal::Lines;
using Mapper = MidiInstrumentMapper;

/// An engine type whose manager a test can replace, or take away.
struct OddEngine : FakeEngine {
    // While this is null, the engine type has no manager at all.
    static inline InstrumentManager* manager = nullptr;
    static inline int made = 0;
    OddEngine() { ++made; }
    String EngineName() const override { return "ODD"; }
    InstrumentManager* GetInstrumentManager() override { return manager; }
};

// It is the manager of every OddEngine for as long as it lives, so a test may have one at a time.
// The script must be set before a mode is read or written, because calling an empty std::function
// throws. Adding an entry without naming a mode does neither.
struct ScriptedManager : FakeInstrumentManager {
    ScriptedManager() { OddEngine::manager = this; }
    ~ScriptedManager() override { OddEngine::manager = nullptr; }
    mode_t GetMode(const instrument_id_t&) override {
        script();
        // This differs from ON_DEMAND, which is reported for an engine without a manager, so a
        // test can tell which of the two answered.
        return PERSISTENT;
    }
    void SetMode(const instrument_id_t&, mode_t) override { script(); }
    std::function<void()> script;
};

class MidiInstrumentMapperTest : public testing::Test,
                                 MidiInstrumentCountListener,
                                 MidiInstrumentInfoListener,
                                 MidiInstrumentMapCountListener,
                                 MidiInstrumentMapInfoListener {
protected:
    MidiInstrumentMapperTest() {
        RegisterFakeEngine();
        EngineType::Register<OddEngine, FakeEngineChannel>("ODD", "OddEngine");
        // The manager is shared by the process, and its journal may still hold lines from earlier
        // tests.
        manager.journal.Take();
        Mapper::AddMidiInstrumentCountListener(this);
        Mapper::AddMidiInstrumentInfoListener(this);
        Mapper::AddMidiInstrumentMapCountListener(this);
        Mapper::AddMidiInstrumentMapInfoListener(this);
    }
    ~MidiInstrumentMapperTest() override {
        // The mapper outlives the fixture, so it must forget these listeners first. Removing the
        // maps afterwards clears the table for the next test without calling back.
        Mapper::RemoveMidiInstrumentCountListener(this);
        Mapper::RemoveMidiInstrumentInfoListener(this);
        Mapper::RemoveMidiInstrumentMapCountListener(this);
        Mapper::RemoveMidiInstrumentMapInfoListener(this);
        Mapper::RemoveAllMaps();
        EXPECT_TRUE(EngineFactory::EngineInstances().empty()) << "a temporary engine was left";
    }

    void AddMaps(int count) {
        for (int i = 0; i < count; ++i) Mapper::AddMap("Map");
        heard.Take();
    }

    FakeInstrumentManager& manager = FakeInstrumentManager::Instance();
    Journal heard;

private:
    void MidiInstrumentCountChanged(int map, int count) override { Hear("entries", map, count); }
    void MidiInstrumentInfoChanged(int map, int bank, int program) override {
        Hear("entry", map, bank, program);
    }
    void MidiInstrumentMapCountChanged(int count) override { Hear("maps", count); }
    void MidiInstrumentMapInfoChanged(int map) override { Hear("map", map); }

    template <class... Words>
    void Hear(Words... words) {
        Mapper::GetMapCount();  // A listener may call back.
        heard.Add(words...);
    }
};

TEST_F(MidiInstrumentMapperTest, NewIdIsOneAboveTheHighest) {
    AddMaps(3);
    Mapper::RemoveMap(1);
    // Maps 0 and 2 are left. The free number 1 is not filled: the highest is 2, so the new map is
    // 3. Once 3 itself is removed, it is given out again.
    EXPECT_EQ(Mapper::AddMap("Map"), 3);
    Mapper::RemoveMap(3);
    EXPECT_EQ(Mapper::AddMap("Map"), 3);
    EXPECT_EQ(Mapper::Maps(), (std::vector{0, 2, 3}));
}

TEST_F(MidiInstrumentMapperTest, KnowsWhichMapsExistInsideAndBeyondMidiRange) {
    // The maps are numbered 0 to 129. Those asked about lie on both sides of 127, the highest MIDI
    // value, with one removed on each side.
    AddMaps(130);
    Mapper::RemoveMap(126);
    Mapper::RemoveMap(129);
    for (const int map : {0, 127, 128}) EXPECT_TRUE(Mapper::MapExists(map)) << map;
    for (const int map : {-1, 126, 129}) EXPECT_FALSE(Mapper::MapExists(map)) << map;
    Mapper::RemoveAllMaps();
    EXPECT_FALSE(Mapper::MapExists(0) || Mapper::MapExists(128));
}

TEST_F(MidiInstrumentMapperTest, DefaultIsTheFirstMapAndThenTheLowestLeft) {
    for (int i = 0; i < 3; ++i) Mapper::AddMap("Map");
    // "map 0" is heard because the first map became the default. The later two maps leave the
    // default alone and change just the count.
    EXPECT_EQ(heard.Take(), (Lines{"maps 1", "map 0", "maps 2", "maps 3"}));

    Mapper::RemoveMap(0);
    EXPECT_EQ(Mapper::GetDefaultMap(), 1);
    Mapper::RemoveMap(2);
    // Removing a map that is already gone does no harm, but the unchanged count is announced
    // again.
    Mapper::RemoveMap(2);
    Mapper::RemoveMap(1);
    EXPECT_EQ(Mapper::GetDefaultMap(), -1);
    EXPECT_EQ(heard.Take(), (Lines{"map 1", "maps 2", "maps 1", "maps 1", "maps 0"}));

    Mapper::SetDefaultMap(-1);
    // The number is taken without a check that such a map exists. Setting -1 before it changed
    // nothing, so "map 9" is the first line heard.
    Mapper::SetDefaultMap(9);
    Mapper::RemoveAllMaps();
    EXPECT_EQ(Mapper::GetDefaultMap(), -1);
    EXPECT_EQ(heard.Take(), (Lines{"map 9", "maps 0"}));
}

TEST_F(MidiInstrumentMapperTest, MissingMapIsAnErrorExceptToRemovals) {
    AddMaps(1);
    const std::function<void()> queries[] = {
        [] { Mapper::MapName(4); },        [] { Mapper::RenameMap(4, "New"); },
        [] { Mapper::Entries(4); },        [] { Mapper::GetInstrumentCount(4); },
        [] { Mapper::GetEntry(4, 0, 0); },
    };
    for (const auto& query : queries) {
        EXPECT_EQ(ErrorOf(query), "There is no MIDI instrument map 4");
    }
    Mapper::RemoveEntry(4, {});
    Mapper::RemoveAllEntries(4);
    // Given an index, GetEntry answers with an empty result. The form that takes a bank and
    // program number throws instead, as the last query above does.
    EXPECT_FALSE(Mapper::GetEntry(4, {}));

    Mapper::RenameMap(0, "New");
    EXPECT_EQ(Mapper::MapName(0), "New");
    EXPECT_EQ(heard.Take(), Lines{"map 0"});
}

TEST_F(MidiInstrumentMapperTest, EntriesAreAddedReplacedAndRemoved) {
    AddMaps(2);
    Mapper::AddOrReplaceEntry(1, {1, 1, 5}, {"FAKE", "old"});
    // The same index replaces the entry, so an "entry" line is heard and not a new count. The
    // engine may be named by its class name in any case, but is stored as "FAKE".
    Mapper::AddOrReplaceEntry(1, {1, 1, 5}, {"fakeengine", "new", 2, Mapper::UNCHANGED, 0, "Name"});
    Mapper::AddOrReplaceEntry(1, {0, 127, 127}, {"FAKE", "first"});
    Mapper::AddOrReplaceEntry(0, {}, {"FAKE", "other"});
    // Listeners get the bank as one number, the first half times 128 plus the second: {1, 1, 5} is
    // 1 * 128 + 1 = 129, program 5.
    EXPECT_EQ(heard.Take(), (Lines{"entries 1 1", "entry 1 129 5", "entries 1 2", "entries 0 1"}));
    EXPECT_EQ(Mapper::GetInstrumentCount(1), 2);
    EXPECT_EQ(Mapper::GetInstrumentCount(), 3);
    // Entries are ordered by bank and then program, so {0, 127, 127} comes before {1, 1, 5}
    // although it was added later.
    EXPECT_EQ(Mapper::Entries(1).begin()->second.InstrumentFile, "first");

    const auto [engine, file, index, mode, volume, name] = Mapper::GetEntry(1, 129, 5);
    // UNCHANGED is a request and not a state: what comes back is the mode the manager reports.
    EXPECT_EQ(std::tuple(engine, file, index, mode, volume, name),
              std::tuple("FAKE", "new", 2u, Mapper::ON_DEMAND, 0.0f, "Name"));

    Mapper::RemoveEntry(1, {1, 1, 5});
    Mapper::RemoveEntry(1, {1, 1, 5});
    EXPECT_EQ(ErrorOf([] { Mapper::GetEntry(1, 129, 5); }),
              "There is no map entry with that index");
    Mapper::RemoveAllEntries(1);
    EXPECT_EQ(heard.Take(), (Lines{"entries 1 1", "entries 1 1", "entries 1 0"}));
    EXPECT_EQ(Mapper::GetInstrumentCount(), 1);
}

TEST_F(MidiInstrumentMapperTest, RefusedEntryIsNeitherStoredNorLoaded) {
    const auto errorOf = [](int map, const String& engine, const String& file, float volume) {
        return ErrorOf([&] {
            Mapper::AddOrReplaceEntry(map, {}, {engine, file, 0, Mapper::PERSISTENT, volume});
        });
    };
    // The checks run in a fixed order. This call is wrong in every way, and each one below mends
    // the fault just reported, so the next check gets its turn.
    EXPECT_EQ(errorOf(7, "?", "", -1),
              "There is no MIDI instrument map, you have to add one first.");
    AddMaps(1);
    EXPECT_EQ(errorOf(7, "?", "", -1), "No instrument file name given");
    EXPECT_EQ(errorOf(7, "?", "piano", -0.5f), "Volume may not be a negative value");
    // NAN needs its own case because it compares false with everything, so a plain test for less
    // than 0 would let it through.
    EXPECT_EQ(errorOf(7, "?", "piano", NAN), "Volume may not be a negative value");
    EXPECT_EQ(errorOf(7, "?", "piano", 1), "Unknown engine type");
    EXPECT_EQ(errorOf(7, "FAKE", "piano", 1), "There is no MIDI instrument map 7");

    ScriptedManager failing;
    // PERSISTENT makes the mapper set a mode, which throws here. The exception has to reach the
    // caller, and the entry must not stay behind.
    failing.script = [] { throw RIFF::Exception("Not a RIFF file"); };
    EXPECT_EQ(errorOf(0, "ODD", "piano", 1), "Not a RIFF file");

    EXPECT_EQ(Mapper::GetInstrumentCount(), 0);
    EXPECT_EQ(manager.journal.Take(), Lines{});
    EXPECT_EQ(heard.Take(), Lines{});
}

TEST_F(MidiInstrumentMapperTest, LoadModeBelongsToTheInstrument) {
    AddMaps(1);
    Mapper::AddOrReplaceEntry(0, {0, 0, 0}, {"FAKE", "harp", 1, Mapper::PERSISTENT});
    Mapper::AddOrReplaceEntry(0, {0, 0, 1}, {"FAKE", "harp", 1, Mapper::UNCHANGED});
    // The second entry left the mode unchanged, yet shows what the first one set, because both
    // name the same instrument.
    EXPECT_EQ(Mapper::GetEntry(0, 0, 1).LoadMode, Mapper::PERSISTENT);

    // Only in the background can this call return while the manager is held up.
    manager.HoldLoads();
    Mapper::AddOrReplaceEntry(0, {0, 0, 2}, {"FAKE", "harp", 1, Mapper::ON_DEMAND_HOLD}, true);
    manager.ReleaseLoads();
    // The mode is set on another thread, so reading it without this wait could still give the old
    // one. The first entry then shows it too.
    ASSERT_TRUE(manager.WaitFor("mode harp 1 1"));
    EXPECT_EQ(Mapper::Entries(0).at({0, 0, 0}).LoadMode, Mapper::ON_DEMAND_HOLD);
}

TEST_F(MidiInstrumentMapperTest, EngineWithoutManagerIsMappedWithAWarning) {
    AddMaps(1);
    testing::internal::CaptureStdout();
    // With no manager to take the mode, PERSISTENT is lost. The entry is stored all the same and
    // reads as ON_DEMAND.
    Mapper::AddOrReplaceEntry(0, {}, {"odd", "piano", 0, Mapper::PERSISTENT});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING: no InstrumentManager for engine 'ODD'\n");
    EXPECT_EQ(Mapper::GetEntry(0, 0, 0).LoadMode, Mapper::ON_DEMAND);
}

TEST_F(MidiInstrumentMapperTest, ListingDropsEntriesThatNoLongerWork) {
    AddMaps(1);
    ScriptedManager failing;
    failing.script = [] { throw Exception("Gone"); };
    Mapper::AddOrReplaceEntry(0, {0, 0, 0}, {"ODD", "bad"});
    Mapper::AddOrReplaceEntry(0, {0, 0, 1}, {"FAKE", "good"});
    heard.Take();

    // Reading a single entry passes the error on and leaves the entry in place. Listing the map
    // catches it, drops the entry and announces the new count, which is the one line heard.
    EXPECT_EQ(ErrorOf([] { Mapper::GetEntry(0, 0, 0); }), "Gone");
    EXPECT_EQ(Mapper::Entries(0).size(), 1u);
    EXPECT_EQ(heard.Take(), Lines{"entries 0 1"});
    EXPECT_FALSE(Mapper::GetEntry(0, {0, 0, 0}));
}

TEST_F(MidiInstrumentMapperTest, ListingMakesOneEngineForAllEntriesOfAType) {
    AddMaps(1);
    for (uint8_t program : {0, 1, 2}) Mapper::AddOrReplaceEntry(0, {0, 0, program}, {"ODD", "a"});
    // Counting starts after the entries are added, so engines made for that do not matter.
    OddEngine::made = 0;
    EXPECT_EQ(Mapper::Entries(0).size(), 3u);
    EXPECT_EQ(OddEngine::made, 1);
}

TEST_F(MidiInstrumentMapperTest, ProgramChangeLookupDoesNotWaitForABusyManager) {
    AddMaps(1);
    ScriptedManager busy;
    Mapper::AddOrReplaceEntry(0, {}, {"ODD", "piano"});

    // The future lives outside the script because the destructor of one from std::async waits for
    // its thread. Inside, a blocked lookup would hang the test instead of failing it.
    std::future<String> lookup;
    busy.script = [&] {
        // This runs while the mapper is asking the manager for a mode. If the mapper kept its lock
        // during that call, the lookup on the other thread could not finish in time.
        lookup =
            std::async(std::launch::async, [] { return Mapper::GetEntry(0, {})->InstrumentFile; });
        EXPECT_EQ(lookup.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    };
    EXPECT_EQ(Mapper::GetEntry(0, 0, 0).LoadMode, Mapper::PERSISTENT);
    EXPECT_EQ(lookup.get(), "piano");
}

}  // namespace
}  // namespace Varnox::test
