/*
 * Tests the parts of a DLS file one by one: info strings and ids, articulations, regions with
 * their loops, instruments, and samples. The usual path is to open a single object from hand-built
 * chunks, check its fields, change some, save, and compare the chunk on disk byte for byte. That
 * comparison also covers what the objects do not expose, such as unknown option bits, extra header
 * words and the order of chunks. Sample frames take another path than the chunks, as they can be
 * written only once a save has made room for them on disk.
 */
#include "sorvel/DlsFixture.h"

namespace Varnox::test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::FieldsAre;

using DlsInfo = DlsFixture;
using DlsArticulation = DlsFixture;
using DlsRegion = DlsFixture;
using DlsInstrument = DlsFixture;
using DlsSample = DlsFixture;

TEST_F(DlsInfo, ExistingListKeepsItsStringsAndGetsNoDefaults) {
    // The s suffix keeps the zero inside the literal. A string ends at its first zero when read,
    // so "junk" is lost with the save.
    auto& file = Open(Bytes().List(
        "INFO", Bytes().Chunk("INAM", "Harp\0junk"s).Chunk("IENG", "Eve").Chunk("IKEY", "")));
    DLS::Info& info = *file.InfoStrings;
    EXPECT_EQ(info.Name, "Harp");
    EXPECT_EQ(info.Engineer, "Eve");

    info.Comments = "Gut";
    file.Save();
    // The empty IKEY stays as a lone zero because its chunk was there already, and the new comment
    // goes to the end. No default appears, since the list existed before.
    EXPECT_EQ(OnDisk("INFO"), Bytes()
                                  .Chunk("INAM", "Harp\0"s)
                                  .Chunk("IENG", "Eve\0"s)
                                  .Chunk("IKEY", "\0"s)
                                  .Chunk("ICMT", "Gut\0"s)
                                  .Str());
}

TEST_F(DlsInfo, DefaultsOfANewListSurviveASecondSave) {
    DLS::File file;
    file.AddInstrument();
    file.Save(path);
    // The second save starts from strings that the first one filled in and must neither drop nor
    // repeat them.
    file.Save();

    const DLS::Info& info = *Reopen().InfoStrings;
    EXPECT_EQ(info.Name, "NONAME");
    EXPECT_EQ(info.Comments, "Created with libsorvel 3.2.1");
    EXPECT_EQ(info.Software, "libsorvel 3.2.1");
    EXPECT_THAT(info.CreationDate, testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}"));
    // An instrument gets just a name and the software, without the comment and date of the file.
    EXPECT_EQ(OnDisk("lins/ins /INFO"),
              Bytes().Chunk("INAM", "NONAME\0"s).Chunk("ISFT", "libsorvel 3.2.1\0"s).Str());
}

TEST_F(DlsInfo, FixedLengthsPadAndCut) {
    // The pair of zeros ends the table.
    static constexpr DLS::Info::string_length_t kLengths[] = {
        {RIFF::FourCC("INAM"), 4}, {RIFF::FourCC("IART"), 3}, {RIFF::FourCC("ISFT"), 6}, {0, 0}};
    auto& file = Open(Bytes().List("INFO", Bytes().Chunk("ISFT", "an old, long text")));
    file.InfoStrings->SetFixedStringLengths(kLengths);
    file.InfoStrings->Name = "Celesta";
    file.InfoStrings->Software = "new";
    file.Save();

    // A fixed length leaves no room for a closing zero: "Celesta" is cut to its first 4 bytes,
    // while "new" is padded to 6. IART is written as 3 zeros although no artist was set. The chunk
    // that was there keeps its place ahead of the added ones.
    EXPECT_EQ(
        OnDisk("INFO"),
        Bytes().Chunk("ISFT", "new\0\0\0"s).Chunk("IART", "\0\0\0"s).Chunk("INAM", "Cele").Str());
}

