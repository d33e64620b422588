#include "sorvel/dls/Resource.h"

#include <CoreFoundation/CoreFoundation.h>

#include <bit>

#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/dls/Ids.h"

namespace DLS {

Resource::Resource(Resource* parent, RIFF::List* list)
    : InfoStrings(std::make_unique<Info>(list)), ParentResource(parent), ResourceList(list) {
    // A chunk that was only just added has no id in it yet.
    RIFF::Chunk* dlid = OpenChunk(list, kChunkDlid);
    if (!dlid || dlid->GetSize() == 0) return;

    dls_id_t& id = DlsId.emplace();
    id.Data1 = dlid->ReadUint32();
    id.Data2 = dlid->ReadUint16();
    id.Data3 = dlid->ReadUint16();
    dlid->ReadUint8(id.Data4, sizeof id.Data4);
}

void Resource::GenerateDLSID() {
    const CFUUIDRef uuid = CFUUIDCreate(kCFAllocatorDefault);
    // The words of an id are little-endian, like the host's.
    DlsId = std::bit_cast<dls_id_t>(CFUUIDGetUUIDBytes(uuid));
    CFRelease(uuid);
}

void Resource::UpdateChunks() {
    InfoStrings->UpdateChunks();
    if (!DlsId) return;
    ChunkWriter(ResourceList, kChunkDlid, kDlsIdSize)
        .Put32(DlsId->Data1)
        .Put16(DlsId->Data2)
        .Put16(DlsId->Data3)
        .PutBytes(DlsId->Data4);
}

}  // namespace DLS
