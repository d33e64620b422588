/*
 * Tests how a DLS file is opened, changed and saved as a whole, above all the table that leads
 * from cue numbers to waves. The tests build the bytes by hand, open them through the fixture,
 * edit the objects and compare the bytes on disk or the letters that Links returns. Links follows
 * each region to its wave and so shows in one short string whether the right waves are still
 * attached. A save may move waves and renumber cues, which is why links are checked again on a
 * reopened file.
 */
#include <fstream>
#include <functional>

#include "sorvel/DlsFixture.h"

namespace Varnox::test {
namespace {

struct DlsFile : DlsFixture {
    /// The bytes that each wave of Pool() takes.
    static constexpr uint32_t kWave = 46;

    /// Waves of one frame, which holds their letter: A, B, C...
    static Bytes Pool(int waves = 3) {
        Bytes pool;
        // A wave takes a 12-byte list header, 8 + 16 bytes of format and 8 + 2 bytes of data,
        // which makes the 46 of kWave. If the layout changes, kWave must follow, or the tables
        // built from it point between waves.
        for (int i = 0; i < waves; ++i) {
            pool.List("wave", Bytes().Chunk("fmt ", Format()).Chunk("data", Bytes().U16('A' + i)));
        }
        return pool;
    }

    /// One instrument, whose regions link the cues 0, 1 and 2.
    static Bytes Collection(const Bytes& table, std::string_view poolType = "wvpl") {
        Bytes regions;
        for (int cue = 0; cue < 3; ++cue) {
            regions.List("rgn ", Bytes().Chunk("wlnk", Bytes().U32(0, 0, cue)));
        }
        return Bytes()
            .List("lins", Bytes().List("ins ", Bytes().List("lrgn", regions)))
            .Chunk("ptbl", table)
            .List(poolType, Pool());
    }

    /// The letter of the wave that each region plays, or '-'.
    static String Links(DLS::File& file) {
        String letters;
        for (DLS::Region* region : file.GetFirstInstrument()->GetRegions()) {
            DLS::Sample* sample = region->GetSample();
            // The letter was stored as a little-endian 16-bit frame, so it is the first byte of
            // the data.
            letters += sample ? *static_cast<char*>(sample->LoadSampleData()) : '-';
        }
        return letters;
    }

    String ErrorOfRefusedSave() {
        const String before = ReadFile(path);
        const String error = ErrorOf<DLS::Exception>([&] { dls->Save(); });
        EXPECT_TRUE(ReadFile(path) == before) << error;
        return error;
    }

