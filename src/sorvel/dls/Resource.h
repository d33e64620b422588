#pragma once

#include <memory>
#include <optional>

#include "sorvel/dls/Info.h"

namespace DLS {

struct dls_id_t {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

inline constexpr uint32_t kDlsIdSize = 16;

/// What files, instruments, regions and samples have in common: strings and a unique id.
class Resource {
public:
    Resource(Resource* parent, RIFF::List* list);
    virtual ~Resource() = default;

    Resource* GetParent() const { return ParentResource; }
    void GenerateDLSID();
    virtual void UpdateChunks();

    const std::unique_ptr<Info> InfoStrings;
    std::optional<dls_id_t> DlsId;

protected:
    Resource* ParentResource;
    RIFF::List* ResourceList;
};

}  // namespace DLS
