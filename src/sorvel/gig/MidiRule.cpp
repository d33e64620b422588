/*
 * Reads a controller trigger rule from fixed offsets in the instrument's parameter chunk: the
 * controller, the number of triggers, then the triggers as records of 8 bytes.
 */
#include "sorvel/gig/MidiRule.h"

#include <algorithm>

namespace gig {
namespace {

constexpr uint32_t kTriggerCountOffset = 36;
constexpr uint32_t kControllerOffset = 40;
constexpr uint32_t kTriggersOffset = 46;
constexpr uint32_t kTriggerSize = 8;

/// 0 past the end of the chunk.
uint8_t ByteAt(RIFF::Chunk* chunk, uint32_t offset) {
    uint8_t byte = 0;
    chunk->SetPos(offset);
    chunk->Read(&byte, 1, 1);
    return byte;
}

}  // namespace

MidiRuleCtrlTrigger::MidiRuleCtrlTrigger(RIFF::Chunk* chunk)
    : ControllerNumber(ByteAt(chunk, kControllerOffset)) {
    // The count is a byte from the file and may exceed the array: 40 becomes 32.
    const size_t count = std::min<size_t>(ByteAt(chunk, kTriggerCountOffset), pTriggers.size());
    // ByteAt moves the chunk's position, so this has to follow both calls.
    chunk->SetPos(kTriggersOffset);
    uint8_t record[kTriggerSize];
    // A record cut off by the end of the chunk ends the loop, so Triggers counts complete records
    // only. The eighth byte is read but not kept.
    while (Triggers < count && chunk->Read(record, kTriggerSize, 1) == kTriggerSize) {
        pTriggers[Triggers++] = {.TriggerPoint = record[0],
                                 .Descending = record[1] != 0,
                                 .Param3 = record[2],
                                 .Key = record[3],
                                 .NoteOff = record[4] != 0,
                                 .Velocity = record[5],
                                 .Flag7 = record[6] != 0};
    }
}

}  // namespace gig
