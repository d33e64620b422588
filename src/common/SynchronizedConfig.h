#pragma once

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "common/vxatomic.h"

namespace Varnox {

/// Two copies of a configuration: real-time threads read one without ever waiting, while a control
/// thread edits the other and then switches them. A `T` is never copied, so the copies are alike
/// only if the writer makes each edit twice, as `Update` does.
///
/// Writers take turns under a lock of their own, and never write from inside a read.
//
// A reader stores `busy` and then loads `read_index`; the writer stores `read_index` and then loads
// `busy`. Either the writer sees the reader and waits, or the reader sees the new copy. That holds
// only in one total order, so every access to these atomics is sequentially consistent.
template <class T>
class SynchronizedConfig {
public:
    /// One for each reading thread. Made and destroyed on a control thread, within the lifetime of
    /// the configuration.
    class Reader {
    public:
        explicit Reader(SynchronizedConfig& config) : config(config) {
            const std::lock_guard guard(config.readersMutex);
            config.readers.push_back(this);
        }
        ~Reader() {
            const std::lock_guard guard(config.readersMutex);
            std::erase(config.readers, this);
        }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        /// Wait-free. The copy stays as it is until `Unlock`. Reads do not nest.
        const T& Lock() {
            busy = 1;
            return config.copies[config.read_index];
        }

        void Unlock() {
            busy = 0;
            pending = 0;
        }

    private:
        friend SynchronizedConfig;

        bool MayHoldOldCopy() const { return busy && pending; }

        SynchronizedConfig& config;
        atomic<int> busy = 0;
        atomic<int> pending = 0;  ///< Set by a switch, cleared by the end of a read.
    };

    /// A read for the length of a scope.
    class [[nodiscard]] ReadGuard {
    public:
        explicit ReadGuard(Reader& reader) : reader(reader), copy(reader.Lock()) {}
        ~ReadGuard() { reader.Unlock(); }
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

        const T& operator*() const { return copy; }
        const T* operator->() const { return &copy; }

    private:
        Reader& reader;
        const T& copy;
    };

    /// The copy that no reader can see.
    T& GetConfigForUpdate() { return copies[update_index]; }
    const T& GetConfigForUpdate() const { return copies[update_index]; }

    /// Publishes the edited copy, waits until every reader has left the other, and returns that.
    T& SwitchConfig() {
        const std::lock_guard guard(readersMutex);
        read_index = update_index;

        // The writer polls so that a reader never has to signal anyone.
        constexpr std::chrono::milliseconds kPollInterval(50);
        for (Reader* reader : readers) reader->pending = 1;
        for (const Reader* reader : readers)
            while (reader->MayHoldOldCopy()) std::this_thread::sleep_for(kPollInterval);

        update_index ^= 1;
        return copies[update_index];
    }

    /// Makes one edit to both copies. When it returns, no reader sees the state from before.
    template <class Edit>
    void Update(Edit edit) {
        edit(GetConfigForUpdate());
        edit(SwitchConfig());
    }

private:
    T copies[2]{};
    atomic<int> read_index = 0;
    int update_index = 1;

    std::mutex readersMutex;  ///< Readers come and go on other threads than the writer's.
    std::vector<Reader*> readers;
};

}  // namespace Varnox
