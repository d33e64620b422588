/*
 * Builds a layered instrument in memory and handles files on disk, where eviction goes through the
 * same throwing open as reading.
 */
#include "SampleFiles.h"

#include <algorithm>
#include <stdexcept>

namespace Varnox::bench {

test::GigBuilder LargeInstrument(int samples, const test::Wave& wave) {
    constexpr int kZones = 16;
    test::GigBuilder gig;
    test::InstrumentPlan& instrument = gig.AddInstrument();
    for (int key = 0; key * kZones < samples; ++key) {
        // The last key takes what is left: 40 samples give keys 0 and 1 sixteen each and key 2
        // eight, while its velocity dimension still has 16 zones.
        std::vector<test::SampleId> ids(std::min(kZones, samples - key * kZones));
        std::ranges::generate(ids, [&] { return gig.AddSample(wave); });
        instrument.AddRegion(key, key)
            .Dimension(::gig::dimension_velocity, kZones)
            .Samples(ids)
            .UnityNote(key);
    }
    return gig;
}

Descriptor OpenForReading(const std::string& path) {
    Descriptor file(open(path.c_str(), O_RDONLY));
    if (!file) throw std::runtime_error("Cannot open " + path);
    return file;
}

void EvictFromPageCache(const std::string& path) {
    const Descriptor file = OpenForReading(path);
    fdatasync(file.Number());  // Pages that are still to be written would stay.
    posix_fadvise(file.Number(), 0, 0, POSIX_FADV_DONTNEED);
}

}  // namespace Varnox::bench
