// Editors at work on an instrument that sounds.

#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ExpectedNote.h"
#include "RemoteEditor.h"
#include "support/EngineRig.h"
#include "support/ErrorOf.h"
#include "support/OpenFiles.h"

namespace Varnox::test {
namespace {

using namespace std::chrono_literals;
using ::gig::Instrument;

// The two looped waves last as long as a key is held, so a silence in these tests comes from the
// engine and not from the end of a sample. The spare one is in the file but no region plays it
// until an editor assigns it.
const Wave kLow{.frames = 100'000, .loop = {0, 100'000}};
const Wave kHigh{.frames = 100'000, .channels = 2, .loop = {0, 100'000}};
const Wave kSpare{.frames = 9000, .bits = 24};
constexpr int kLowKey = 48;
constexpr int kHighKey = 60;

// Each test starts with a fresh file of one instrument and edits it through a remote editor while
// the rig's channel may be playing it. Only the editor stored in the member is quit on teardown; a
// test that opens another has to quit that one itself.
class LiveEditingTest : public testing::Test, public EngineRig {
protected:
    LiveEditingTest() {
        InstrumentEditorFactory::SetPluginDirectory(directory.Path());
        GigBuilder gig;
        InstrumentPlan& plan = gig.AddInstrument();
        // The order of the AddSample() calls fixes the indices that the tests pass to SampleAt():
        // 0 is the low wave, 1 the high one, 2 the spare.
        plan.AddRegion(kLowKey, kLowKey, gig.AddSample(kLow)).UnityNote(kLowKey);
        plan.AddRegion(kHighKey, kHighKey, gig.AddSample(kHigh));
        gig.AddSample(kSpare);
        path = Write(gig);
    }

    ~LiveEditingTest() override {
        // Editor and channels both hold the file, so the count of open files means something only
        // after both have let go.
        if (editor) editor->Quit();
        sampler.RemoveAllSamplerChannels();
        EXPECT_EQ(OpenFiles(directory.Path()), 0);
    }

    RemoteEditor& OpenEditor(unsigned index = 0) {
        if (!remoteEditors) remoteEditors.emplace();
        return RemoteEditor::Open({path, index});
    }

