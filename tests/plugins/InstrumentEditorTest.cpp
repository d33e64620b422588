/*
 * Follows an instrument editor plugin from a library file to its last notification. Each test gets
 * an empty plugin directory, copies the test library into it where needed, and lets the factory
 * find, create, launch and close editors. The launched editor works on an int owned by the fixture
 * and reports to a recorder, whose journal shows the order of events. The factory's state is
 * global, so the fixture closes the plugins after each test.
 */
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "Sampler.h"
#include "plugins/InstrumentEditorFactory.h"
#include "support/ErrorOf.h"
#include "support/Journal.h"
#include "support/TempDirectory.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

namespace fs = std::filesystem;
using Factory = InstrumentEditorFactory;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

/// Puts an environment variable back as it found it.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const char* name) : name(name) {
        // The value is copied because a later setenv may invalidate the pointer. An empty optional
        // means the variable was not set, which differs from being set to an empty string.
        if (const char* value = std::getenv(name)) saved = value;
    }
    ~ScopedEnvironment() {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }
    // A copy would restore the variable a second time, perhaps after someone else had changed it.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* const name;
    std::optional<std::string> saved;
};

int ValueOf(void* instrument) {
    return *static_cast<int*>(instrument);
}

// Values are read while the notification runs, so the journal keeps the number as it was then:
// "changing" shows it before the editor's increment and "changed" after it.
struct Recorder : InstrumentEditorListener, Journal {
    void OnInstrumentEditorQuit(InstrumentEditor* editor) override {
        Add("quit", editor->EditorName());
    }
    void OnSamplesToBeRemoved(std::set<void*> samples, InstrumentEditor*) override {
        Add("removing", samples.size());
    }
    void OnSamplesRemoved(InstrumentEditor*) override { Add("removed"); }
    void OnDataStructureToBeChanged(void* structure, String type, InstrumentEditor*) override {
        Add("changing", type, ValueOf(structure));
    }
    void OnDataStructureChanged(void* structure, String type, InstrumentEditor*) override {
        Add("changed", type, ValueOf(structure));
    }
    void OnSampleReferenceChanged(void* oldSample, void*, InstrumentEditor*) override {
        Add("replaced", ValueOf(oldSample));
    }
};

class Editors : public testing::Test {
protected:
    Editors() { Factory::SetPluginDirectory(directory.Path()); }
    // The body runs before the members are destroyed, so the plugins are closed while the
    // directory and the recorder still exist.
    ~Editors() override { Factory::ClosePlugins(); }

    void Install(const char* name = "counter.so") {
        // LibraryIsLoaded asks about this path, so after several installs it means the latest
        // copy.
        library = directory.Path(name);
        fs::copy_file(TEST_EDITOR_LIBRARY, library);
    }

    bool LibraryIsLoaded() const {
        // RTLD_NOLOAD yields a handle only if the library is already in the process. Even then it
        // adds a reference, which must be given back, or this check would itself keep the library
        // loaded.
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle;
    }

    InstrumentEditor* Launch() { return Launch(&instrument); }

    InstrumentEditor* Launch(int* subject) {
        // Matches come in name order, so the last one for version 1 is Counter, after AnyVersion.
        InstrumentEditor* editor = Factory::Create(Factory::MatchingEditors("int", "1").back());
        // The listener has to be there before the launch, since the editor starts notifying as
        // soon as it runs.
        editor->AddListener(&recorder);
        editor->Launch(subject, "int", "1");
        return editor;
    }

    static void CloseByUser(InstrumentEditor* editor) {
        // The test editor polls for a note and returns 7 when it sees one. Waiting for the end
        // matters because callers go on to read the journal or unload the library.
        editor->SendNoteOnToDevice(60, 100);
        ASSERT_TRUE(WaitUntil([&] { return !editor->IsRunning(); }));
    }

    TempDirectory directory;
    String library;
    int instrument = 41;
    Recorder recorder;
};

TEST_F(Editors, LibraryIsFoundRunClosedAndFoundAgain) {
    Install();
    // The second round repeats everything after a close, and so proves that closing leaves the
    // factory able to load the same file again. The instrument keeps its value between rounds: 41
    // becomes 42, then 42 becomes 43.
    for (const int value : {41, 42}) {
        // Creating does not search the directory. A name stays unknown until a listing has loaded
        // the libraries, which is why the listing comes next.
        EXPECT_EQ(ErrorOf([] { Factory::Create("Counter"); }), "unknown instrument editor");
        CaptureStdout();
        EXPECT_EQ(Factory::AvailableEditorsAsString(), "'AnyVersion','Counter'");
        CloseByUser(Launch());
        Factory::ClosePlugins();

        EXPECT_THAT(
            GetCapturedStdout(),
            testing::MatchesRegex("Loading instrument editor plugins...OK\n"
                                  "InstrumentEditor::Launch.instr=[0-9a-f]+,type=int,version=1.\n"
                                  "InstrumentEditor::Main..\n"
                                  "Instrument editor 'Counter' returned with exit status 7\n"
                                  "Unloading instrument editor plugins...OK\n"));
        const String before = std::to_string(value), after = std::to_string(value + 1);
        // In the first round this reads "changing int 41", "changed int 42" and "replaced 42". The
        // 1 after "removing" is the number of samples in the set.
        EXPECT_THAT(recorder.Take(),
                    ElementsAre("changing int " + before, "changed int " + after, "removing 1",
                                "removed", "replaced " + after, "quit Counter"));
        EXPECT_FALSE(LibraryIsLoaded());
    }
}

