#pragma once

#include <map>
#include <memory>
#include <span>

#include "common/Mutex.h"
#include "common/ResourceManager.h"
#include "common/global.h"
#include "sorvel/gig.h"

namespace Varnox::gig {

/// A gig file with the RIFF file under it.
struct OpenGigFile {
    /// Takes the name as instrument ids spell it, with "%" doubled.
    explicit OpenGigFile(const String& fileName);

    RIFF::File riff;
    ::gig::File gig;
};

/// The file of an instrument or a sample.
inline ::gig::File* FileOf(DLS::Resource* resource) {
    return static_cast<::gig::File*>(resource->GetParent());
}

/// Shares open files among their loaded instruments, and keeps a file that nobody borrows any more
/// open until the last voice that plays from it has ended.
class GigResourceManager : private ResourceManager<String, ::gig::File> {
public:
    ::gig::File* BorrowFor(const String& fileName, unsigned instrumentIndex);
    void HandBackFor(::gig::File* file, unsigned instrumentIndex);

    /// Counts one use for each entry. The file is still borrowed.
    void AddUses(::gig::File* file, std::span<::gig::DimensionRegion* const> dimensionRegions);
    /// Ends one use, which AddUses may not have counted yet. The pointer serves only as a key.
    void EndUse(::gig::DimensionRegion* dimensionRegion);

    bool InUse(::gig::Sample* sample);
    bool InUse(::gig::File* file);

private:
    struct dimreg_info_t {
        int UseCount = 0;  ///< Negative while ends are ahead of the count.
        // Null until the count has been positive.
        ::gig::Sample* Sample = nullptr;
        ::gig::File* GigFile = nullptr;
        /// Set once the file is no longer borrowed; the last entry to let go closes it.
        std::shared_ptr<OpenGigFile> releasedFile;
    };

    ::gig::File* Create(String fileName, ResourceConsumer<::gig::File>*, void*& owner) override;
    void Destroy(::gig::File* file, void* owner) override;
    void OnBorrow(::gig::File*, ResourceConsumer<::gig::File>*, void*&) override {}

    /// The innermost lock of the engine: disk threads take it, so nothing slow happens under it.
    Mutex InUseMutex;
    std::map<::gig::DimensionRegion*, dimreg_info_t> DimensionRegionsInUse;
    /// How many entries above name each sample.
    std::map<::gig::Sample*, int> SamplesInUse;
};

}  // namespace Varnox::gig