    void StreamBothKeys() {
        Load(path);
        editor = &OpenEditor();
        NoteOn(kLowKey);
        NoteOn(kHighKey);
        Render(40'000);
    }

    // Renders from the test's thread until the job's future is ready, so the edit meets voices in
    // mid-note. A job that never finishes keeps this loop running forever.
    void EditWhileRendering(RemoteEditor::Job job) {
        auto done = editor->Start(std::move(job));
        while (done.wait_for(100us) != std::future_status::ready) device.Render();
    }

    /// Registered by the first editor that a test opens.
    std::optional<RemoteEditor::Kind> remoteEditors;
    std::string path;
    RemoteEditor* editor = nullptr;
};

TEST_F(LiveEditingTest, LaunchFailsCleanlyWithoutAnEditorOrAnInstrument) {
    EXPECT_EQ(ErrorOf([&] {
                  // This has to come before any OpenEditor() call, which would register an editor
                  // and change the error.
                  gig::Engine::instruments().LaunchInstrumentEditor({path, 0});
              }),
              "There is no instrument editor capable to handle this instrument");
    EXPECT_EQ(ErrorOf([&] { OpenEditor(3); }), "There's no instrument with index 3.");
}

TEST_F(LiveEditingTest, KeyboardWorksBothWaysUntilTheEditorQuits) {
    RigChannel& removed = AddChannel();
    removed.Load(path);
    Load(path);
    editor = &OpenEditor();
    // Two channels held the instrument when the editor opened. With one gone, keys must still
    // travel between the editor and the other.
    sampler.RemoveSamplerChannel(&removed.samplerChannel);

    editor->SendNoteOnToSampler(kHighKey, 127);
    EXPECT_TRUE(ExpectedNote(kHigh).Matches(Render(10'000)));
    NoteOn(kLowKey);
    EXPECT_TRUE(editor->NoteIsActive(kLowKey));

    Load(kSpare);
    editor->Quit();
    NoteOn(70);
    EXPECT_FALSE(editor->NoteIsActive(70));
}

TEST_F(LiveEditingTest, RegionIsSilentWhileItChangesAndTheOthersPlayOn) {
    StreamBothKeys();
    EditWhileRendering([](RemoteEditor& editor, Instrument& instrument) {
        editor.NotifyDataStructureToBeChanged(CellOf(instrument, kLowKey), "gig::DimensionRegion");
    });
    // Of the two streams, only the one for the high key is left. The low key then adds no voice
    // until the change is reported as done.
    EXPECT_EQ(engine().DiskStreamCount(), 1);
    NoteOn(kLowKey);
    Render();
    EXPECT_EQ(Voices(), 1);

    EditWhileRendering([](RemoteEditor& editor, Instrument& instrument) {
        // The end is announced for the region, although the suspension began with the cell inside
        // it.
        editor.NotifyDataStructureChanged(instrument.GetRegion(kLowKey), "gig::Region");
    });
    NoteOn(kLowKey);
    Render();
    EXPECT_EQ(Voices(), 2);
}

TEST_F(LiveEditingTest, NewSampleIsCachedAndTheOldOneOnlyWhileSomethingUsesIt) {
    Load(path);
    editor = &OpenEditor();
    EditWhileRendering([](RemoteEditor& editor, Instrument& instrument) {
        ::gig::Sample* const low = SampleAt(instrument, 0);
        editor.GiveSample(CellOf(instrument, kHighKey), low);
        editor.GiveSample(CellOf(instrument, kHighKey), SampleAt(instrument, 2));
        // The cell still has the loop of the high wave, 100,000 frames long, which does not fit
        // the 9000 frames of the spare one.
        CellOf(instrument, kHighKey)
            ->DeleteSampleLoop(&CellOf(instrument, kHighKey)->SampleLoops[0]);

        EXPECT_GT(low->GetCache().Size, 0u);
        EXPECT_EQ(SampleAt(instrument, 1)->GetCache().Size, 0u);
        EXPECT_EQ(SampleAt(instrument, 2)->GetCache().NullExtensionSize, (256u * 16 + 3) * 3);
    });
    NoteOn(kHighKey);
    EXPECT_TRUE(ExpectedNote(kSpare).Matches(Render(10'000)));
}

TEST_F(LiveEditingTest, CellMovedToALateStartIsCachedFromThereWhateverTheChangeAnnounced) {
    constexpr uint32_t kLastStart = 65'535;
    // The cell, or what holds it.
    const std::vector<std::pair<const char*, std::function<void*(Instrument&)>>> announced = {
        {"gig::DimensionRegion", [](Instrument& i) -> void* { return CellOf(i, kHighKey); }},
        {"gig::Region", [](Instrument& i) -> void* { return i.GetRegion(kHighKey); }},
        {"gig::Instrument", [](Instrument& i) -> void* { return &i; }},
        {"gig::File", [](Instrument& i) -> void* { return i.GetFile(); }},
    };
    // The pointer is untyped, so the name paired with it has to match what the function returns.
    for (const auto& [type, object] : announced) {
        SCOPED_TRACE(type);
        Load(path);
        editor = &OpenEditor();
        editor->Run([&](RemoteEditor& editor, Instrument& instrument) {
            editor.Change(object(instrument), type,
                          [&] { CellOf(instrument, kHighKey)->SampleStartOffset = kLastStart; });
        });
        engine().CatchUpWithDisk();
        NoteOn(kHighKey);
        // At the sample's own pitch, a start at 65,535 reaches the loop's end after 34,465 frames,
        // so 50,000 frames also cover the jump back to frame 0.
        EXPECT_TRUE(ExpectedNote(kHigh, kHighKey, kLastStart)
                        .Matches(Render(50'000, 0, kDiskAsleepFrames)));
        NoteOff(kHighKey);
        editor->Quit();
        // Keeps the destructor from quitting this editor again if the test stops at the assertion
        // below.
        editor = nullptr;
        Load(kSpare);  // The next round loads the file afresh, with its caches.
        ASSERT_TRUE(RenderUntilSilent());
    }
}

TEST_F(LiveEditingTest, RemovingSamplesFirstEndsEveryVoiceOnThemOrphansIncluded) {
    StreamBothKeys();
    Load(kSpare);  // No channel holds the instrument now, but its notes sound on.
    RigChannel& other = AddChannel(AddDevice());
    other.Load(path);
    other.NoteOn(kLowKey);
    other.Render(40'000);

    editor->Run([](RemoteEditor& editor, Instrument& instrument) {
        // Voices must be off the sample before DeleteSample() frees it, hence the announcement
        // first and the all-clear last.
        editor.NotifySamplesToBeRemoved({SampleAt(instrument, 0)});
        instrument.GetFile()->DeleteSample(SampleAt(instrument, 0));
        editor.NotifySamplesRemoved();
    });
    // The orphaned high note is silent too, though only the low sample was removed.
    EXPECT_THAT(Render().left, testing::Each(0.0f));
    other.NoteOn(kLowKey);
    other.NoteOn(kHighKey);
    EXPECT_TRUE(ExpectedNote(kHigh).Matches(other.Render(50'000)));
}

TEST_F(LiveEditingTest, OnlyTheAnnouncerOrItsQuittingEndsASuspension) {
    StreamBothKeys();
    RemoteEditor& second = OpenEditor();
    editor->Run([](RemoteEditor& editor, Instrument& instrument) {
        editor.NotifyDataStructureToBeChanged(&instrument, "gig::Instrument");
        // A complete edit nested in the wider suspension must not end it, nor may the second
        // editor's empty removal.
        editor.GiveSample(CellOf(instrument, kLowKey), SampleAt(instrument, 1));
    });
    second.Run([](RemoteEditor& editor, Instrument&) {
        editor.NotifySamplesToBeRemoved({});
        editor.NotifySamplesRemoved();
    });
    NoteOn(kHighKey);
    EXPECT_THAT(device.Record(256)[0], testing::Each(0.0f));

    editor->Quit();
    second.Quit();
    // No key is pressed again: the note struck during the suspension starts from its beginning
    // once the announcer has quit.
    EXPECT_TRUE(ExpectedNote(kHigh).Matches(Render(10'000)));
}

TEST_F(LiveEditingTest, UnsavedWorkSurvivesAChannelThatNeedsLongerCaches) {
    editor = &OpenEditor();
    editor->Run([](RemoteEditor& editor, Instrument& instrument) {
        instrument.InfoStrings->Name = "Unsaved";
        editor.GiveSample(CellOf(instrument, kLowKey), SampleAt(instrument, 2));
    });
    Load(path);
    // The unsaved name shows that the channel shares the editor's instrument in memory instead of
    // reading the file again.
    EXPECT_EQ(channel.InstrumentName(), "Unsaved");
    editor->Run([](RemoteEditor&, Instrument& instrument) {
        EXPECT_EQ(SampleAt(instrument, 2)->GetCache().NullExtensionSize, (256u * 16 + 3) * 3);
    });
}

}  // namespace
}  // namespace Varnox::test
