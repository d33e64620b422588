/*
 * Keeps the registry of instrument editors: the opened libraries, the factories they register, and
 * the editors made so far. Opening a library runs its static objects, which call Register(), and
 * closing it runs their destructors, which call Unregister(). Create() hands out editors that the
 * registry owns, and Destroy() or ClosePlugins() gives them back to their factory. Code and
 * objects depend on each other in one direction, so editors must go first, then factories, then
 * libraries. Nothing here takes a lock.
 */
#include "plugins/InstrumentEditorFactory.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "common/CommaList.h"
#include "common/Console.h"
#include "common/Exception.h"
#include "common/Immortal.h"

namespace Varnox {
namespace {

namespace fs = std::filesystem;
using InnerFactory = InstrumentEditorFactory::InnerFactory;

constexpr auto kUnknownEditor = "unknown instrument editor";

/// An editor goes back to the factory that made it.
struct ReturnToFactory {
    // A plain pointer that does not keep the factory alive, so the registry must not drop a
    // factory while an editor of it exists.
    InnerFactory* factory;
    void operator()(InstrumentEditor* editor) const { factory->DestroyEditor(editor); }
};
using EditorPtr = std::unique_ptr<InstrumentEditor, ReturnToFactory>;

EditorPtr MakeEditor(InnerFactory& factory) {
    return {factory.CreateEditor(), {&factory}};
}

struct Registry {
    String directory = VARNOX_EDITOR_DIRECTORY;
    bool bPluginsLoaded = false;
    std::vector<void*> LoadedDLLs;
    std::map<String, std::shared_ptr<InnerFactory>> InnerFactories;
    std::vector<EditorPtr> editors;
};

Registry& TheRegistry() {
    // Made on first use, because a registrator can call Register() while static objects are still
    // being constructed.
    static Immortal<Registry> registry;
    return *registry;
}

/// Without a home the result is empty, which no directory is called.
String ExpandHome(const String& directory) {
    // With HOME set to "/home/user", "~/editors" becomes "/home/user/editors". A path without the
    // tilde is returned unchanged.
    if (!directory.starts_with('~')) return directory;
    const char* home = std::getenv("HOME");
    return home ? home + directory.substr(1) : String();
}

/// Links do not count, so that a library with versioned aliases is opened once.
bool IsLibrary(const fs::directory_entry& entry) {
    // With an error code the query does not throw, and an entry that cannot be examined simply
    // does not count as a library.
    std::error_code unreadable;
    const String name = entry.path().filename();
    // Accepts "editor.so" and "editor.so.1", but not "editor.sock".
    return fs::is_regular_file(entry.symlink_status(unreadable)) &&
           (name.ends_with(".so") || name.find(".so.") != String::npos);
}

void OpenLibrary(const fs::path& path) {
    // The library's registrators run inside this call, so its editors are in the registry before
    // the handle is stored. RTLD_NOW resolves the symbols at once: a missing one makes the library
    // fail here and not later, in the middle of an edit.
    if (void* library = dlopen(path.c_str(), RTLD_NOW)) {
        TheRegistry().LoadedDLLs.push_back(library);
    } else {
        PrintError("Failed to load instrument editor plugin: '%s', cause: %s\n", path.c_str(),
                   dlerror());
    }
}

void UnloadLibraries() {
    Registry& registry = TheRegistry();
    // Without libraries the factories stay too, as they can only come from the program itself.
    if (registry.LoadedDLLs.empty()) return;

    Print("Unloading instrument editor plugins...");
    registry.InnerFactories.clear();  // First: their destructors are code of the libraries.
    // Each registrator is destroyed in here and calls Unregister(), which finds its weak pointer
    // expired and leaves the registry alone.
    for (void* library : registry.LoadedDLLs) dlclose(library);
    registry.LoadedDLLs.clear();
    Print("OK\n");
}

}  // namespace

std::weak_ptr<InnerFactory> InstrumentEditorFactory::Register(
    const String& name, std::shared_ptr<InnerFactory> factory) {
    // Does not replace an existing entry. The caller then gets an empty pointer, with which a
    // later Unregister() does nothing, so the loser of a name clash cannot remove the winner.
    const auto [entry, added] = TheRegistry().InnerFactories.try_emplace(name, std::move(factory));
    return added ? entry->second : nullptr;
}

void InstrumentEditorFactory::Unregister(const String& name,
                                         const std::weak_ptr<InnerFactory>& factory) {
    auto& factories = TheRegistry().InnerFactories;
    // Expired once ClosePlugins() has freed it, even where a later one took its address.
    const std::shared_ptr<InnerFactory> mine = factory.lock();
    const auto entry = factories.find(name);
    if (mine && entry != factories.end() && entry->second == mine) factories.erase(entry);
}

void InstrumentEditorFactory::SetPluginDirectory(String directory) {
    TheRegistry().directory = std::move(directory);
}

void InstrumentEditorFactory::LoadPlugins() {
    Registry& registry = TheRegistry();
    if (registry.bPluginsLoaded) return;

    Print("Loading instrument editor plugins...");
    std::error_code error;
    fs::directory_iterator entry(ExpandHome(registry.directory), error);
    if (error) {
        PrintError("Could not open instrument editor plugins directory (%s): %s\n",
                   registry.directory.c_str(), error.message().c_str());
        // Leaves the flag unset, so the next call tries the directory again.
        return;
    }
    // An error while reading on ends the loop, but the libraries opened so far stay and the scan
    // counts as done.
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        if (IsLibrary(*entry)) OpenLibrary(entry->path());
    }
    registry.bPluginsLoaded = true;
    Print("OK\n");
}