    const Bytes plainTable = Bytes().U32(8, 3, 0, kWave, 2 * kWave);
    // A cue takes two words here, the high half of a 64-bit offset before the low half, so a count
    // of 3 goes with six words.
    const Bytes wideTable = Bytes().U32(8, 3, 0, 0, 0, kWave, 0, 2 * kWave);
};

TEST_F(DlsFile, OpeningNeedsACollectionHeaderAndNothingElse) {
    EXPECT_EQ(ErrorOf<DLS::Exception>([] { DLS::File{nullptr}; }),
              "NULL pointer reference to RIFF::File object.");
    // Written without Open, which would add the very chunk that has to be absent.
    directory.Write("file.dls", Bytes().Riff("DLS "));
    EXPECT_EQ(ErrorOf<DLS::Exception>([&] { Reopen(); }),
              "Mandatory chunks in RIFF list chunk not found.");
    EXPECT_EQ(ErrorOf<DLS::Exception>(
                  [&] { Open(Bytes().Chunk("ptbl", Bytes().U32(8, 1, 0, 1u << 31))); }),
              "Files larger than 2 GB not yet supported");

    auto& bare = Open(Bytes());
    EXPECT_FALSE(bare.Version);
    EXPECT_EQ(bare.GetFirstSample(), nullptr);
    EXPECT_EQ(bare.GetFirstInstrument(), nullptr);
    bare.Save();
    EXPECT_EQ(OnDisk("ptbl"), Bytes().U32(8, 0).Str());

    // An empty table fits both kinds of cue, and must stay the plain kind.
    Reopen().AddSample()->Resize(1);
    dls->Save();
    EXPECT_EQ(OnDisk("ptbl"), Bytes().U32(8, 1, 0).Str());

    // Only four of the eight version bytes are stored. Major is the second word, and the save
    // fills up the chunk with zeros.
    EXPECT_EQ(Open(Bytes().Chunk("vers", Bytes().U16(1, 2))).Version->Major, 2);
    dls->Save();
    EXPECT_EQ(OnDisk("vers"), Bytes().U16(1, 2, 0, 0).Str());
}

TEST_F(DlsFile, NewFileIsLaidOutInTheOrderItsChunksWereMade) {
    DLS::File file;
    // A new sample is 16-bit mono, so 100 frames take 200 bytes. Resize makes the data chunk at
    // once, which puts it ahead of the format chunk in the wave.
    file.AddSample()->Resize(100);
    file.Save(path);

    const Bytes wave = Bytes()
                           .Chunk("data", Bytes().Zeros(200))
                           .List("INFO", Bytes().Chunk("INAM", Bytes().Raw("NONAME").U8(0)))
                           .Chunk("fmt ", Bytes().U16(1, 1).U32(44100, 88200).U16(2, 16));
    // The INFO list holds the date of the day, so it is copied from the file and only its place is
    // checked.
    EXPECT_EQ(ReadFile(path), Bytes()
                                  .List("lins")
                                  .Chunk("ptbl", Bytes().U32(8, 1, 0))
                                  .List("wvpl", Bytes().List("wave", wave))
                                  .List("INFO", OnDisk("INFO"))
                                  .Chunk("vers", Bytes().Zeros(8))
                                  .Chunk("colh", Bytes().U32(0))
                                  .Riff("DLS "));
}

TEST_F(DlsFile, LinksSurviveASaveWhateverWasLoaded) {
    // The odd tables have a longer header whose extra word 77 is skipped, an offset of 1 where no
    // wave starts, and too few cues for the regions. In the last one the header size is cut to 8
    // and the count to the two cues present; 0x20000001 * 8 would wrap to 8 in 32 bits and seem to
    // fit.
    const struct {
        Bytes table;
        String links;
    } tables[] = {
        {plainTable, "ABC"},
        {wideTable, "ABC"},
        {Bytes().U32(12, 3, 77, 2 * kWave, 0, 2 * kWave), "CAC"},
        {Bytes().U32(8, 3, kWave, 1, 0), "B-A"},
        {Bytes().U32(8, 1, 0), "A--"},
        {Bytes().U32(0xFFFFFFF0, 0x20000001, 2 * kWave, kWave), "CB-"},
    };
    // These stop at different stages of loading, because Save has to resolve links that nobody has
    // read yet. The last one closes the stream, which Save must cope with.
    const std::function<void(DLS::File&)> loads[] = {
        [](DLS::File&) {},
        [](DLS::File& file) { file.LoadInstruments(); },
        [](DLS::File& file) { file.GetFirstInstrument()->LoadRegions(); },
        [&](DLS::File&) { riff->SetMode(RIFF::stream_mode_closed); },
    };
    for (const auto& [table, links] : tables) {
        EXPECT_EQ(Links(Open(Collection(table))), links);
        for (const auto& load : loads) {
            load(Open(Collection(table)));
            dls->Save();
            EXPECT_EQ(Links(*dls), links);
            EXPECT_EQ(Links(Reopen()), links);
        }
    }
}

TEST_F(DlsFile, DeletingASampleUnlinksItAndRenumbersTheRest) {
    auto& file = Open(Collection(wideTable));
    file.DeleteSample(file.GetFirstSample());
    // The deleted sample was the current one of the iteration, so the next call must give the one
    // that took its place and not skip it.
    EXPECT_EQ(file.GetNextSample(), file.GetSamples().At(0));
    file.Save();

    // Measured on disk, because the save adds chunks to a wave and kWave no longer fits. The table
    // keeps its two words for a cue.
    const uint32_t grownWave = RIFF::kListHeaderSize + OnDisk("wvpl/wave").size();
    EXPECT_EQ(OnDisk("ptbl"), Bytes().U32(8, 2, 0, 0, 0, grownWave).Str());
    EXPECT_EQ(Links(Reopen()), "-BC");
}

TEST_F(DlsFile, AdditionsJoinThePoolThatIsThere) {
    auto& file = Open(Collection(plainTable, "dwpl"));
    DLS::Sample* sample = file.AddSample();
    // Resize gives the sample its data, and the letter put into the loaded buffer reaches the file
    // with the save.
    sample->Resize(1);
    *static_cast<char*>(sample->LoadSampleData()) = 'N';
    DLS::Instrument* instrument = file.GetFirstInstrument();
    instrument->GetFirstRegion()->SetSample(nullptr);
    instrument->AddRegion()->SetSample(sample);
    instrument->AddRegion();
    file.AddInstrument()->Program = 1;
    file.AddInstrument()->Program = 2;
    file.DeleteInstrument(file.GetInstruments().At(1));
    file.Save();

    // The new wave must go into the "dwpl" list; a second pool beside it would split the waves.
    EXPECT_EQ(OnDisk("wvpl"), "missing");
    EXPECT_EQ(Links(Reopen()), "-BCN-");
    EXPECT_EQ(dls->InstrumentCount, 2);
    // Links has just called GetFirstInstrument on the reopened file, so the next instrument is the
    // second. Program 1 was deleted before the save.
    EXPECT_EQ(dls->GetNextInstrument()->Program, 2);
}

TEST_F(DlsFile, FailedSaveLeavesTheLinksForTheNextOne) {
    auto& file = Open(Collection(Bytes().U32(8, 3, 2 * kWave, kWave, 0)));
    file.AddSample()->Resize(1);
    EXPECT_THROW(file.Save(directory.Path("no/such")), RIFF::Exception);
    // The failed save must not leave a cue behind for the added sample, nor renumber the links of
    // the regions.
    EXPECT_EQ(file.GetSampleOfCue(3), nullptr);
    EXPECT_EQ(Links(file), "CBA");
    file.Save();
    EXPECT_EQ(Links(Reopen()), "CBA");
}

TEST_F(DlsFile, DestroyingTheObjectsLeavesTheTree) {
    Links(Open(Collection(plainTable)));
    const String before = ReadFile(path);
    dls.reset();
    // The tree is saved by itself, without the objects that Links had loaded from it.
    riff->Save();
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(Links(dls.emplace(&*riff)), "ABC");
}

TEST_F(DlsFile, RefusesSavesThatWouldWriteAnUnusableFile) {
    // Three good waves come before one whose format chunk has only 5 bytes, so loading fails
    // halfway.
    Open(Bytes().List("wvpl", Pool().List("wave", Bytes().Chunk("fmt ", "short"))));
    EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { dls->LoadSamples(); }), "End of chunk data reached.");
    EXPECT_EQ(ErrorOfRefusedSave(), "Cannot save a file that could not be loaded completely");

