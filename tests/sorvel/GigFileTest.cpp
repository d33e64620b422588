/*
 * Builds gig files byte by byte, or a new one through the library, edits them, and checks both
 * what a reload shows and which raw chunks lie on disk. Waves(n) gives wave i a length of i + 1
 * frames, so a list of frame counts is enough to show which wave a cell or a group ended up with.
 * Load(), Reload() and SaveAndReload() each replace the file held in `opened`, so a pointer or
 * reference into the old one must not be used after them. Edits therefore come first, then the
 * save, then checks on the newly opened file.
 */
#include "GigFixture.h"

namespace Varnox::test {
namespace {

using testing::ElementsAre;

struct GigFile : GigFixture {
    /// One region with a layer for each cue, whose unity notes are 40, 41 ...
    static Bytes Layers(const std::vector<uint32_t>& cues, int version = 3) {
        std::vector<Bytes> cells;
        while (cells.size() < cues.size()) cells.push_back(UnityNote(40 + cells.size()));
        // The slot claims two bits and four zones however many cues there are, so Layers({0}) is a
        // grid of which only the first cell exists.
        return Regions({Links({{0x81, 2, 4}}, cues, version).Raw(Cells(cells))});
    }

    /// The length of each cell's sample, which tells the waves apart; 0 for none.
    static std::vector<uint32_t> Played(gig::Instrument& instrument) {
        std::vector<uint32_t> frames;
        for (const auto* cell : instrument.GetFirstRegion()->AllDimensionRegions())
            frames.push_back(cell->SampleRef ? cell->SampleRef->FrameCount : 0);
        return frames;
    }

    /// Wave i lies in group `groupOfWave[i]`.
    OpenGig& LoadGroups(const std::vector<String>& names, const std::vector<int>& groupOfWave) {
        Bytes chunks;
        for (const String& name : names) chunks.Chunk("3gnm", Bytes().Raw(name).PadTo(64));
        std::vector<Bytes> waves = Waves(groupOfWave.size());
        // The number is stored unchecked, so a test can also point a wave at a group that does not
        // exist.
        for (size_t i = 0; i < waves.size(); ++i)
            waves[i].Chunk("3gix", Bytes().U32(groupOfWave[i]));
        return Load({.waves = waves, .more = Bytes().List("3gri", Bytes().List("3gnl", chunks))});
    }

