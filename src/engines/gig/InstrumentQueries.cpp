// What a front-end may ask about gig files without loading them.

#include <algorithm>

#include "common/Console.h"
#include "common/global_private.h"
#include "engines/gig/InstrumentResourceManager.h"

namespace Varnox::gig {
namespace {

using instrument_info_t = InstrumentManager::instrument_info_t;
using KeyTable = decltype(instrument_info_t::KeyBindings);

/// Runs `query` on a private copy of the file that leaves the samples unread.
template <class Query>
auto QueryFile(const String& fileName, Query query) {
    // Whatever goes wrong leaves as an InstrumentManagerException: one thrown by the query passes
    // unchanged, a RIFF error keeps its message, and anything else gets a general text with the
    // file name.
    try {
        OpenGigFile file(fileName);
        file.gig.SetAutoLoad(false);
        // The file closes on return, so a query must return values of its own and no pointer into
        // the file.
        return query(file.gig);
    } catch (const InstrumentManagerException&) {
        throw;
    } catch (const RIFF::Exception& error) {
        throw InstrumentManagerException(error.Message);
    } catch (...) {
        throw InstrumentManagerException("Unknown exception while trying to parse '" + fileName +
                                         "'");
    }
}

// Both ends are included: 36 to 38 marks keys 36, 37 and 38. A range that is reversed or runs past
// the table is reported and marks nothing.
void BindKeys(KeyTable& keys, unsigned low, unsigned high, const char* kind) {
    if (low <= high && high < keys.size())
        std::fill(keys.begin() + low, keys.begin() + high + 1, true);
    else
        PrintError("Invalid %s range: %u - %u\n", kind, low, high);
}

bool HasKeySwitches(::gig::Instrument& instrument) {
    for (const ::gig::Region* region : instrument.AllRegions()) {
        for (unsigned i = 0; i < region->Dimensions; ++i)
            if (region->DimensionDefinitions[i].dimension == ::gig::dimension_keyboard) return true;
    }
    return false;
}

instrument_info_t Describe(::gig::Instrument& instrument) {
    instrument_info_t info;
    info.InstrumentName = instrument.InfoStrings->Name;
    // Without a version chunk, the format, product and artists keep their defaults.
    if (const ::gig::File* const file = FileOf(&instrument); file->Version) {
        info.FormatVersion = ToString(file->Version->Major);
        info.Product = file->InfoStrings->Product;
        info.Artists = file->InfoStrings->Artists;
    }
    // Ranges add up and gaps stay unmarked: regions at 0-35 and 60-72 leave 36-59 false.
    for (const ::gig::Region* region : instrument.AllRegions())
        BindKeys(info.KeyBindings, region->KeyRange.Low, region->KeyRange.High, "key");
    return info;
}

}  // namespace

std::vector<InstrumentManager::instrument_id_t> InstrumentResourceManager::GetInstrumentFileContent(
    const String& path) {
    return QueryFile(path, [&](::gig::File& file) {
        std::vector<instrument_id_t> ids;
        // The first null ends the list: with three instruments, indices 0 to 2 are listed and the
        // call for 3 stops the loop.
        for (unsigned index = 0; file.GetInstrument(index); ++index) ids.push_back({path, index});
        return ids;
    });
}

instrument_info_t InstrumentResourceManager::GetInstrumentInfo(const instrument_id_t& id) {
    // A loaded instrument is described as it is in memory, including what an editor has changed.
    // The lock lasts for this if statement only, so parsing a file below does not hold up the
    // manager.
    if (const LockGuard lock = ScopedLock(); ::gig::Instrument* const instrument = Resource(id)) {
        instrument_info_t info = Describe(*instrument);
        // The key range counts only if some region really has a keyboard dimension.
        if (HasKeySwitches(*instrument)) {
            const auto& range = instrument->DimensionKeyRange;
            BindKeys(info.KeySwitchBindings, range.low, range.high, "keyswitch");
        }
        return info;
    }
    return QueryFile(id.FileName, [&](::gig::File& file) {
        if (::gig::Instrument* const instrument = file.GetInstrument(id.Index))
            return Describe(*instrument);
        // QueryFile lets this type through, so the caller sees this message as it is.
        throw InstrumentManagerException("There is no instrument " + ToString(id.Index) + " in " +
                                         id.FileName);
    });
}

}  // namespace Varnox::gig
