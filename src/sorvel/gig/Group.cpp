/*
 * Walks, reassigns and names the samples of one group. A group keeps no list of samples: each
 * sample points to its group, so a walk filters the file's samples through SkipOthers, and adding
 * a sample only redirects its pointer.
 */
#include "sorvel/gig/Group.h"

#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/gig/File.h"
#include "sorvel/gig/Ids.h"

namespace gig {

Group::Group(File* file, RIFF::Chunk* nameChunk) : ParentFile(file), NameChunk(nameChunk) {
    DLS::LoadString(nameChunk, Name);
}

Sample* Group::GetFirstSample() {
    return SkipOthers(ParentFile->GetFirstSample());
}

Sample* Group::GetNextSample() {
    return SkipOthers(ParentFile->GetNextSample());
}

Sample* Group::SkipOthers(Sample* sample) {
    while (sample && sample->GetGroup() != this) sample = ParentFile->GetNextSample();
    return sample;
}

void Group::AddSample(Sample* sample) {
    sample->ParentGroup = this;
}

void Group::MoveAll() {
    const auto& groups = ParentFile->AllGroups();
    // Group 1 if this is group 0, otherwise group 0.
    Group* other = groups.At(groups.At(0) == this ? 1 : 0);
    if (!other) {
        throw Exception(
            "Could not move samples to another group, since there is no other Group. This is a "
            "bug, report it!");
    }
    for (Sample* sample : ParentFile->AllSamples()) {
        if (sample->GetGroup() == this) other->AddSample(sample);
    }
}

void Group::UpdateChunks() {
    // A group that was added, or made as the default, has no chunk yet. The code below needs one,
    // both for its size and for its parent.
    if (!NameChunk) ParentFile->AssignGroupNameChunks();

    // In a version 3 file an empty name would end the list of groups.
    const bool needsName = ParentFile->IsVersion3() || NameChunk->GetSize() == 0;
    if (needsName && Name[0] == '\0') Name = "Unnamed Group";
    DLS::SaveString(kChunk3gnm, NameChunk, NameChunk->GetParent(), Name, {}, true, kNameSize);
}

}  // namespace gig