    /// Each group's name, followed by the lengths of its samples.
    static std::vector<String> Groups(gig::File& file) {
        std::vector<String> groups;
        // The GetNext calls take no position and go on from the walk that the matching GetFirst
        // call began, so each walk has to start with that one.
        for (gig::Group* group = file.GetFirstGroup(); group; group = file.GetNextGroup()) {
            String& text = groups.emplace_back(group->Name);
            for (auto* sample = group->GetFirstSample(); sample; sample = group->GetNextSample())
                text += ' ' + std::to_string(sample->FrameCount);
        }
        return groups;
    }
};

TEST_F(GigFile, ASaveWithNothingLoadedKeepsDataParametersAndLinks) {
    for (const int version : {2, 3}) {
        for (const bool autoLoad : {true, false}) {
            SCOPED_TRACE(testing::Message() << "version " << version << ", auto-load " << autoLoad);
            // The save numbers the cues in the order of the waves, which this table does not.
            const GigBytes bytes{.version = version,
                                 .waves = Waves(3),
                                 .instruments = {Layers({0, 1, 2, kNoCue}, version)},
                                 .more = Bytes().List("INFO"),
                                 .cues = {2, 0, 1}};
            gig::File& file = Load(bytes).file;
            file.SetAutoLoad(autoLoad);
            if (!autoLoad) {
                // With auto-load off the cells are not read yet, so the save below must keep data
                // that was never turned into objects.
                EXPECT_EQ(opened->Region().DimensionRegionCount, 0u);
            }

            OpenGig& saved = SaveAndReload();
            // Cue 0 leads to wave 2, cue 1 to wave 0 and cue 2 to wave 1, hence lengths of 3, 1
            // and 2. The cell with kNoCue still has no sample. If the save renumbered the cues
            // without rewriting the cells' links, these lengths would change places.
            EXPECT_THAT(Played(saved.Instrument()), ElementsAre(3, 1, 2, 0));
            EXPECT_EQ(saved.Cell(2).UnityNote, 42);
            // Nine frames are asked for, but the wave ends after three and ReadFrames() returns no
            // more than were read.
            EXPECT_EQ(ReadFrames(saved.Sample(2), 0, 9), (Wave{.frames = 3}.Pcm()));
            EXPECT_EQ(OnDisk("einf"), "missing") << "only a new file gets one";
        }
    }
}

TEST_F(GigFile, DeletingUnlinksAndLeavesTheRestAsItWas) {
    // One pair for each wave, in their order: a flag that the checksum holds, then the checksum
    // itself.
    const Bytes checksums = Bytes().Chunk("3crc", Bytes().U32(1, 0xA, 1, 0xB, 1, 0xC));
    OpenGig& open = Load({3, Waves(3), {Layers({0}), Layers({2, 1, 0})}, checksums});
    gig::File& file = open.file;
    file.DeleteSample(file.GetFirstSample());
    // Deleting the sample that the walk stands on must not end the walk or skip one: the next is
    // the wave of 2 frames.
    EXPECT_EQ(file.GetNextSample()->FrameCount, 2u);
    file.DeleteInstrument(file.GetFirstInstrument());
    EXPECT_EQ(GigError([&] { file.DeleteSample(nullptr); }),
              "Could not delete sample, could not find given sample");
    EXPECT_EQ(GigError([&] { file.DeleteInstrument(nullptr); }),
              "Could not delete instrument, could not find given instrument");

    OpenGig& saved = SaveAndReload();
    // What was the second instrument now comes first. Its cues 2, 1 and 0 gave lengths of 3, 2 and
    // 1, but the wave of 1 frame is gone, so that cell has lost its link and reports 0.
    EXPECT_THAT(Played(saved.Instrument()), ElementsAre(3, 2, 0));
    EXPECT_EQ(saved.file.GetInstrument(1), nullptr);
    // The pair of the deleted wave goes with it, so that the others still line up with their
    // waves.
    EXPECT_EQ(OnDisk("3crc"), Bytes().U32(1, 0xB, 1, 0xC).Str());
}

TEST_F(GigFile, CuesLeadIntoExtensionFilesWhichCannotBeSaved) {
    const auto pool = [](uint32_t frames) {
        return Bytes().List("wvpl", Bytes().List("wave", WaveChunks({.frames = frames})));
    };
    Bytes chunks = Bytes().Chunk("vers", Bytes().U16(0, 3, 0, 0)).Chunk("colh", Bytes().U32(1));
    chunks.List("lins", Bytes().List("ins ", Layers({2, 0, 1})));
    // After the header size and the count, each cue is a pair of file number and offset. Cue 0
    // leads to the main file, cue 1 to "piano.gx01" and cue 2 to "piano.gx02", each time to the
    // first wave of the pool.
    chunks.Chunk("ptbl", Bytes().U32(8, 3, 0, 0, 1, 0, 2, 0)).Raw(pool(10));
    const String main = directory.Write("piano.gig", chunks.Riff("DLS "));
    directory.Write("piano.gx01", pool(11).Riff("DLS "));

    // The second extension file does not exist yet, and the error has to name the file that is
    // missing.
    EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { OpenGig(main).Instrument(); }),
              "Can't open \"" + directory.Path("piano.gx02") + '"');

    directory.Write("piano.gx02", pool(12).Riff("DLS "));
    OpenGig open(main);
    EXPECT_THAT(Played(open.Instrument()), ElementsAre(12, 10, 11));
    EXPECT_EQ(ReadFrames(*open.Cell(0).SampleRef, 0, 99), (Wave{.frames = 12}.Pcm()));
    EXPECT_EQ(ErrorOf<DLS::Exception>([&] { open.file.Save(); }),
              "Saving files with extension files is not supported");
    // The refusal must come before anything is written, so the main file still has its bytes.
    EXPECT_EQ(ReadFile(main), chunks.Riff("DLS "));
}