TEST_F(Editors, MatchByTypeAndVersionInNameOrder) {
    Install();
    EXPECT_THAT(Factory::MatchingEditors("int", "1"), ElementsAre("AnyVersion", "Counter"));
    EXPECT_THAT(Factory::MatchingEditors("int", "2"), ElementsAre("AnyVersion"));
    EXPECT_THAT(Factory::MatchingEditors("float", "1"), IsEmpty());
}

TEST_F(Editors, ResetLeavesTheLibraryOfARunningEditorLoaded) {
    Install();
    Sampler sampler;
    InstrumentEditor* editor = Launch();
    sampler.Reset();
    // Unloading now would take away the code that the running editor is still executing.
    EXPECT_TRUE(LibraryIsLoaded());
    EXPECT_THAT(Factory::AvailableEditors(), ElementsAre("AnyVersion", "Counter"));

    CloseByUser(editor);
    sampler.Reset();
    // Once the editor has ended, a second reset must let go of what the first one had to keep.
    EXPECT_FALSE(LibraryIsLoaded());
}

TEST_F(Editors, DestroyStopsARunningEditorFirst) {
    Install();
    InstrumentEditor* editor = Launch();
    // No note was played, so the editor is still polling. It has to be told to stop, and its quit
    // must be the last entry.
    Factory::Destroy(editor);
    EXPECT_EQ(recorder.Read().back(), "quit Counter");
    // The pointer is stale by now, so the factory has to reject it without following it.
    EXPECT_EQ(ErrorOf([&] { Factory::Destroy(editor); }), "unknown instrument editor");
}

TEST_F(Editors, EditorThatThrowsStillReportsItsEnd) {
    Install();
    // A null instrument makes the editor throw before its first notification, which leaves the
    // quit as the only entry.
    Factory::Destroy(Launch(nullptr));
    EXPECT_THAT(recorder.Take(), ElementsAre("quit Counter"));
}

TEST_F(Editors, OnlyRegularFilesNamedLikeLibrariesAreOpened) {
    // These three entries each fail in one way: the wrong ending, a symbolic link, and a directory
    // with a fitting name.
    Install("counter.dylib");
    fs::create_symlink(library, directory.Path("link.so"));
    fs::create_directory(directory.Path("folder.so"));
    EXPECT_EQ(Factory::AvailableEditorsAsString(), "");

    // A version number after ".so" is accepted. Neither new file shows until the plugins are
    // closed, because the directory has already been scanned.
    Install("libcounter.so.1");
    const String broken = directory.Write("broken.so", "no library");
    EXPECT_THAT(Factory::AvailableEditors(), IsEmpty()) << "the directory is scanned once";

    Factory::ClosePlugins();
    CaptureStderr();
    // The unreadable library is reported, yet does not keep the good one from loading.
    EXPECT_THAT(Factory::AvailableEditors(), ElementsAre("AnyVersion", "Counter"));
    EXPECT_THAT(
        GetCapturedStderr(),
        testing::StartsWith("Failed to load instrument editor plugin: '" + broken + "', cause: "));
}

/// An editor that the program itself registers, as a library would.
class BuiltIn : public InstrumentEditor {
public:
    int RunEditor(void*, String, String) override { return 0; }
    bool SupportsInstrumentType(String typeName, String) override { return typeName == "int"; }
    String EditorName() override { return "BuiltIn"; }
};

TEST_F(Editors, ARegistrationLastsAsLongAsItsRegistrator) {
    std::optional<Factory::Registrator<BuiltIn>> first(std::in_place, "BuiltIn");
    {
        // The name is taken, so this registrator owns nothing. Its end must not withdraw the
        // registration of the first.
        const Factory::Registrator<BuiltIn> refused("BuiltIn");
        EXPECT_THAT(Factory::AvailableEditors(), ElementsAre("BuiltIn"));
    }
    EXPECT_THAT(Factory::MatchingEditors("int", "1"), ElementsAre("BuiltIn"));
    Factory::Destroy(Factory::Create("BuiltIn"));

    first.reset();
    EXPECT_THAT(Factory::AvailableEditors(), IsEmpty());
    EXPECT_EQ(ErrorOf([] { Factory::Create("BuiltIn"); }), "unknown instrument editor");

    // Closing the libraries withdraws every kind, and its registrator then leaves the next alone.
    Factory::ClosePlugins();
    // The earlier listings scanned a directory that was still empty. The close above makes the
    // next listing scan again and find the library.
    Install();
    first.emplace("BuiltIn");
    EXPECT_THAT(Factory::AvailableEditors(), ElementsAre("AnyVersion", "BuiltIn", "Counter"));
    Factory::ClosePlugins();
    const Factory::Registrator<BuiltIn> next("BuiltIn");
    first.reset();
    EXPECT_THAT(Factory::AvailableEditors(), ElementsAre("AnyVersion", "BuiltIn", "Counter"));
}

TEST_F(Editors, MissingDirectoryIsReportedAndTriedAgain) {
    Install();
    // The tilde stands for HOME, so with HOME unset the directory cannot be opened. The message
    // names the path as it was set.
    Factory::SetPluginDirectory("~/.");
    // Must come before the unsetenv, or it would save the missing value and restore that.
    const ScopedEnvironment home("HOME");
    unsetenv("HOME");
    CaptureStderr();
    EXPECT_THAT(Factory::AvailableEditors(), IsEmpty());
    EXPECT_THAT(GetCapturedStderr(),
                HasSubstr("Could not open instrument editor plugins directory (~/.): "));

    setenv("HOME", directory.Path().c_str(), 1);
    // Succeeds without a close in between, so a failed scan does not count as the one scan that is
    // remembered.
    EXPECT_THAT(Factory::AvailableEditors(), ElementsAre("AnyVersion", "Counter"));
}

}  // namespace
}  // namespace Varnox::test