    EXPECT_THROW(OpenRegion(Bytes().Chunk("rgnh", "short")), RIFF::Exception);
    EXPECT_EQ(ErrorOfRefusedSave(), "Cannot save a file that could not be loaded completely");

    Open(Bytes(std::endian::big));
    EXPECT_EQ(ErrorOfRefusedSave(), "Saving big-endian DLS files is not supported");

    // The high word of this 64-bit offset is 1, which points into an extension file.
    Open(Bytes().Chunk("ptbl", Bytes().U32(8, 1, 1, 0)));
    EXPECT_EQ(ErrorOfRefusedSave(), "Saving files with extension files is not supported");

    // 1073741823 frames of 2 bytes stay just below 2 GB, so Resize accepts them and the rest of
    // the file exceeds the limit at the save.
    Open(Collection(wideTable)).GetFirstSample()->Resize(INT32_MAX / 2);
    EXPECT_EQ(ErrorOfRefusedSave(), "Files larger than 2 GB not yet supported");
}

TEST_F(DlsFile, UnreadableChunkIsReportedWithItsPath) {
    Open(Bytes());
    // UpdateChunks is called directly, since Save can deal with a closed stream.
    riff->SetMode(RIFF::stream_mode_closed);
    EXPECT_EQ(ErrorOf<DLS::Exception>([&] { dls->UpdateChunks(); }),
              "Could not read chunk data: ->'RIFF'->'colh'");
}

std::optional<long> ReadCallsSoFar() {
    std::ifstream counters("/proc/self/io");
    String name;
    // Each line is a name and a number. Where the file cannot be opened, the loop ends at once and
    // the result is empty.
    for (long count; counters >> name >> count;) {
        if (name == "syscr:") return count;
    }
    return std::nullopt;
}

TEST_F(DlsFile, LoadingTakesAFewReadsForAWaveNotOneForAField) {
    constexpr int kWaves = 100;
    // The 20000 bytes of frames keep the small chunks of neighbouring waves far apart, so one
    // buffered read cannot serve many waves.
    const Bytes wave = Bytes()
                           .Chunk("fmt ", Format())
                           .Chunk("data", Bytes().Zeros(20000))
                           .List("INFO", Bytes().Chunk("INAM", "name").Chunk("ICMT", "comment"));
    Bytes pool;
    for (int i = 0; i < kWaves; ++i) pool.List("wave", wave);
    Open(Bytes().List("wvpl", pool));

    // Taken after Open, so that only the loading of the samples counts.
    const auto before = ReadCallsSoFar();
    if (!before) GTEST_SKIP() << "This kernel does not count reads";
    EXPECT_EQ(dls->GetSamples().size(), kWaves);
    EXPECT_LE(*ReadCallsSoFar() - *before, 3 * kWaves);
}

}  // namespace
}  // namespace Varnox::test
