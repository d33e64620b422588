#pragma once

#include <cstdint>
#include <thread>

#include "Descriptor.h"

namespace host {

/// Main thread. While it lives, standard output passes through it, so that it sees what the sampler
/// says there: it counts the notes that the sampler names as short of disk data, whether they found
/// no stream, not in time, or ran dry. Throws `Failure`.
class ConsoleWatch {
public:
    ConsoleWatch() : ConsoleWatch(MakePipe()) {}
    /// Gives standard output back.
    ~ConsoleWatch() { Finish(); }
    ConsoleWatch(const ConsoleWatch&) = delete;
    ConsoleWatch& operator=(const ConsoleWatch&) = delete;

    /// Of all that was written before the call; standard output is given back.
    uint64_t NotesShortOfDiskData() {
        Finish();
        return shortNotes;
    }

private:
    struct Ends {
        int read, write;
    };
    static Ends MakePipe();
    explicit ConsoleWatch(Ends pipe);

    void PassOn();
    void Finish();

    Descriptor original;
    Descriptor intake;
    Descriptor feed;  ///< Also standard output meanwhile.
    std::thread passer;
    uint64_t shortNotes = 0;
};

}  // namespace host
