#pragma once

#include <memory>
#include <vector>

#include "common/global.h"
#include "plugins/InstrumentEditor.h"

namespace Varnox {

/// Finds, loads and unloads the editor libraries. Use it under the control lock.
///
/// A library offers an editor by defining one object:
///
///     static const Varnox::InstrumentEditorFactory::Registrator<MyEditor> registrator("MyEditor");
///
/// With GCC, build it with -fno-gnu-unique. Otherwise it stays in memory when it is closed, and
/// does not register when it is opened again.
class InstrumentEditorFactory {
public:
    InstrumentEditorFactory() = delete;

    /// Makes and deletes one kind of editor, inside the library that it comes from.
    class InnerFactory {
    public:
        virtual ~InnerFactory() = default;
        virtual InstrumentEditor* CreateEditor() = 0;
        virtual void DestroyEditor(InstrumentEditor* editor) = 0;
    };

    /// The editor `Editor` is registered for as long as this object lives, unless ClosePlugins()
    /// withdraws it first. Give its editors back (Destroy() or ClosePlugins()) before it goes.
    template <class Editor>
    class Registrator {
    public:
        explicit Registrator(const String& name)
            : name(name), registered(Register(name, std::make_shared<Factory>())) {}
        ~Registrator() { Unregister(name, registered); }
        Registrator(const Registrator&) = delete;
        Registrator& operator=(const Registrator&) = delete;

    private:
        class Factory : public InnerFactory {
            InstrumentEditor* CreateEditor() override { return new Editor; }
            void DestroyEditor(InstrumentEditor* editor) override { delete editor; }
        };

        const String name;
        const std::weak_ptr<InnerFactory> registered;
    };

    /// If the name is taken, the first registration stays, and this returns nothing. Otherwise it
    /// returns the factory that is now registered, which the registry owns.
    static std::weak_ptr<InnerFactory> Register(const String& name,
                                                std::shared_ptr<InnerFactory> factory);
    /// Withdraws the name's factory if it is still that one.
    static void Unregister(const String& name, const std::weak_ptr<InnerFactory>& factory);

    /// Replaces the directory that was chosen at build time, from the next scan on. A leading "~"
    /// stands for the home directory.
    static void SetPluginDirectory(String directory);

    /// Opens every library in the plug-in directory, unless that has been done.
    static void LoadPlugins();
    /// Frees the editors that do not run and, if none is left, unloads the libraries.
    static void ClosePlugins();

    // These three load the plug-ins first, and answer in alphabetical order.

    static std::vector<String> AvailableEditors();
    /// As in `'A','B'`.
    static String AvailableEditorsAsString();
    static std::vector<String> MatchingEditors(const String& typeName, const String& typeVersion);

    /// Loads nothing, and throws for a name that is not registered. The editor stays the
    /// factory's, which frees it in Destroy() or ClosePlugins().
    static InstrumentEditor* Create(const String& editorName);
    /// Asks a running editor to stop and waits for it, so never call this on its own thread.
    /// Throws for an editor that did not come from Create().
    static void Destroy(InstrumentEditor* editor);
};

}  // namespace Varnox