TEST_F(GigFile, GroupsKeepTheirSamplesThroughEdits) {
    EXPECT_THAT(Groups(Load({.waves = Waves(2)}).file), ElementsAre("Default Group 1 2"));
    EXPECT_EQ(GigError([&] { opened->file.DeleteGroup(opened->file.GetGroup(0)); }),
              "Cannot delete group, there must be at least one default group!");

    // The empty name ends the list, so "stale" makes no group. Wave 3 asks for group 77 and falls
    // to the first group, which is why "A" holds the length 4.
    gig::File& file = LoadGroups({"A", "B", "C", "", "stale"}, {1, 1, 2, 77, 2}).file;
    EXPECT_THAT(Groups(file), ElementsAre("A 4", "B 1 2", "C 3 5"));
    // This takes the waves of 1 and 2 frames along with "B", while DeleteGroupOnly() below removes
    // just "A" and hands its wave of 4 frames to "C".
    file.DeleteGroup(file.GetGroup(1));
    file.DeleteGroupOnly(file.GetGroup(0));
    // Three samples are left by now, with 3, 4 and 5 frames, so index 2 is the longest. Adding it
    // here also takes it out of "C".
    file.AddGroup()->AddSample(&opened->Sample(2));
    file.AddGroup()->Name = "Last";

    EXPECT_THAT(Groups(SaveAndReload().file), ElementsAre("C 3 4", "Unnamed Group 5", "Last"));
    // Version 3 writes 128 name chunks however few groups there are, each with a header of 8 bytes
    // and a name of 64.
    EXPECT_EQ(OnDisk("3gri/3gnl").size(), 128u * (8 + 64));
}

TEST_F(GigFile, ANewFileGetsStatisticsAndChecksumsThatSurviveASecondSave) {
    gig::File file;
    gig::Sample* samples[3];
    for (gig::Sample*& sample : samples) sample = file.AddSample();
    samples[0]->BitsPerSample = 24;
    samples[0]->FrameSize = 3;
    samples[2]->Channels = 2;
    samples[2]->FrameSize = 4;
    for (gig::Sample* sample : samples) sample->Resize(3);
    file.AddInstrument();
    gig::Instrument* instrument = file.AddInstrument();
    // One sample serves two regions and samples[1] serves none, so the statistics can tell regions
    // from the samples in use.
    for (gig::Sample* sample : {samples[2], samples[2], samples[0]})
        instrument->AddRegion()->DimensionRegions[0]->SampleRef = sample;
    const DLS::sample_loop_t loop{16, 0, 0, 2};
    instrument->GetFirstRegion()->DimensionRegions[0]->AddSampleLoop(&loop);
    file.Save(path);

    char digits[] = "123456789";
    // A frame has 3 bytes here, so the two calls write "123" and "456789". The checksum must run
    // on from one call to the next to cover all nine digits.
    samples[0]->Write(digits, 1);
    samples[0]->Write(digits + 3, 2);
    samples[1]->SetPos(1);
    samples[1]->Write(digits, 2);  // not from its start
    file.Save();

    constexpr uint32_t kCrcOfTheDigits = 0xCBF43926;  // CRC-32's published check value
    // Only samples[0] was written from its start to its end. The other two keep an empty pair.
    EXPECT_EQ(OnDisk("3crc"), Bytes().U32(1, kCrcOfTheDigits, 0, 0, 0, 0).Str());
    // One record for the whole file comes first, then one for each instrument, each of twelve
    // numbers and a byte. The fourth number of the first record, 2, adds up the 1 of either
    // instrument. The first instrument has no regions, so its record is almost empty.
    Bytes statistics = Bytes().U32(0, 3, 2, 2, 3, 3, 1, 0, 0, 0, 3, 0).U8(0b101);
    statistics.U32(0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3, 0).U8(0);
    statistics.U32(0, 3, 2, 1, 3, 3, 1, 0, 0, 1, 3, 0).U8(0b101);
    EXPECT_EQ(OnDisk("einf"), statistics.Str());
    EXPECT_EQ(OnDisk("lins/ins /INFO/ISFT"), "Zovirez Ivad");
    EXPECT_EQ(OnDisk("lins/ins /lart/3ewg"), String(16416, 0));
    EXPECT_TRUE(Reload().file.IsVersion3());
}

