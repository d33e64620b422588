/*
 * Checks how a region's grid of cells is read, searched, edited and written again, and how an
 * instrument maps keys to regions. The bits of the dimensions are strung together, first dimension
 * lowest, to form the index of a cell. Cells are marked with their original index as unity note,
 * and copies made by a split keep that mark, so the notes show where each cell came from. Many
 * tests look up the same values before and after a save, since an edit must play alike in both.
 * Each load or reload replaces `opened` and ends the life of the regions taken from it.
 */
#include "GigFixture.h"

namespace Varnox::test {
namespace {

using testing::ElementsAre;

struct GigRegion : GigFixture {
    /// Cell i has the unity note i, which tells where it came from, and plays wave i % 4.
    gig::Region& LoadGrid(const std::vector<Slot>& slots, int cellCount, int version = 3,
                          const Bytes& inEachCell = Bytes()) {
        std::vector<Bytes> cells;
        std::vector<uint32_t> cues;
        for (int i = 0; i < cellCount; ++i) {
            cells.push_back(UnityNote(i).Raw(inEachCell));
            // LoadRegion() supplies four waves, so the cues go round among them and stay valid for
            // any number of cells.
            cues.push_back(i % 4);
        }
        return LoadRegion(Links(slots, cues, version).Raw(Cells(cells)), version);
    }

    // Values left out by the caller are zero, because the array is filled from a shorter list. The
    // result is the mark of the cell, not its place in the table.
    static int CellFor(const gig::Region& region, std::array<uint32_t, 8> values) {
        return region.GetDimensionRegionByValue(values.data())->UnityNote;
    }

    /// Where the cell that plays `value` in every dimension stands.
    static uint32_t CellIndexFor(const gig::Region& region, uint32_t value) {
        // The place is needed where a split has made copies, because these share one unity note
        // and CellFor() could not tell them apart.
        std::array<uint32_t, 8> values;
        values.fill(value);
        const auto* cell = region.GetDimensionRegionByValue(values.data());
        const auto& cells = region.DimensionRegions;
        return std::ranges::find(cells, cell, &std::unique_ptr<gig::DimensionRegion>::get) -
               cells.begin();
    }

    static std::vector<int> Origins(const gig::Region& region) {
        std::vector<int> origins;
        // In the order of the table, so two cells that changed places show up as well.
        for (const auto* cell : region.AllDimensionRegions()) origins.push_back(cell->UnityNote);
        return origins;
    }

    static void Add(gig::Region& region, gig::dimension_t kind, uint8_t bits, uint8_t zones) {
        const gig::dimension_def_t def{.dimension = kind, .bits = bits, .zones = zones};
        region.AddDimension(&def);
    }

    static Bytes Keys(int low, int high) {
        // The key range comes first, then a velocity range of 0 to 127. The bounds are not checked
        // here, so a test can pass a key above 127.
        return Bytes().Chunk("rgnh", Bytes().U16(low, high, 0, 127, 1, 0));
    }