void InstrumentEditorFactory::ClosePlugins() {
    Registry& registry = TheRegistry();
    std::erase_if(registry.editors, [](const EditorPtr& editor) {
        if (editor->IsRunning()) return false;
        editor->StopThread();  // Joins what is left of a thread that has just ended.
        return true;
    });
    // One running editor is enough to keep all libraries open, since its code lies in one of them.
    // With one idle and one running editor, the idle one is freed, and a later call has to do the
    // rest.
    if (!registry.editors.empty()) return;

    UnloadLibraries();
    registry.bPluginsLoaded = false;
}

std::vector<String> InstrumentEditorFactory::AvailableEditors() {
    LoadPlugins();
    std::vector<String> names;
    for (const auto& [name, factory] : TheRegistry().InnerFactories) names.push_back(name);
    return names;
}

String InstrumentEditorFactory::AvailableEditorsAsString() {
    return CommaList(AvailableEditors(), Quoted);
}

std::vector<String> InstrumentEditorFactory::MatchingEditors(const String& typeName,
                                                             const String& typeVersion) {
    LoadPlugins();
    std::vector<String> names;
    for (const auto& [name, factory] : TheRegistry().InnerFactories) {
        // Only an editor object can tell what it supports, so one is made for the question. It is
        // never launched nor put into the registry, and goes back to its factory at the end of
        // each round.
        const EditorPtr probe = MakeEditor(*factory);
        if (probe->SupportsInstrumentType(typeName, typeVersion)) names.push_back(name);
    }
    return names;
}

InstrumentEditor* InstrumentEditorFactory::Create(const String& editorName) {
    Registry& registry = TheRegistry();
    const auto factory = registry.InnerFactories.find(editorName);
    if (factory == registry.InnerFactories.end()) throw Exception(kUnknownEditor);
    // The vector holds owning pointers, so the address returned stays valid when the vector grows
    // or other editors are erased.
    return registry.editors.emplace_back(MakeEditor(*factory->second)).get();
}

void InstrumentEditorFactory::Destroy(InstrumentEditor* editor) {
    auto& editors = TheRegistry().editors;
    // Compares addresses only, so an editor that is not in the list is not touched before the
    // exception.
    const auto entry = std::ranges::find(editors, editor, &EditorPtr::get);
    if (entry == editors.end()) throw Exception(kUnknownEditor);
    // The base class's destructor would be too late: RunEditor() uses the derived object.
    editor->StopThread();
    // Hands the editor to DestroyEditor() of its factory, after which the caller's pointer is
    // dangling.
    editors.erase(entry);
}

}  // namespace Varnox
