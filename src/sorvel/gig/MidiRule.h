#pragma once

#include <array>
#include <cstdint>

#include "sorvel/riff/Chunk.h"

namespace gig {

/// An instrument's reaction to MIDI other than notes. The kind is the object's dynamic type.
/// Rules are read only: a save keeps them as they are in the file.
class MidiRule {
public:
    virtual ~MidiRule() = default;
};

/// Plays or releases notes when a controller passes set points.
class MidiRuleCtrlTrigger : public MidiRule {
public:
    struct trigger_t {
        uint8_t TriggerPoint = 0;
        bool Descending = false;
        uint8_t Param3 = 0;  ///< Of no known meaning, like Flag7.
        uint8_t Key = 0;     ///< Any byte, like Velocity: the file is not checked.
        bool NoteOff = false;
        uint8_t Velocity = 0;
        bool Flag7 = false;
    };

    /// `chunk` is the instrument's "3ewg".
    explicit MidiRuleCtrlTrigger(RIFF::Chunk* chunk);

    uint8_t ControllerNumber = 0;
    uint8_t Triggers = 0;  ///< The entries of pTriggers in use.
    std::array<trigger_t, 32> pTriggers{};
};

}  // namespace gig
