#include "plugins/InstrumentEditor.h"

#include <cinttypes>
#include <utility>

#include "common/Console.h"

namespace Varnox {

InstrumentEditor::InstrumentEditor() : Thread(false, false, -1, 0) {}

InstrumentEditor::~InstrumentEditor() {
    StopThread();
}

void InstrumentEditor::Launch(void* instrument, String typeName, String typeVersion) {
    Print("InstrumentEditor::Launch(instr=%" PRIxPTR ",type=%s,version=%s)\n",
          reinterpret_cast<uintptr_t>(instrument), typeName.c_str(), typeVersion.c_str());
    SetSubject({instrument, std::move(typeName), std::move(typeVersion)});
    StartThread();
}

int InstrumentEditor::Main() {
    Print("InstrumentEditor::Main()\n");
    const auto [instrument, typeName, typeVersion] = GetSubject();
    const int status = RunEditor(instrument, typeName, typeVersion);
    SetSubject({});
    Print("Instrument editor '%s' returned with exit status %d\n", EditorName().c_str(), status);
    for (auto* listener : listeners) listener->OnInstrumentEditorQuit(this);
    return status;
}

InstrumentEditor::Subject InstrumentEditor::GetSubject() {
    const std::lock_guard guard(subjectMutex);
    return subject;
}

void InstrumentEditor::SetSubject(Subject newSubject) {
    const std::lock_guard guard(subjectMutex);
    subject = std::move(newSubject);
}

void InstrumentEditor::NotifySamplesToBeRemoved(const std::set<void*>& samples) {
    for (auto* listener : listeners) listener->OnSamplesToBeRemoved(samples, this);
}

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