TEST_F(DlsInfo, IdsAreReadWrittenAndUnique) {
    const Bytes stored = Bytes().U32(0x01020304).U16(5, 6).Raw("abcdefgh");
    auto& file = Open(Bytes().Chunk("dlid", stored));
    EXPECT_THAT(file.DlsId.value(),
                FieldsAre(0x01020304, 5, 6, ElementsAre('a', 'b', 'c', 'd', 'e', 'f', 'g', 'h')));
    file.Save();
    EXPECT_EQ(OnDisk("dlid"), stored.Str());

    RIFF::List* list = riff->AddSubList(RIFF::FourCC("test"));
    // This chunk has been added to the tree but never written, so there is no id to read from it
    // yet.
    list->AddSubChunk(DLS::kChunkDlid, 16);
    DLS::Resource fresh(nullptr, list);
    EXPECT_FALSE(fresh.DlsId);
    fresh.GenerateDLSID();
    // The file does not know this resource, so its chunks have to be updated by hand before the
    // file is saved. The id must go into the existing chunk, not into a second one.
    fresh.UpdateChunks();
    file.GenerateDLSID();
    file.Save();
    EXPECT_EQ(list->CountSubChunks(DLS::kChunkDlid), 1);
    EXPECT_NE(OnDisk("test/dlid"), String(16, 0));
    EXPECT_NE(OnDisk("test/dlid"), OnDisk("dlid"));
}

TEST_F(DlsArticulation, LevelTwoHidesLevelOneAndIsWrittenBackAsItWas) {
    // The header size of 12 makes room for the extra word 77. In 0xC3A5 the top bits 1 and 1 are
    // the source flags, the next four 0 its transform, then come the control flags 1 and 1, its
    // transform 0xA = 10 and the destination transform 5.
    const Bytes art =
        Bytes().U32(12, 2, 77).U16(1, 2, 3, 0xC3A5).U32(-4).U16(5, 6, 7, 0x6500).U32(8);
    // The "art1" chunk of one byte would be too short to load, so the test also shows that it is
    // passed over beside "art2".
    auto& region = OpenRegion(Bytes()
                                  .List("lart", Bytes().Chunk("art1", Bytes().U32(8, 0)))
                                  .List("lar2", Bytes().Chunk("art1", "x").Chunk("art2", art)));
    region.LoadArticulations();
    const DLS::Articulation* articulation = region.GetFirstArticulation();
    EXPECT_EQ(region.GetNextArticulation(), nullptr);
    ASSERT_EQ(articulation->ConnectionCount, 2);

    const auto transforms = [&](int i) {
        const DLS::Connection& c = articulation->Connections[i];
        return std::vector<int>{c.SourceInvert,        c.SourceBipolar,  c.SourceTransform,
                                c.ControlInvert,       c.ControlBipolar, c.ControlTransform,
                                c.DestinationTransform};
    };
    EXPECT_THAT(transforms(0), ElementsAre(1, 1, 0, 1, 1, 10, 5));
    EXPECT_THAT(transforms(1), ElementsAre(0, 1, 9, 0, 1, 0, 0));
    const DLS::Connection& first = articulation->Connections[0];
    EXPECT_THAT(std::tie(first.Source, first.Control, first.Destination, first.Scale),
                FieldsAre(1, 2, 3, -4));

    dls->Save();
    EXPECT_EQ(RegionOnDisk("lar2/art2"), art.Str());
}

TEST_F(DlsRegion, ForgedHeaderSizesAndCountsAreCutToWhatIsThere) {
    const Bytes connection = Bytes().U16(1, 2, 3, 4).U32(5);
    const Bytes loop = Bytes().U32(16, 0, 10, 20);
    // Two sizes are smaller than the fixed header and one is far beyond the chunk. The save
    // replaces them with the real sizes, 8 and 20.
    for (const uint32_t headerSize : {0u, 7u, 0xFFFFFFF0u}) {
        // After one connection of 12 bytes only the 4 bytes of "half" remain, so the count of
        // 0xFFFFFFFF is cut to 1 and the rest is dropped.
        const Bytes art = Bytes().U32(headerSize, 0xFFFFFFFF).Raw(connection).Raw("half");
        const Bytes wsmp = Bytes().U32(headerSize, 60, 0, 0, 0xFFFFFFFF).Raw(loop).Raw("half");
        OpenRegion(Bytes().List("lart", Bytes().Chunk("art1", art)).Chunk("wsmp", wsmp))
            .LoadArticulations();
        dls->Save();
        EXPECT_EQ(RegionOnDisk("lart/art1"), Bytes().U32(8, 1).Raw(connection).Str());
        EXPECT_EQ(RegionOnDisk("wsmp"), Bytes().U32(20, 60, 0, 0, 1).Raw(loop).Str());
    }
}

