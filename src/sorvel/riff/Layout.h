#pragma once

#include <limits>
#include <vector>

#include "sorvel/riff/List.h"

namespace RIFF {

/// Where a save will put every chunk, worked out before any byte changes.
class Layout {
public:
    /// Loads the whole tree, and brings every memory copy to its chunk's new size. Throws when the
    /// format cannot hold the result.
    explicit Layout(List& top);

    uint64_t FileSize() const { return fileSize; }

    /// The stretch of the old file that holds all the data to be copied from disk.
    uint64_t SourceBegin() const { return std::min(sourceBegin, sourceEnd); }
    uint64_t SourceEnd() const { return sourceEnd; }

    /// How far that stretch must move towards the end of the file, so that rewriting the file from
    /// front to back overwrites nothing that is still to be copied.
    uint64_t Shift() const { return shift; }

    /// Tells the chunks their new places, once the file is written.
    void Apply() const;

private:
    struct Place {
        Chunk* chunk;
        uint64_t start;
        uint64_t size;
    };

    /// Each returns the offset behind what it has placed.
    uint64_t PlaceList(List& list, uint64_t headerPos);
    uint64_t PlaceChunk(Chunk& chunk, uint64_t headerPos);

    std::vector<Place> places;
    uint64_t fileSize = 0;
    uint64_t sourceBegin = std::numeric_limits<uint64_t>::max();
    uint64_t sourceEnd = 0;
    uint64_t shift = 0;
};

}  // namespace RIFF
