/*
 * Loads a file's sample groups on first use, adds and deletes them, and brings the name chunks
 * back in line on a save. The accessors and AddGroup run LoadGroups before they touch the list.
 * Both ways of deleting a group make the same check first and end in RemoveGroup; they differ in
 * whether the samples are deleted or handed to another group. A save pairs groups with chunks by
 * position and then has each group write its name.
 */
#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/gig/File.h"
#include "sorvel/gig/Ids.h"

// Group i has its name in "3gnm" chunk i. A version 3 file has a fixed number of these, and the
// first empty one ends the groups.

namespace gig {
namespace {

constexpr size_t kNameChunksInVersion3 = 128;

}  // namespace

std::vector<RIFF::Chunk*> File::FindGroupNameChunks() {
    RIFF::List* groups = RiffFile->GetSubList(kList3gri);
    RIFF::List* names = groups ? groups->GetSubList(kList3gnl) : nullptr;
    return names ? names->GetSubChunks(kChunk3gnm) : std::vector<RIFF::Chunk*>{};
}

void File::LoadGroups() {
    if (!Groups.BeginLoading()) return;
    GuardLoading([this] {
        for (RIFF::Chunk* chunk : FindGroupNameChunks()) {
            auto group = std::make_unique<Group>(this, chunk);
            if (IsVersion3() && group->Name.empty()) break;
            Groups.Append(std::move(group));
        }
    });
    // Without any usable name the list still gets one group, which RequireDeletable then protects
    // as the last one. It has no chunk until AssignGroupNameChunks hands it one.
    if (Groups.empty())
        Groups.Append(std::make_unique<Group>(this, nullptr))->Name = "Default Group";
}

const RIFF::OwnedList<Group>& File::AllGroups() {
    LoadGroups();
    return Groups;
}

Group* File::GetFirstGroup() {
    LoadGroups();
    return GroupsCursor.First();
}

Group* File::GetGroup(uint32_t index) {
    // Walks with the cursor that GetFirstGroup resets, so a caller's own walk loses its place.
    // Index 2 takes two steps; an index past the last group gives null.
    Group* group = GetFirstGroup();
    while (group && index-- > 0) group = GetNextGroup();
    return group;
}

Group* File::AddGroup() {
    // Loading comes first, so that the new group lands behind those from the file.
    LoadGroups();
    __ensureMandatoryChunksExist();
    return Groups.Append(std::make_unique<Group>(this, nullptr));
}

void File::DeleteGroup(Group* group) {
    RequireDeletable(group);
    // The members are collected before the first is deleted, so that DeleteSample does not change
    // the samples under the loop that walks them.
    std::vector<Sample*> members;
    for (Sample* sample : AllSamples()) {
        if (sample->GetGroup() == group) members.push_back(sample);
    }
    for (Sample* sample : members) DeleteSample(sample);
    RemoveGroup(group);
}

void File::DeleteGroupOnly(Group* group) {
    RequireDeletable(group);
    // MoveAll needs a second group to move to, which RequireDeletable has just made sure of.
    group->MoveAll();
    RemoveGroup(group);
}

void File::RequireDeletable(const Group* group) {
    if (!AllGroups().Contains(group)) {
        throw Exception("Could not delete group, could not find given group");
    }
    if (Groups.size() == 1) {
        throw Exception("Cannot delete group, there must be at least one default group!");
    }
}

void File::RemoveGroup(Group* group) {
    // The name chunk goes too. Left behind, it would shift the names of all later groups by one,
    // as chunks are matched by position.
    if (RIFF::Chunk* chunk = group->NameChunk) chunk->GetParent()->DeleteSubChunk(chunk);
    Groups.Remove(group);
}

void File::AssignGroupNameChunks() {
    RIFF::List* groups = RiffFile->GetSubList(kList3gri);
    if (!groups) {
        groups = RiffFile->AddSubList(kList3gri);
        RiffFile->MoveSubChunk(groups, RiffFile->GetSubChunk(DLS::kChunkPtbl));
    }
    RIFF::List* names = groups->GetOrAddSubList(kList3gnl);

    std::vector<RIFF::Chunk*> chunks = names->GetSubChunks(kChunk3gnm);
    // A version 3 file with 5 groups gets 128 chunks, one with 130 groups gets 130. Other files
    // get one for each group.
    const size_t needed = std::max(Groups.size(), IsVersion3() ? kNameChunksInVersion3 : 0);
    while (chunks.size() < needed)
        chunks.push_back(names->AddSubChunk(kChunk3gnm, Group::kNameSize));
    for (size_t i = 0; i < Groups.size(); ++i) Groups.At(i)->NameChunk = chunks[i];
}

void File::UpdateGroupChunks() {
    AssignGroupNameChunks();
    for (Group* group : Groups) group->UpdateChunks();

    const std::vector<RIFF::Chunk*> chunks = FindGroupNameChunks();
    // Chunks past the last group are zeroed, so that an old name there does not load as a further
    // group.
    for (size_t i = Groups.size(); i < chunks.size(); ++i) {
        DLS::ChunkWriter::Exactly(chunks[i], Group::kNameSize).PutZeros(Group::kNameSize);
    }
}

}  // namespace gig
