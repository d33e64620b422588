/*
 * Moves the strings of an "INFO" list between the RIFF tree and the members of Info. One table
 * pairs each chunk id with its member, and both the constructor and UpdateChunks walk it, so a
 * string is saved under the id it was loaded from. Edits reach the tree only through UpdateChunks.
 */
#include "sorvel/dls/Info.h"

#include <ctime>

#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/dls/Ids.h"
#include "sorvel/riff/File.h"

namespace DLS {
namespace {

struct Field {
    uint32_t id;
    // A pointer to member, so that one constant table serves every Info object through
    // `this->*text`.
    String Info::*text;
};

/// In the order in which new chunks are appended.
constexpr Field kFields[] = {
    {RIFF::FourCC("IARL"), &Info::ArchivalLocation},
    {RIFF::FourCC("IART"), &Info::Artists},
    {RIFF::FourCC("ICMS"), &Info::Commissioned},
    {RIFF::FourCC("ICMT"), &Info::Comments},
    {RIFF::FourCC("ICOP"), &Info::RightsNotice},
    {RIFF::FourCC("ICRD"), &Info::CreationDate},
    {RIFF::FourCC("IENG"), &Info::Engineer},
    {RIFF::FourCC("IGNR"), &Info::Genre},
    {RIFF::FourCC("IKEY"), &Info::Keywords},
    {RIFF::FourCC("IMED"), &Info::Medium},
    {RIFF::FourCC("INAM"), &Info::Name},
    {RIFF::FourCC("IPRD"), &Info::Product},
    {RIFF::FourCC("ISBJ"), &Info::Subject},
    {RIFF::FourCC("ISFT"), &Info::Software},
    {RIFF::FourCC("ISRC"), &Info::Source},
    {RIFF::FourCC("ISRF"), &Info::SourceForm},
    {RIFF::FourCC("ITCH"), &Info::Technician},
};

String Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[sizeof "YYYY-MM-DD"];
    // The array has room for the terminating null, which strftime needs, but the returned length
    // leaves it out: the string gets ten characters.
    return {date, std::strftime(date, sizeof date, "%F", &local)};
}

void FillIn(String& s, const String& fallback) {
    if (s.empty()) s = fallback;
}

}  // namespace

Info::Info(RIFF::List* list) : InfoOwnerList(list) {
    // Without a list, or without an "INFO" list in it, all strings stay empty.
    RIFF::List* strings = list ? list->GetSubList(kListInfo) : nullptr;
    if (!strings) return;
    for (const auto& [id, text] : kFields) LoadString(id, strings, this->*text);
}

void Info::LoadString(uint32_t id, RIFF::List* list, String& s) {
    DLS::LoadString(list->GetSubChunk(id), s);
}

void Info::SaveString(uint32_t id, RIFF::List* list, const String& s, const String& sDefault) {
    // The search ends at the matching entry, at the terminator, or at null when there is no table.
    // The last two both give length 0, which means that the string has no fixed length.
    const string_length_t* entry = FixedStringLengths;
    while (entry && entry->length != 0 && entry->chunkId != id) ++entry;
    const int fixedLength = entry ? entry->length : 0;
    DLS::SaveString(id, list->GetSubChunk(id), list, s, sDefault, fixedLength != 0, fixedLength);
}

void Info::UpdateChunks() {
    if (!InfoOwnerList) return;
    // This test must come before GetOrAddSubList, which creates the list and would make it look as
    // if it had been there already.
    if (!InfoOwnerList->GetSubList(kListInfo)) FillInDefaults();
    RIFF::List* strings = InfoOwnerList->GetOrAddSubList(kListInfo);
    for (const auto& [id, text] : kFields) SaveString(id, strings, this->*text);
}

void Info::FillInDefaults() {
    const uint32_t owner = InfoOwnerList->GetListType();
    const String library = libraryName() + " " + libraryVersion();
    FillIn(Name, "NONAME");
    if (owner == kListDls) {
        FillIn(CreationDate, Today());
        FillIn(Comments, "Created with " + library);
    }
    // Owners of other types, such as a wave, get no default but the name.
    if (owner == kListDls || owner == kListIns) FillIn(Software, library);
}

String libraryName() {
    return RIFF::libraryName();
}

String libraryVersion() {
    return RIFF::libraryVersion();
}

}  // namespace DLS