TEST_F(DlsRegion, ReadsItsChunksAndKeepsUnknownOptionBits) {
    // The options 0x81 and 0x82 set bit 7, which has no flag of its own. The unity note 0x141 is
    // too large for a key and is read as 0x41.
    auto& region =
        OpenRegion(Bytes()
                       .Chunk("rgnh", Bytes().U16(10, 20, 30, 40, 0x81, 5, 6))
                       .Chunk("wlnk", Bytes().U16(0x82, 7).U32(8, DLS::kNoSample))
                       .Chunk("wsmp", Bytes().U32(20).U16(0x141, -9).U32(-100, 0x81, 0)));
    EXPECT_THAT(region.KeyRange, FieldsAre(10, 20));
    EXPECT_THAT(region.VelocityRange, FieldsAre(30, 40));
    EXPECT_THAT(std::tie(region.KeyGroup, region.Layer, region.PhaseGroup, region.Channel),
                FieldsAre(5, 6, 7, 8));
    EXPECT_THAT(std::tie(region.UnityNote, region.FineTune, region.Gain),
                FieldsAre(0x41, -9, -100));

    // Flipping the flags changes only bits 0 and 1: 0x81 becomes 0x80 in the header, 0x82 becomes
    // 0x81 in the link, and 0x81 becomes 0x82 in the sampler.
    for (bool* flag : {&region.SelfNonExclusive, &region.PhaseMaster, &region.MultiChannel,
                       &region.NoSampleDepthTruncation, &region.NoSampleCompression}) {
        *flag = !*flag;
    }
    dls->Save();
    EXPECT_EQ(RegionOnDisk("rgnh"), Bytes().U16(10, 20, 30, 40, 0x80, 5, 6).Str());
    EXPECT_EQ(RegionOnDisk("wlnk"), Bytes().U16(0x81, 7).U32(8, DLS::kNoSample).Str());
    EXPECT_EQ(RegionOnDisk("wsmp"), Bytes().U32(20).U16(0x41, -9).U32(-100, 0x82, 0).Str());
}

TEST_F(DlsRegion, OnlyANewHeaderMakesRoomForALayer) {
    // This header has 12 bytes and ends before the layer. It must not grow, so the 3 is not saved.
    OpenRegion(Bytes().Chunk("rgnh", Bytes().U16(1, 2, 3, 4, 0, 0))).Layer = 3;
    dls->Save();
    EXPECT_EQ(RegionOnDisk("rgnh"), Bytes().U16(1, 2, 3, 4, 0, 0).Str());

    OpenInstrument(Bytes()).AddRegion()->Layer = 3;
    dls->Save();
    EXPECT_EQ(OnDisk("lins/ins /lrgn/rgn "),
              Bytes()
                  .Chunk("rgnh", Bytes().U16(0, 127, 0, 127, 1, 0, 3))
                  .Chunk("wsmp", Bytes().U32(20, 60, 0, 2, 0))
                  .Chunk("wlnk", Bytes().U32(0, 0, DLS::kNoSample))
                  .Str());
}

TEST_F(DlsRegion, LoopsAreEditedByAddressAndWrittenSixteenBytesApart) {
    // The first loop is 24 bytes long by its own size field, so the second has to be looked for 24
    // bytes on, not 16. Saved loops take 16 bytes, which drops the two extra words.
    const Bytes loops = Bytes().U32(24, 0, 10, 11, 0xBAD, 0xBAD).U32(16, 1, 20, 21);
    auto& region = OpenRegion(Bytes().Chunk("wsmp", Bytes().U32(20, 60, 0, 0, 2).Raw(loops)));
    // The copy has loops of its own. One of them has the same values as a loop of the region but
    // another address, so the region refuses to delete it.
    const DLS::Sampler copy = region;

    const DLS::sample_loop_t added{0, 2, 30, 31};
    region.AddSampleLoop(&added);
    EXPECT_EQ(ErrorOf<DLS::Exception>([&] { region.DeleteSampleLoop(&copy.SampleLoops[1]); }),
              "Could not delete Sample Loop, because it does not exist");
    // The pointer must come from the current array, after the loop was added.
    region.DeleteSampleLoop(&region.SampleLoops[1]);
    EXPECT_THAT(copy.SampleLoops[1], FieldsAre(16, 1, 20, 21));

    dls->Save();
    EXPECT_EQ(RegionOnDisk("wsmp"),
              Bytes().U32(20, 60, 0, 0, 2).U32(16, 0, 10, 11).U32(16, 2, 30, 31).Str());
}

