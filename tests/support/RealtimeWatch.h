#pragma once

#include <cstddef>

namespace Varnox::test {

/// Counts, while it lives, what its own thread does that an audio thread must not. It sees into
/// every library of the process and works under the sanitizers too.
///
///     const RealtimeWatch watch;
///     device.Render();
///     const Offences offences = watch.Seen();
///
/// It stands in front of the C library's functions, so it is a library of its own: link
/// `realtime_watch`. To find an offender, break on `Varnox::test::RealtimeWatch::Report`.
class RealtimeWatch {
public:
    struct Offences {
        std::size_t heapCalls = 0;  ///< Allocations and frees.
        std::size_t locks = 0;      ///< Of a mutex or a read-write lock, tries included.
    };

    RealtimeWatch();
    ~RealtimeWatch();
    RealtimeWatch(const RealtimeWatch&) = delete;
    RealtimeWatch& operator=(const RealtimeWatch&) = delete;

    Offences Seen() const { return seen; }

    /// For the hooks.
    static void Count(std::size_t Offences::*kind);

private:
    void Report(std::size_t Offences::*kind) const;

    mutable Offences seen;
    const RealtimeWatch* const outer;
};

using Offences = RealtimeWatch::Offences;

}  // namespace Varnox::test
