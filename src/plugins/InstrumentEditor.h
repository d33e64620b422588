#pragma once

#include <mutex>
#include <set>

#include "common/InstrumentEditorListener.h"
#include "common/Thread.h"
#include "common/global.h"
#include "drivers/midi/VirtualMidiDevice.h"

namespace Varnox {

/// The base of an editor plug-in, which changes an instrument while the sampler plays it. It runs
/// on a thread of its own, and plays and watches notes as a virtual MIDI device.
/// InstrumentEditorFactory tells how a library offers one.
class InstrumentEditor : public VirtualMidiDevice, protected Thread {
public:
    InstrumentEditor();
    ~InstrumentEditor() override;

    /// The editor's thread. Blocks until the user closes the editor, or until StopRequested(), and
    /// returns an exit status. An exception counts as status -1.
    virtual int RunEditor(void* instrument, String typeName, String typeVersion) = 0;
    virtual bool SupportsInstrumentType(String typeName, String typeVersion) = 0;
    /// The name under which the editor is registered.
    virtual String EditorName() = 0;

    /// Starts the editor's thread, unless it is running.
    void Launch(void* instrument, String typeName, String typeVersion);

    /// True from Launch() until the listeners have heard of the end.
    using Thread::IsRunning;

    /// Only while the editor does not run: its threads read the listeners without a lock.
    void AddListener(InstrumentEditorListener* listener) { listeners.insert(listener); }
    void RemoveListener(InstrumentEditorListener* listener) { listeners.erase(listener); }

    // An editor brackets each change with a "ToBe" call and its counterpart, on one thread. In
    // between, the engines keep away from the data. A change to one region lets the others play
    // on, but a load can break into it: announce the instrument to add or delete dimensions.

    void NotifySamplesToBeRemoved(const std::set<void*>& samples);
    void NotifySamplesRemoved();
    void NotifyDataStructureToBeChanged(void* structure, const String& structureType);
    void NotifyDataStructureChanged(void* structure, const String& structureType);
    void NotifySampleReferenceChanged(void* oldSample, void* newSample);

private:
    friend class InstrumentEditorFactory;

    struct Subject {
        void* instrument = nullptr;
        String typeName;
        String typeVersion;
    };

    int Main() override;
    int Edit(const Subject& what);
    Subject GetSubject();
    void SetSubject(Subject newSubject);

    std::set<InstrumentEditorListener*> listeners;
    std::mutex subjectMutex;
    Subject subject;
};

}  // namespace Varnox