TEST_F(DlsInstrument, BankWordRoundTripsAndAShortHeaderGrows) {
    // Bit 31 marks drums, and the two bytes below hold 3 and 5, which make bank 3 * 128 + 5 = 389.
    // The count of 9 stays as it is, since the regions are not loaded.
    auto& drums = OpenInstrument(Bytes().Chunk("insh", Bytes().U32(9, 0x80000305, 42)));
    EXPECT_THAT(std::tie(drums.IsDrum, drums.BankCoarse, drums.BankFine, drums.Bank, drums.Program),
                FieldsAre(true, 3, 5, 389, 42));
    dls->Save();
    EXPECT_EQ(OnDisk("lins/ins /insh"), Bytes().U32(9, 0x80000305, 42).Str());

    // Only the count is stored, so the header grows to 12 bytes. With the regions loaded, the real
    // count of 0 replaces the 9.
    OpenInstrument(Bytes().Chunk("insh", Bytes().U32(9))).LoadRegions();
    dls->Save();
    EXPECT_EQ(OnDisk("lins/ins /insh"), Bytes().U32(0, 0, 0).Str());
}

TEST_F(DlsInstrument, RegionsStayOrderedAndOfOneTypeThroughEditsAndASave) {
    // The plain region would give a high key of 99. It is ignored because there are regions of the
    // second type.
    Bytes regions = Bytes().List("rgn ", Bytes().Chunk("rgnh", Bytes().U16(99, 99, 0, 0, 0, 0)));
    for (const int low : {0, 30, 60, 90}) {
        regions.List("rgn2", Bytes().Chunk("rgnh", Bytes().U16(low, low + 1, 0, 127, 0, 0)));
    }
    auto& instrument = OpenInstrument(Bytes().List("lrgn", regions));
    const auto highKeys = [](DLS::Instrument& of) {
        std::vector<int> keys;
        for (auto* region = of.GetFirstRegion(); region; region = of.GetNextRegion()) {
            keys.push_back(region->KeyRange.High);
        }
        return keys;
    };

    // The first region moves from keys 0-1 to 45-50 and so lands between those that start at 30
    // and 60.
    instrument.GetFirstRegion()->SetKeyRange(45, 50);
    EXPECT_THAT(highKeys(instrument), ElementsAre(31, 50, 61, 91));
    // Both this region and an older one start at key 30; the new one comes after it. It has to be
    // saved with the type of the others, or it would be missing after the reload.
    instrument.AddRegion()->SetKeyRange(30, 40);
    EXPECT_THAT(highKeys(instrument), ElementsAre(31, 40, 50, 61, 91));
    instrument.DeleteRegion(instrument.GetRegions().At(3));
    dls->Save();

    DLS::Instrument& saved = *Reopen().GetFirstInstrument();
    EXPECT_EQ(saved.RegionCount, 4);
    EXPECT_THAT(highKeys(saved), ElementsAre(31, 40, 50, 91));
}

TEST_F(DlsSample, SeeksAndReadsWholeFramesInEitherByteOrder) {
    for (const auto order : {std::endian::little, std::endian::big}) {
        // Seven words make three stereo frames, and the odd 99 is not counted.
        const Bytes data = Bytes(order).U16(1, -1, 2, -2, 3, -3, 99);
        auto& sample =
            OpenSample(Bytes(order).Chunk("fmt ", Format(2, 16, order)).Chunk("data", data), order);
        EXPECT_EQ(sample.SamplesPerSecond, 48000);
        EXPECT_EQ(sample.FrameCount, 3);

        int16_t frames[6] = {};
        EXPECT_EQ(sample.SetPos(2), 2);
        EXPECT_EQ(sample.SetPos(1, RIFF::seek_backward), 1);
        EXPECT_EQ(sample.Read(frames, 3), 2);
        EXPECT_THAT(frames, ElementsAre(2, -2, 3, -3, 0, 0));
        // The offset counts back from the end, so 3 of 3 frames lead to the start.
        EXPECT_EQ(sample.SetPos(3, RIFF::seek_end), 0);
        EXPECT_EQ(sample.Read(frames, 3), 3);
        EXPECT_THAT(frames, ElementsAre(1, -1, 2, -2, 3, -3));
        // At 4 bytes a frame this position would wrap to byte 4 in 32 bits; it is limited to the
        // end instead.
        EXPECT_EQ(sample.SetPos(0x40000001), 3);
    }
}

