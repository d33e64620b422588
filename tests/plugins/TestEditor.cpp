// An editor library as a third party would write it. Its "instrument" is an int, which it raises
// by one, and its "user" closes it by playing a note.

#include <stdexcept>

#include "plugins/InstrumentEditorFactory.h"

namespace {

using Varnox::InstrumentEditorFactory;
using Varnox::String;

class CounterEditor : public Varnox::InstrumentEditor {
public:
    String EditorName() override { return "Counter"; }

    bool SupportsInstrumentType(String typeName, String typeVersion) override {
        return typeName == "int" && typeVersion == "1";
    }

    int RunEditor(void* instrument, String typeName, String) override {
        if (!instrument) throw std::invalid_argument("nothing to edit");
        NotifyDataStructureToBeChanged(instrument, typeName);
        ++*static_cast<int*>(instrument);
        NotifyDataStructureChanged(instrument, typeName);
        NotifySamplesToBeRemoved({instrument});
        NotifySamplesRemoved();
        NotifySampleReferenceChanged(instrument, nullptr);

        constexpr long kPollMicroseconds = 1000;
        constexpr int kClosedByUser = 7;
        while (!NotesChanged()) {
            if (!Sleep(kPollMicroseconds)) return 0;
        }
        return kClosedByUser;
    }
};

class AnyVersionEditor : public CounterEditor {
public:
    String EditorName() override { return "AnyVersion"; }
    bool SupportsInstrumentType(String typeName, String) override { return typeName == "int"; }
};

const InstrumentEditorFactory::Registrator<CounterEditor> counter("Counter");
const InstrumentEditorFactory::Registrator<AnyVersionEditor> anyVersion("AnyVersion");

}  // namespace