    gig::Instrument& LoadInstrument(const Bytes& chunks) {
        return Load({3, Waves(1), {chunks}}).Instrument();
    }
};

TEST_F(GigRegion, ValuesFindTheirCellAndItsSampleInBothVersions) {
    // Parameters of 140 bytes end before the upper limits of version 3, and the velocity limit of
    // version 2 is zero. With neither to go by, the zones are of equal size.
    const Bytes noLimits = Bytes().Chunk("3ewa", Bytes().Zeros(140));
    for (const int version : {2, 3}) {
        // Velocity in two bits, three zones of the wheel in two more, and a layer on top.
        const gig::Region& region =
            LoadGrid({{0x82, 2, 0}, {0x01, 2, 3}, {0x81, 1, 2}}, 32, version, noLimits);
        EXPECT_EQ(region.Dimensions, 3u);
        EXPECT_EQ(region.Layers, 2u);
        EXPECT_EQ(CellFor(region, {31, 41, 0}), 0);
        // Four velocity zones of 32 values put 32 in zone 1. Three wheel zones of 128 / 3 = 42
        // values put 42 in zone 1 too, which counts 4 because the wheel starts at the third bit.
        EXPECT_EQ(CellFor(region, {32, 42, 0}), 1 + 4);
        EXPECT_EQ(CellFor(region, {127, 127, 1}), 3 + 8 + 16) << "127 / 42 is past the last zone";
        EXPECT_EQ(CellFor(region, {999, 999, 3}), 3 + 8 + 16);

        // Here the zones are given directly: 2 in the velocity bits, 1 << 2 for the wheel and 1 <<
        // 4 for the layer make cell 22, which plays wave 22 % 4 = 2.
        const uint8_t zones[8] = {2, 1, 1};
        EXPECT_EQ(region.GetDimensionRegionByBit(zones)->UnityNote, 2 + 4 + 16);
        EXPECT_EQ(region.GetDimensionRegionByBit(zones)->SampleRef, &opened->Sample(2));
    }
}

TEST_F(GigRegion, UpperLimitsSplitAControllerAndEachGroupOfVelocities) {
    gig::Region& region = LoadGrid({{0x82, 2, 3}, {0x01, 1, 2}}, 8);
    // Two bits give room for four velocity zones but only three are in use, so cells 3 and 7 are
    // never chosen and their limits of 0 must not matter.
    const uint8_t velocityLimits[8] = {20, 60, 100, 0, 90, 91, 127, 0};
    for (int i = 0; i < 8; ++i) {
        region.DimensionRegions[i]->DimensionUpperLimits[0] = velocityLimits[i];
        region.DimensionRegions[i]->DimensionUpperLimits[1] = i < 4 ? 10 : 100;
    }
    const gig::Region& saved = SaveAndReload().Region();

    // The wheel has to be settled first, as each of its zones has velocity limits of its own:
    // velocity 91 lands in cell 5 with the wheel at 11, but would land in cell 2 with it at 10. A
    // value beyond the last limit stays in the last zone, as 127 does in cell 2.
    const std::array<uint32_t, 3> cases[] = {{20, 10, 0}, {21, 10, 1}, {100, 0, 2}, {127, 0, 2},
                                             {90, 11, 4}, {91, 11, 5}, {92, 127, 6}};
    for (const auto& [velocity, wheel, cell] : cases)
        EXPECT_EQ(CellFor(saved, {velocity, wheel}), cell) << velocity << ' ' << wheel;
}

TEST_F(GigRegion, ClaimsBeyondWhatTheFileHoldsEndOnSomethingThatExists) {
    // The link chunk claims 200 zones in 3 bits and has eight cues, but only three cells follow.
    // Cue 99 lies behind the end of a table of four.
    Bytes links = Links({{0x81, 3, 200}}, {0, 99, kNoCue, 0, 0, 0, 0, 0});
    const gig::Region& region = LoadRegion(links.Raw(Cells({UnityNote(7), UnityNote(8), Bytes()})));
    EXPECT_EQ(region.DimensionRegionCount, 3u);
    // Three bits cannot tell more than 8 zones apart, so the claim of 200 is cut down to that.
    EXPECT_EQ(region.Layers, 8u);
    // Layer 5 has no cell, and the search falls back to cell 0 with its note of 7.
    EXPECT_EQ(CellFor(region, {5}), 7);
    EXPECT_EQ(region.DimensionRegions[1]->SampleRef, nullptr);
    EXPECT_EQ(region.DimensionRegions[2]->SampleRef, nullptr);
}

TEST_F(GigRegion, ImpossibleGridsFailTheLoadAndThenTheSave) {
    EXPECT_EQ(GigError([&] { LoadRegion(Cells({})); }), "No dimension region found.");
    // A grid has at most 256 cells. The next case breaks the same limit through its bits, since 5
    // + 4 = 9 of them would address 512.
    EXPECT_EQ(GigError([&] { LoadGrid({}, 257); }), "Invalid dimension definitions.");
    EXPECT_EQ(GigError([&] {
                  LoadGrid({{0x81, 5, 0}, {0x82, 4, 0}}, 1);
              }),
              "Invalid dimension definitions.");
    // `opened` still holds the file whose region failed to load. Saving it could drop whatever was
    // not read, so the save is refused.
    EXPECT_EQ(ErrorOf<DLS::Exception>([&] { opened->file.Save(); }),
              "Cannot save a file that could not be loaded completely");
}

TEST_F(GigRegion, AddedDimensionsSplitTheCellsAndAreWrittenInIndexOrder) {
    gig::Region& region = LoadGrid({{0x81, 1, 2}}, 2, 2);
    // This takes the bit above the layer. The sample channel then pushes in below both, so in the
    // end bit 0 is the channel, bit 1 the layer and bit 2 the velocity.
    Add(region, gig::dimension_velocity, 1, 2);
    Add(region, gig::dimension_samplechannel, 1, 2);  // always takes the lowest bits
    // Version 2 keeps the ends of the velocity zones in a field of their own.
    EXPECT_EQ(region.DimensionRegions[3]->VelocityUpperLimit, 63);
    // Cell 3 is 0b011, the last of the lower velocity zone, and cell 4 is 0b100, the first of the
    // upper one.
    EXPECT_EQ(region.DimensionRegions[4]->VelocityUpperLimit, 127);

    const gig::Region& saved = SaveAndReload().Region();
    // The original cell is the layer, which is now bit 1, so the notes change with every second
    // cell.
    EXPECT_THAT(Origins(saved), ElementsAre(0, 0, 1, 1, 0, 0, 1, 1));

    // Each slot holds its code, its number of bits, the position of the lowest of them, their mask
    // and its zones. Version 2 has five slots of 8 bytes after the count, so the cues start at
    // byte 44, and it writes 32 of them, with kNoCue for those that have no cell.
    Bytes links = Bytes().U32(8);
    links.U8(0x80, 1, 0, 0b001, 2, 0, 0, 0).U8(0x81, 1, 1, 0b010, 2, 0, 0, 0);
    links.U8(0x82, 1, 2, 0b100, 2, 0, 0, 0).PadTo(44).U32(0, 0, 1, 1, 0, 0, 1, 1);
    for (int i = 8; i < 32; ++i) links.U32(kNoCue);
    EXPECT_EQ(RegionOnDisk("3lnk"), links.Str());
}

TEST_F(GigRegion, ADeletedDimensionLeavesItsZoneZero) {
    gig::Region& region = LoadGrid({{0x82, 1, 2}, {0x81, 1, 2}, {0x01, 1, 2}}, 8);
    // A definition is recognised by its address within the region, so an equal copy does not
    // count.
    gig::dimension_def_t copy = region.DimensionDefinitions[1];
    EXPECT_EQ(GigError([&] { region.DeleteDimension(&copy); }), "Invalid dimension_def_t pointer");
    region.DeleteDimension(&region.DimensionDefinitions[1]);
    EXPECT_EQ(region.Layers, 1u);

    const gig::Region& saved = SaveAndReload().Region();
    // The layer was bit 1, so the cells with that bit clear stay: 0, 1, 4 and 5. The wheel moves
    // down one slot to close the gap.
    EXPECT_THAT(Origins(saved), ElementsAre(0, 1, 4, 5));
    EXPECT_EQ(saved.DimensionDefinitions[1].dimension, gig::dimension_modwheel);
}

TEST_F(GigRegion, ARefusedDimensionChangesNothing) {
    // Five dimensions of one bit each use up the five bits as well; the message shows that the
    // number of dimensions is checked first.
    const std::vector<Slot> five = {{1, 1, 2}, {2, 1, 2}, {4, 1, 2}, {5, 1, 2}, {12, 1, 2}};
    const struct {
        std::vector<Slot> slots;
        uint8_t bits, zones;
        String reason;
    } cases[] = {
        {five, 1, 2, "max. amount of 5 dimensions already reached"},
        {{{1, 5, 0}}, 1, 2, "max. amount of 5 dimension bits already reached"},
        {{{1, 4, 0}}, 2, 4, "new dimension would exceed max. amount of 5 dimension bits"},
        {{{0x82, 1, 2}}, 1, 2, "there is already a dimension of the same type"},
        {{}, 1, 0, "invalid number of zones"},
        {{}, 1, 3, "invalid number of zones"},
    };
    for (const auto& test : cases) {
        // Version 2 allows five dimensions and five bits. One cell is enough here, as the slots
        // alone decide whether the new dimension fits.
        gig::Region& region = LoadGrid(test.slots, 1, 2);
        EXPECT_EQ(GigError([&] { Add(region, gig::dimension_velocity, test.bits, test.zones); }),
                  "Could not add new dimension, " + test.reason);
        EXPECT_EQ(region.Dimensions, test.slots.size());
        // The checks must all come before the first cell is split, or a refusal would leave a grid
        // that is half changed.
        EXPECT_THAT(Origins(region), ElementsAre(0));
    }
}

TEST_F(GigRegion, ItsOwnLinkFollowsCellZeroButIsNotLostForWantOfOne) {
    // The last number is the cue, so the region itself points at wave 2 although it has no cells.
    const Bytes link = Bytes().Chunk("wlnk", Bytes().U32(0, 1, 2));
    LoadRegion(link);
    SaveAndReload();
    // The second save starts from what the first one wrote, so a link dropped or altered on the
    // way would show here.
    OpenGig& savedTwice = SaveAndReload();
    EXPECT_EQ(savedTwice.Region().GetSample(), &savedTwice.Sample(2));

    LoadRegion(Bytes(link).Raw(Links({}, {2})).Raw(Cells({Bytes()})))
        .DimensionRegions[0]
        ->SampleRef = nullptr;
    // Where cell 0 exists it decides, so clearing its sample must clear the region's own link too
    // and not bring the old one back.
    EXPECT_EQ(SaveAndReload().Region().GetSample(), nullptr);
}

TEST_F(GigRegion, TheKeyTableFollowsEveryEdit) {
    gig::Instrument& instrument =
        LoadInstrument(Regions({Keys(0, 60), Keys(60, 70), Keys(100, 999)}));
    gig::Region* low = &opened->Region(0);
    gig::Region* middle = &opened->Region(1);
    gig::Region* high = &opened->Region(2);
    // The keys lie on the edges: 60 is claimed by two regions, 71 by none, and 128 is past the end
    // of the table.
    const auto owners = [&] {
        std::vector<gig::Region*> regions;
        for (const int key : {59, 60, 71, 127, 128}) regions.push_back(instrument.GetRegion(key));
        return regions;
    };
    // Where ranges overlap the later region wins, so key 60 belongs to `middle`. The range that
    // claims to reach 999 stops at 127.
    EXPECT_THAT(owners(), ElementsAre(low, middle, nullptr, high, nullptr));

    instrument.GetFirstRegion();
    // `middle` is deleted while the walk stands on it, and the next step must still lead to
    // `high`.
    instrument.DeleteRegion(instrument.GetNextRegion());
    EXPECT_EQ(instrument.GetNextRegion(), high);
    high->SetKeyRange(71, 71);
    // Key 60 goes back to `low`, whose range had covered it all along, and 127 is free since
    // `high` has shrunk to key 71. Both need the table to be worked out anew from the ranges.
    EXPECT_THAT(owners(), ElementsAre(low, low, high, nullptr, nullptr));
}

TEST_F(GigRegion, InstrumentParametersAreWrittenAndItsRuleIsKept) {
    // One byte holds two values: the lowest bit is the piano release mode and the seven above it
    // the low key, so 24 << 1 | 1 reads as key 24 with the mode on.
    Bytes body = Bytes().U16(3).U32(-70000).U16(-12, 2).U8(24 << 1 | 1, 35).PadTo(32);
    body.U8(4, 16).PadTo(36).U8(200).PadTo(40).U8(64).PadTo(46);
    // Each trigger takes 8 bytes from byte 46 on. The 5 in the second one stands for true, as any
    // value but zero does.
    body.U8(63, 1, 9, 60, 0, 100, 1, 0).U8(70, 0, 0, 61, 5, 0, 0, 0).PadTo(2000);
    gig::Instrument& instrument = LoadInstrument(Bytes().List("lart", Bytes().Chunk("3ewg", body)));

    EXPECT_THAT(
        (std::vector<int>{instrument.EffectSend, instrument.Attenuation, instrument.FineTune,
                          instrument.PitchbendRange, instrument.PianoReleaseMode,
                          instrument.DimensionKeyRange.low, instrument.DimensionKeyRange.high}),
        ElementsAre(3, -70000, -12, 2, 1, 24, 35));
    const auto& rule = dynamic_cast<gig::MidiRuleCtrlTrigger&>(*instrument.GetMidiRule(0));
    EXPECT_EQ(rule.ControllerNumber, 64);
    EXPECT_EQ(rule.Triggers, 32) << "of the 200 that it claims";
    EXPECT_THAT(rule.pTriggers[0], testing::FieldsAre(63, true, 9, 60, false, 100, true));
    EXPECT_THAT(rule.pTriggers[1], testing::FieldsAre(70, false, 0, 61, true, 0, false));
    EXPECT_EQ(instrument.GetMidiRule(1), nullptr);

    instrument.EffectSend = 0x0201;
    SaveAndReload();
    // The new value is stored with its low byte first. The rest must come back byte for byte, the
    // rule and the padding up to 2000 bytes included.
    EXPECT_EQ(OnDisk("lins/ins /lart/3ewg"), "\x01\x02" + body.Str().substr(2));
}

TEST_F(GigRegion, Version2SplitsVelocitiesByTheirOwnLimit) {
    std::vector<Bytes> cells;
    for (const int limit : {20, 60, 100, 110}) {
        const Bytes parameters = Bytes().PadTo(124).U8(limit).PadTo(140);
        // The size is taken before the cell is added, so the notes count from 0.
        cells.push_back(UnityNote(cells.size()).Chunk("3ewa", parameters));
    }
    const gig::Region& region =
        LoadRegion(Links({{0x82, 2, 4}}, {0, 0, 0, 0}, 2).Raw(Cells(cells)), 2);
    std::vector<int> zones;
    for (const uint32_t velocity : {20, 21, 60, 61, 101, 127}) {
        zones.push_back(CellFor(region, {velocity}));
    }
    // A limit belongs to its own zone, so 20 still plays cell 0 and 21 starts cell 1. 127 is above
    // the last limit, 110, and stays in the last cell.
    EXPECT_THAT(zones, ElementsAre(0, 1, 1, 2, 3, 3));
}

TEST_F(GigRegion, AnUntouchedSaveKeepsWhichCellPlays) {
    // v2() is a "3ewa" of 140 bytes, as version 2 adds them: it holds only the velocity limit of
    // version 2, at byte 124. v3() is one of 148, with the upper limits of every dimension behind
    // byte 140; either version keeps one that it finds.
    const Bytes none;
    const auto v2 = [](int limit) {
        return Bytes().Chunk("3ewa", Bytes().PadTo(124).U8(limit).PadTo(140));
    };
    const auto v3 = [](int limit) {
        return Bytes().Chunk("3ewa", Bytes().PadTo(140).U8(limit).PadTo(148));
    };
    const Slot velocity1Bit = {0x82, 1, 2}, velocity2Bits = {0x82, 2, 4};
    const Slot velocity3Zones = {0x82, 2, 3}, wheel = {0x01, 1, 2};
    // Both ends of the range and the two values next to the middle, where an equal split in two
    // changes cells.
    const std::vector<uint32_t> eachSide = {0, 63, 64, 127};
    const struct {
        int version;
        Slot slot;
        std::vector<Bytes> cells;
        std::vector<uint32_t> values;
        std::vector<int> played;
    } cases[] = {
        // Without limits of its own cell 0 splits in equal zones: 128 / 2, or 128 / 3 = 42.
        {2, velocity1Bit, {none, v2(0)}, eachSide, {0, 0, 1, 1}},
        {2, velocity1Bit, {none, none}, eachSide, {0, 0, 1, 1}},
        {2, velocity3Zones, {none, none, none}, {41, 42, 83, 84, 127}, {0, 1, 1, 2, 2}},
        {2, wheel, {none, v2(90)}, eachSide, {0, 0, 1, 1}},
        // Cell 0's own limits rule; a later cell without "3ewa" has none to give.
        {2, velocity2Bits, {v2(20), none, v2(100), none}, {20, 21, 100, 101}, {0, 2, 2, 3}},
        {2, velocity2Bits, {v3(31), none, v3(95), none}, {31, 32, 95, 96}, {0, 2, 2, 3}},
        // Version 3 keeps the limits of 127 that a cell without "3ewa" has.
        {3, velocity1Bit, {none, v2(0)}, eachSide, {0, 0, 0, 0}},
        {3, velocity2Bits, {v3(31), none, v3(95), none}, {31, 32, 127}, {0, 1, 1}},
        {3, wheel, {none, v3(0)}, eachSide, {0, 0, 0, 0}},
        {3, velocity2Bits, {v2(0), v2(5), v2(9), none}, {31, 32, 127}, {0, 1, 3}},
    };
    for (const auto& test : cases) {
        std::vector<Bytes> cells;
        for (const Bytes& parameters : test.cells) {
            cells.push_back(UnityNote(cells.size()).Raw(parameters));
        }
        // Every cell plays wave 0; what counts is the note of the cell that is found.
        const std::vector<uint32_t> cues(cells.size(), 0);
        const gig::Region& loaded =
            LoadRegion(Links({test.slot}, cues, test.version).Raw(Cells(cells)), test.version);
        const auto played = [&](const gig::Region& region) {
            std::vector<int> origins;
            for (const uint32_t value : test.values) origins.push_back(CellFor(region, {value}));
            return origins;
        };
        // The loop variable is a reference into the array, so the difference of the addresses is
        // the number of the case.
        const String which =
            "version " + std::to_string(test.version) + ", case " + std::to_string(&test - cases);
        // This has to come before the save, since reloading destroys the file that `loaded` refers
        // to.
        EXPECT_EQ(played(loaded), test.played) << which << ", loaded";
        EXPECT_EQ(played(SaveAndReload().Region()), test.played) << which << ", saved";
    }
}

TEST_F(GigRegion, AnAddedDimensionPlaysAlikeBeforeAndAfterTheSave) {
    // Zone z of an added dimension ends at (z + 1) * 128 / zones - 1. Version 2 has room for the
    // ends of velocity zones only (byte 124 of "3ewa"); there the other dimensions split in zones
    // of 128 / zones values, with the values past the last of them in the last zone. So with
    // three zones 84 ends zone 1 by its limit, but starts zone 2 of an equal split.
    const auto byLimits = [](uint32_t value, uint32_t zones) {
        // The last zone ends at 128 - 1 = 127, so the loop stops within the zones for every value
        // that is tested. With five zones they end at 24, 50, 75, 101 and 127.
        uint32_t zone = 0;
        while ((zone + 1) * 128 / zones - 1 < value) ++zone;
        return zone;
    };
    const auto equally = [](uint32_t value, uint32_t zones) {
        // The cap matters where the division leaves a rest: with five zones of 25 values, 127 / 25
        // is 5, one more than the last zone.
        return std::min(value / (128 / zones), zones - 1);
    };
    // A velocity limit kept from a velocity dimension that was deleted.
    const Bytes leftLimit = Bytes().Chunk("3ewa", Bytes().PadTo(124).U8(50).PadTo(140));
    // Version 3 may hold a "3ewa" as short as version 2 writes it, which ends before the limits.
    const Bytes shortParameters = Bytes().Chunk("3ewa", Bytes().PadTo(140));
    const struct {
        int version;
        gig::dimension_t kind;
        Bytes parameters;
        bool limited;
    } cases[] = {
        {2, gig::dimension_velocity, Bytes(), true},
        {2, gig::dimension_velocity, leftLimit, true},
        {2, gig::dimension_modwheel, Bytes(), false},
        {3, gig::dimension_velocity, Bytes(), true},
        {3, gig::dimension_modwheel, Bytes(), true},
        {3, gig::dimension_velocity, shortParameters, true},
        {3, gig::dimension_modwheel, shortParameters, true},
    };
    const auto zonesPlayed = [](const gig::Region& region) {
        std::vector<uint32_t> zones;
        // The added dimension is the only one, so the place of a cell is also its zone.
        for (uint32_t value = 0; value < 128; ++value) zones.push_back(CellIndexFor(region, value));
        return zones;
    };
    for (const auto& test : cases) {
        for (const uint8_t zones : {2, 3, 4, 5}) {
            gig::Region& region = LoadGrid({}, 1, test.version, test.parameters);
            // The fewest bits that can number the zones: 1 for two, 2 for three or four, 3 for
            // five. With three and five some of the slots stay unused.
            Add(region, test.kind, std::bit_width(zones - 1u), zones);
            std::vector<uint32_t> expected;
            for (uint32_t value = 0; value < 128; ++value) {
                expected.push_back(test.limited ? byLimits(value, zones) : equally(value, zones));
            }
            const String which =
                "case " + std::to_string(&test - cases) + ", " + std::to_string(zones) + " zones";
            EXPECT_EQ(zonesPlayed(region), expected) << which << ", edited";
            EXPECT_EQ(zonesPlayed(SaveAndReload().Region()), expected) << which << ", saved";
        }
    }
}

TEST_F(GigRegion, MoreZonesThanValuesGiveEachValueItsOwn) {
    const gig::Region& region =
        LoadGrid({{0x01, 8, 0}}, 256, 3, Bytes().Chunk("3ewa", Bytes().Zeros(148)));
    // The field has 8 bits, so the 256 zones that 8 bits allow are recorded as 255.
    EXPECT_EQ(region.DimensionDefinitions[0].zones, 255);
    // 128 / 255 is zero in whole numbers, so a zone must be held to at least one value wide; value
    // 100 then plays cell 100.
    EXPECT_EQ(CellFor(region, {100}), 100);
}

TEST_F(GigRegion, AGridWithHolesPlaysTheSameAfterItIsSplit) {
    // An empty slot comes first, and the fourth layer has no cell.
    Add(LoadGrid({{0, 0, 0}, {0x81, 2, 4}}, 3), gig::dimension_releasetrigger, 1, 2);
    const gig::Region& saved = SaveAndReload().Region();
    EXPECT_EQ(saved.Dimensions, 2u);
    // The missing fourth layer played cell 0 before, so the split has to put a copy of that cell
    // there. Otherwise the upper half of the grid would move down into the gap. The release
    // trigger takes the bit above the layers, so the row of four appears twice.
    EXPECT_THAT(Origins(saved), ElementsAre(0, 1, 2, 0, 0, 1, 2, 0));
}

TEST_F(GigRegion, EditsWithAutoLoadOffLoadWhatTheyNeed) {
    LoadGrid({{0x81, 1, 2}}, 2);
    // LoadGrid() has already read the cells, so the file is opened again to start with none in
    // memory.
    Reload().file.SetAutoLoad(false);
    // The split copies cells, so it has to load them first although auto-load is off.
    Add(opened->Region(), gig::dimension_velocity, 1, 2);
    EXPECT_EQ(opened->Instrument().AddRegion()->DimensionRegionCount, 1u);

    OpenGig& saved = SaveAndReload();
    EXPECT_THAT(Origins(saved.Region()), ElementsAre(0, 1, 0, 1));
    // Cell 3 is the copy of cell 1 for the upper velocities and must have taken the link to wave 1
    // along.
    EXPECT_EQ(saved.Cell(3).SampleRef, &saved.Sample(1));
    EXPECT_EQ(saved.Region(1).GetSample(), nullptr);
}

}  // namespace
}  // namespace Varnox::test
