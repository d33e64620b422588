#pragma once

#include "sorvel/gig/Exception.h"
#include "sorvel/riff/Chunk.h"

namespace gig {

class File;
class Sample;

/// A named set of samples, for editors. Every sample is in exactly one group.
class Group {
public:
    /// `nameChunk` may be none.
    Group(File* file, RIFF::Chunk* nameChunk);
    virtual ~Group() = default;

    /// Both use the file's sample cursor.
    Sample* GetFirstSample();
    Sample* GetNextSample();

    /// Takes the sample out of its former group.
    void AddSample(Sample* sample);
    /// Hands all samples to the first other group.
    void MoveAll();

    virtual void UpdateChunks();

    String Name;  ///< A save keeps 64 bytes.

private:
    friend class File;

    static constexpr uint32_t kNameSize = 64;

    Sample* SkipOthers(Sample* sample);

    File* ParentFile;
    RIFF::Chunk* NameChunk;
};

}  // namespace gig