TEST_F(DlsSample, NewFramesAreWrittenAfterTheSave) {
    auto& sample = OpenSample(Bytes().Chunk("fmt ", Format(2).Raw("tail")));
    int16_t frames[] = {1, 2, 3, 4};
    EXPECT_EQ(sample.Write(frames, 0), 0);
    EXPECT_EQ(ErrorOf<DLS::Exception>([&] { sample.SetPos(0); }),
              "No data chunk created for sample yet, call Sample::Resize() to create one");
    EXPECT_EQ(ErrorOf<DLS::Exception>([&] { dls->Save(); }),
              "Could not save sample, there is no sample data to save");
    EXPECT_EQ(ErrorOf<DLS::Exception>([&] { sample.Resize(0); }),
              "Sample size must be at least one sample point");
    // In 32 bits, 0x40000001 frames of 4 bytes would wrap to a size of 4.
    EXPECT_EQ(ErrorOf<DLS::Exception>([&] { sample.Resize(0x40000001); }), "Sample size too large");

    sample.Resize(3);
    sample.LoadSampleData();
    // The new size exists only in memory until the save, so there is no room on disk to write to
    // yet.
    EXPECT_EQ(ErrorOf<DLS::Exception>([&] { sample.Write(frames, 2); }),
              "Could not write sample data, current sample size to small");
    dls->Save();
    EXPECT_EQ(sample.Write(frames, 2), 2);
    // The buffer loaded before the write held only zeros and must not replace the two frames on
    // disk.
    dls->Save();
    EXPECT_EQ(OnDisk("wvpl/wave/data"), Bytes().U16(1, 2, 3, 4, 0, 0).Str());
    EXPECT_EQ(OnDisk("wvpl/wave/fmt "), Format(2).Raw("tail").Str());
}

TEST_F(DlsSample, OtherFormatsLoadWithoutFrames) {
    const Bytes floats = Bytes().U16(3, 1).U32(48000, 192000).U16(4);
    // Four bits in one channel give a frame size of 0, as do zero channels, so the frame count
    // must not come from a plain division. The float format comes last because the checks after
    // the loop use it.
    for (const Bytes& format : {Format(1, 4), Format(0), floats}) {
        auto& sample = OpenSample(Bytes().Chunk("fmt ", format).Chunk("data", "abcd"));
        char frame[4];
        EXPECT_EQ(sample.FrameCount, 0);
        EXPECT_EQ(sample.SetPos(1), 0);
        EXPECT_EQ(sample.Read(frame, 1), 0);
    }
    EXPECT_EQ(ErrorOf<DLS::Exception>([&] { dls->GetFirstSample()->Resize(1); }),
              "Sample's format is not DLS_WAVE_FORMAT_PCM");
    EXPECT_EQ(ErrorOf<DLS::Exception>([&] { dls->Save(); }),
              "Could not save sample, only PCM format is supported");
}

TEST(SwapMemoryArea, ReversesWholeWordsOnly) {
    // The words change places while the bytes inside them keep their order: 12 34 56 becomes 56 34
    // 12, and the leftover 7 stays. A word size of 0 must not lead to a division.
    const std::tuple<size_t, size_t, String> cases[] = {
        {6, 1, "6543217"}, {7, 2, "5634127"}, {7, 3, "4561237"},
        {7, 4, "1234567"}, {0, 6, "1234567"}, {7, 0, "1234567"},
    };
    for (const auto& [size, wordSize, expected] : cases) {
        String bytes = "1234567";
        DLS::SwapMemoryArea(bytes.data(), size, wordSize);
        EXPECT_EQ(bytes, expected) << size << " bytes in words of " << wordSize;
    }
}

}  // namespace
}  // namespace Varnox::test