TEST_F(GigFile, ProgressRisesThroughTheCallersRangeWhateverTheCountsClaim) {
    std::vector<float> reports;
    gig::progress_t progress{
        .callback =
            [](gig::progress_t* now) {
                // A lambda that captures nothing can serve as a plain function pointer, so the
                // vector travels in `custom`.
                static_cast<std::vector<float>*>(now->custom)->push_back(now->factor);
            },
        .custom = &reports,
        .range_min = 0.2f,
        .range_max = 0.5f};
    // Neither instrument has a header, so each claims to have no regions.
    Load({3, Waves(2), {Layers({0}), Layers({1})}}).file.GetInstrument(1, &progress);

    // The samples fill the first third of the range, 0.2 to 0.3, so one of two stands at 0.25.
    EXPECT_THAT(reports, testing::Contains(testing::FloatNear(0.25f, 1e-6))) << "half the samples";
    EXPECT_FLOAT_EQ(reports.front(), 0.2f);
    EXPECT_FLOAT_EQ(reports.back(), 0.5f);
    // The small allowance is for rounding only; a real step back fails.
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i], reports[i - 1] - 1e-6f);
}

TEST_F(GigFile, AChecksumGoesWhenItNoLongerHolds) {
    const Bytes checksums = Bytes().Chunk("3crc", Bytes().U32(1, 0xA, 1, 0xB, 1, 0xC));
    gig::File& file = Load({3, Waves(3), {}, checksums}).file;
    opened->Sample(0).Resize(5);
    file.Save();
    int16_t frame = 0;
    opened->Sample(2).SetPos(1);
    opened->Sample(2).Write(&frame, 1);
    // The resized wave lost its checksum in the save. The last wave lost its own through the write
    // alone, with no save after it, because that write did not start at frame 0.
    EXPECT_EQ(OnDisk("3crc"), Bytes().U32(0, 0, 1, 0xB, 0, 0).Str());

    while (gig::Sample* sample = file.GetFirstSample()) file.DeleteSample(sample);
    file.Save();
    // With no waves left, one empty pair of 8 bytes remains.
    EXPECT_EQ(OnDisk("3crc"), String(8, 0));
}

TEST_F(GigFile, Version2KeepsGroupsWithoutAName) {
    const Bytes names = Bytes().Chunk("3gnm", "").Chunk("3gnm", "B");
    Load({.version = 2,
          .waves = {WaveChunks().Chunk("3gix", Bytes().U32(1))},
          .more = Bytes().List("3gri", Bytes().List("3gnl", names))});
    // Unlike in version 3, an empty name does not end the list here, so the wave's group number 1
    // still means "B".
    EXPECT_THAT(Groups(opened->file), ElementsAre("", "B 4"));
    EXPECT_THAT(Groups(SaveAndReload().file), ElementsAre(testing::_, "B 4"));
    // Version 2 writes one chunk for each group, not 128, and pads the short names to 64 bytes.
    EXPECT_EQ(OnDisk("3gri/3gnl").size(), 2u * (8 + 64));
}

TEST_F(GigFile, CompressedWavesStillPlayAfterASaveHasMovedThem) {
    const Wave wave{.frames = 3000, .channels = 2, .bits = 24, .compressed = true};
    gig::File& file = Load({.waves = {WaveChunks(), WaveChunks(wave)}}).file;
    const gig::Sample& sample = opened->Sample(1);
    // With the first wave gone the save moves the compressed one forward, and `sample` must follow
    // it to the new place without a reload.
    file.DeleteSample(&opened->Sample(0));
    file.Save();
    // Comparing inside EXPECT_TRUE keeps 3000 * 2 * 3 = 18000 bytes of sound out of a failure
    // message.
    EXPECT_TRUE(ReadFrames(sample, 0, 9999) == wave.Pcm());
    EXPECT_TRUE(ReadFrames(Reload().Sample(), 0, 9999) == wave.Pcm());
}

}  // namespace
}  // namespace Varnox::test
