/*
 * Opens and frees gig files, and counts the uses of their dimension regions, so that a file given
 * up while some are in use stays open until they end. AddUses and EndUse keep the counts, under
 * the mutex that the InUse queries also take. Destroy gives each entry of the file a share in its
 * ownership, and whoever drops the last share closes it.
 */
#include "engines/gig/GigResourceManager.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "common/Console.h"
#include "common/Path.h"

namespace Varnox::gig {
namespace {

/// Each loaded instrument counts as one consumer of its file. Nothing looks behind the pointer.
ResourceConsumer<::gig::File>* AsConsumer(unsigned instrumentIndex) {
    return reinterpret_cast<ResourceConsumer<::gig::File>*>(std::uintptr_t{instrumentIndex});
}

}  // namespace

OpenGigFile::OpenGigFile(const String& fileName) : riff(Path::toSystemName(fileName)), gig(&riff) {}

::gig::File* GigResourceManager::BorrowFor(const String& fileName, unsigned instrumentIndex) {
    return Borrow(fileName, AsConsumer(instrumentIndex));
}

// Needs the index that was given to BorrowFor, since the index alone makes up the consumer's
// identity.
void GigResourceManager::HandBackFor(::gig::File* file, unsigned instrumentIndex) {
    HandBack(file, AsConsumer(instrumentIndex));
}

void GigResourceManager::AddUses(::gig::File* file,
                                 std::span<::gig::DimensionRegion* const> dimensionRegions) {
    const LockGuard guard(InUseMutex);
    for (::gig::DimensionRegion* dimensionRegion : dimensionRegions) {
        dimreg_info_t& info = DimensionRegionsInUse[dimensionRegion];
        // An EndUse that ran first has left -1 here; this use then makes it 0, and the two cancel
        // out without the sample being counted.
        if (++info.UseCount == 0) {
            DimensionRegionsInUse.erase(dimensionRegion);
        } else if (info.UseCount == 1) {
            info.GigFile = file;
            info.Sample = dimensionRegion->SampleRef;
            // Counts dimension regions, not uses: two regions with one sample and three uses each
            // make 2.
            ++SamplesInUse[info.Sample];
        }
    }
}

void GigResourceManager::EndUse(::gig::DimensionRegion* dimensionRegion) {
    dimreg_info_t ended;  // Outlives the lock: it may be what keeps the file open.
    {
        const LockGuard guard(InUseMutex);
        // Without an entry the count goes from 0 to -1 and waits for its AddUses.
        if (--DimensionRegionsInUse[dimensionRegion].UseCount != 0) return;
        ended = std::move(DimensionRegionsInUse.extract(dimensionRegion).mapped());
        if (--SamplesInUse[ended.Sample] > 0) return;
        SamplesInUse.erase(ended.Sample);
    }
    // As long as the file has not been given up, the sample keeps its data.
    if (ended.releasedFile && ended.Sample) ended.Sample->ReleaseSampleData();
}

bool GigResourceManager::InUse(::gig::Sample* sample) {
    const LockGuard guard(InUseMutex);
    return SamplesInUse.contains(sample);
}

bool GigResourceManager::InUse(::gig::File* file) {
    const LockGuard guard(InUseMutex);
    return std::ranges::any_of(DimensionRegionsInUse,
                               [&](const auto& entry) { return entry.second.GigFile == file; });
}

::gig::File* GigResourceManager::Create(String fileName, ResourceConsumer<::gig::File>*,
                                        void*& owner) {
    Print("Loading gig file '%s'...", fileName.c_str());
    auto opened = std::make_unique<OpenGigFile>(fileName);
    Print("OK\n");
    ::gig::File* const file = &opened->gig;
    // From here on the file is freed only through this pointer, which Destroy takes back.
    owner = opened.release();
    return file;
}

// Under sounding voices the file's structure stays as it is. Only the caches go, which are nearly
// all of its memory.
void GigResourceManager::Destroy(::gig::File* file, void* owner) {
    Print("Freeing gig file from memory...");
    std::shared_ptr<OpenGigFile> released(static_cast<OpenGigFile*>(owner));

    std::set<::gig::Sample*> sounding;
    {
        const LockGuard guard(InUseMutex);
        for (auto& [dimensionRegion, info] : DimensionRegionsInUse) {
            if (info.GigFile != file) continue;
            info.releasedFile = released;
            sounding.insert(info.Sample);
        }
    }
    // If nothing sounds, the reset below frees the whole file, caches included.
    if (!sounding.empty()) {
        for (::gig::Sample* sample : file->AllSamples())
            if (!sounding.contains(sample)) sample->ReleaseSampleData();
    }

    released.reset();
    Print("OK\n");
}

}  // namespace Varnox::gig
