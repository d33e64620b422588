#pragma once

#include <vector>

#include "sorvel/riff/List.h"

namespace DLS {

/// Routes a modulation source, scaled by a control, to a destination. Ids and transforms hold the
/// numbers of the DLS standard.
class Connection {
public:
    /// As it lies in the chunk.
    struct conn_block_t {
        uint16_t source;
        uint16_t control;
        uint16_t destination;
        uint16_t transform;
        int32_t scale;
    };

    virtual ~Connection() = default;

    void Init(const conn_block_t* block);
    conn_block_t ToConnBlock() const;

    uint16_t Source = 0;
    uint8_t SourceTransform = 0;
    bool SourceInvert = false;
    bool SourceBipolar = false;
    uint16_t Control = 0;
    uint8_t ControlTransform = 0;
    bool ControlInvert = false;
    bool ControlBipolar = false;
    uint16_t Destination = 0;
    uint8_t DestinationTransform = 0;
    int32_t Scale = 0;
};

/// The connections of one "art1" or "art2" chunk.
class Articulation {
public:
    explicit Articulation(RIFF::Chunk* chunk);
    virtual ~Articulation() = default;

    virtual void UpdateChunks();

    std::vector<Connection> Connections;
    uint32_t ConnectionCount = 0;  ///< The size of Connections when last read or written.

protected:
    RIFF::Chunk* ArticulationChunk;
    uint32_t HeaderSize = 0;
};

/// The articulations of an instrument or a region. Level 2 ones hide those of level 1.
class Articulator {
public:
    explicit Articulator(RIFF::List* list) : ArticulatorList(list) {}
    virtual ~Articulator() = default;

    Articulation* GetFirstArticulation();
    Articulation* GetNextArticulation() { return ArticulationCursor.Next(); }
    void LoadArticulations();
    virtual void UpdateChunks();

protected:
    RIFF::List* ArticulatorList;
    RIFF::OwnedList<Articulation> Articulations;
    RIFF::OwnedList<Articulation>::Cursor ArticulationCursor{Articulations};
};

}  // namespace DLS
