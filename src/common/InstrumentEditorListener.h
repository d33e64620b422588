#pragma once

#include <set>

#include "common/global.h"

namespace Varnox {

class InstrumentEditor;

/// Hears what an editor does to an instrument that may be sounding. Called on the editor's own
/// threads, without the control lock. Between a "ToBe" call and its counterpart the listener must
/// keep the engines away from the data in question.
class InstrumentEditorListener {
public:
    virtual ~InstrumentEditorListener() = default;

    /// The last thing that the editor's thread does. The editor must not be destroyed from here.
    virtual void OnInstrumentEditorQuit(InstrumentEditor* editor) = 0;

    virtual void OnSamplesToBeRemoved(std::set<void*> samples, InstrumentEditor* editor) = 0;
    virtual void OnSamplesRemoved(InstrumentEditor* editor) = 0;

    /// `structureType` names the class of `structure`, such as "gig::Region".
    virtual void OnDataStructureToBeChanged(void* structure, String structureType,
                                            InstrumentEditor* editor) = 0;
    virtual void OnDataStructureChanged(void* structure, String structureType,
                                        InstrumentEditor* editor) = 0;

    virtual void OnSampleReferenceChanged(void* oldSample, void* newSample,
                                          InstrumentEditor* editor) = 0;
};

}  // namespace Varnox
