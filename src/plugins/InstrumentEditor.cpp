/*
 * Runs an editor on its own thread and passes its announcements on to the listeners. Launch()
 * stores what is to be edited and starts the thread, where Main() hands it to RunEditor() and,
 * once that ends, clears it and tells the listeners. The mutex guards only this subject, which
 * both threads use; the listener set has no lock.
 */
#include "plugins/InstrumentEditor.h"

#include <cinttypes>
#include <utility>

#include "common/Console.h"
#include "common/Exception.h"

namespace Varnox {

InstrumentEditor::InstrumentEditor() : Thread(false, false, -1, 0) {}

InstrumentEditor::~InstrumentEditor() {
    StopThread();
}

void InstrumentEditor::Launch(void* instrument, String typeName, String typeVersion) {
    Print("InstrumentEditor::Launch(instr=%" PRIxPTR ",type=%s,version=%s)\n",
          reinterpret_cast<uintptr_t>(instrument), typeName.c_str(), typeVersion.c_str());
    // Must come before the start of the thread, as Main() reads the subject straight away.
    SetSubject({instrument, std::move(typeName), std::move(typeVersion)});
    if (StartThread() != 0) throw Exception("Could not start thread");
}

int InstrumentEditor::Main() {
    Print("InstrumentEditor::Main()\n");
    // Works on a copy, so the mutex is not held while the editor runs, which may take as long as
    // the user likes.
    const int status = Edit(GetSubject());
    // Drops the instrument pointer before the listeners hear of the end.
    SetSubject({});
    Print("Instrument editor '%s' returned with exit status %d\n", EditorName().c_str(), status);
    for (auto* listener : listeners) listener->OnInstrumentEditorQuit(this);
    return status;
}

int InstrumentEditor::Edit(const Subject& what) {
    // An editor that throws has quit too. Unless the listeners hear of it, they keep sending notes
    // to an object that the factory will free.
    try {
        return RunEditor(what.instrument, what.typeName, what.typeVersion);
    } catch (...) {
        return -1;
    }
}

InstrumentEditor::Subject InstrumentEditor::GetSubject() {
    const std::lock_guard guard(subjectMutex);
    return subject;
}

void InstrumentEditor::SetSubject(Subject newSubject) {
    const std::lock_guard guard(subjectMutex);
    subject = std::move(newSubject);
}

// The listeners are called one by one on the editor's thread. The editor may touch the samples
// only after this returns, when each listener has had its turn.
void InstrumentEditor::NotifySamplesToBeRemoved(const std::set<void*>& samples) {
    for (auto* listener : listeners) listener->OnSamplesToBeRemoved(samples, this);
}

// Passes no samples, so a listener that needs them must remember them from the call before.
void InstrumentEditor::NotifySamplesRemoved() {
    for (auto* listener : listeners) listener->OnSamplesRemoved(this);
}

void InstrumentEditor::NotifyDataStructureToBeChanged(void* structure,
                                                      const String& structureType) {
    for (auto* listener : listeners) {
        listener->OnDataStructureToBeChanged(structure, structureType, this);
    }
}

void InstrumentEditor::NotifyDataStructureChanged(void* structure, const String& structureType) {
    for (auto* listener : listeners) {
        listener->OnDataStructureChanged(structure, structureType, this);
    }
}

void InstrumentEditor::NotifySampleReferenceChanged(void* oldSample, void* newSample) {
    for (auto* listener : listeners) listener->OnSampleReferenceChanged(oldSample, newSample, this);
}

}  // namespace Varnox
