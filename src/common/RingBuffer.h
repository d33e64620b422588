#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "common/Exception.h"
#include "common/ZeroedMemory.h"
#include "common/vxatomic.h"

namespace Varnox {

/// A wait-free queue from ONE producer thread to ONE consumer thread. It allocates only when it is
/// made, and holds one element less than its capacity.
///
/// Behind its last slot a ring may have a wrap area. A producer that writes in place runs on into
/// it, and the overrun is also copied to the ring's start, so that a consumer can read across the
/// end in one piece.
template <class T>
class RingBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "elements move as raw bytes");

public:
    /// Looks ahead without consuming: the producer gets the slots back only at `free`.
    /// Consumer thread.
    class _NonVolatileReader {
    public:
        int read_space() const { return ring->FilledFrom(position); }

        int read(T* destination, int count) {
            count = ring->CopyOut(position, destination, count);
            position = ring->Wrapped(position + count);
            return count;
        }

        int pop(T* destination) { return read(destination, 1); }

        /// The next element where it lies in the ring, or null.
        T* pop() {
            if (read_space() == 0) return nullptr;
            T* element = &ring->slots[position];
            position = ring->Wrapped(position + 1);
            return element;
        }

        /// Steps back one element, but never before what has been consumed.
        void operator--() {
            if (position != ring->ReadPosition()) position = ring->Wrapped(position - 1);
        }
        void operator--(int) { --*this; }

        /// Consumes all that this reader has passed.
        void free() { ring->read_pos.store(position, memory_order_release); }

    private:
        friend RingBuffer;
        explicit _NonVolatileReader(RingBuffer* ring)
            : ring(ring), position(ring->ReadPosition()) {}

        RingBuffer* ring;
        int position;
    };
    using NonVolatileReader = _NonVolatileReader;

    /// The capacity is `size` rounded up to a power of two. Throws `Exception` above 2^30.
    explicit RingBuffer(int64_t size, int64_t wrap = 0)
        : capacity(CapacityFor(size, wrap)),
          wrap_size(static_cast<int>(wrap)),
          memory(sizeof(T) * (capacity + wrap_size)),
          slots(static_cast<T*>(memory.data())) {
        std::uninitialized_default_construct_n(slots, capacity + wrap_size);
    }
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    /// Empties the ring. Only while neither side uses it.
    void init() {
        write_pos.store(0, memory_order_relaxed);
        read_pos.store(0, memory_order_relaxed);
    }

    // The producer's side.

    int write_space() const { return Wrapped(ConsumedUpTo() - WritePosition() - 1); }

    /// Returns how many elements fitted.
    int write(const T* source, int count) {
        count = std::clamp(count, 0, write_space());
        const int position = WritePosition();
        const int beforeEnd = std::min(count, capacity - position);
        std::copy_n(source, beforeEnd, &slots[position]);
        std::copy_n(source + beforeEnd, count - beforeEnd, &slots[0]);
        write_pos.store(Wrapped(position + count), memory_order_release);
        return count;
    }

    int push(const T* element) { return write(element, 1); }

    T* get_write_ptr() { return &slots[WritePosition()]; }

    /// The free slots in one piece from `get_write_ptr`, up to the ring's end.
    int write_space_to_end() const { return std::min(write_space(), capacity - WritePosition()); }

    /// The same with the wrap area, which is free once the consumer has left its twin at the start.
    int write_space_to_end_with_wrap() const {
        const int writer = WritePosition();
        const int reader = ConsumedUpTo();
        if (reader > writer) return reader - writer - 1;
        return reader <= wrap_size ? capacity - writer - 1 : capacity - writer + wrap_size;
    }

    /// A write that ended inside the wrap area would leave the rest of it stale, so such a write of
    /// `capped` elements is widened to all the `space` there is.
    int adjust_write_space_to_avoid_boundary(int space, int capped) const {
        const int overrun = WritePosition() - capacity + capped;
        return overrun >= 0 && overrun < wrap_size ? space : capped;
    }

    /// Publishes elements written in place.
    void increment_write_ptr_with_wrap(int count) {
        int position = WritePosition() + count;
        if (position >= capacity) {
            position -= capacity;
            std::copy_n(slots + capacity, position, slots);
        }
        write_pos.store(position, memory_order_release);
    }

    // The consumer's side.

    int read_space() const { return FilledFrom(ReadPosition()); }

    /// Returns how many elements there were.
    int read(T* destination, int count) {
        count = CopyOut(ReadPosition(), destination, count);
        increment_read_ptr(count);
        return count;
    }

    int pop(T* destination) { return read(destination, 1); }

    T* get_read_ptr() { return &slots[ReadPosition()]; }

    /// Consumes elements read in place; never more than `read_space`.
    void increment_read_ptr(int count) {
        read_pos.store(Wrapped(ReadPosition() + count), memory_order_release);
    }

    _NonVolatileReader get_non_volatile_reader() { return _NonVolatileReader(this); }

    const int capacity;
    const int wrap_size;

private:
    static int CapacityFor(int64_t size, int64_t wrap) {
        constexpr int64_t kMaxCapacity = int64_t{1} << 30;
        if (size > kMaxCapacity || wrap < 0 || wrap >= kMaxCapacity / 2)
            throw Exception("RingBuffer: size out of range");
        // The producer can pass the end only after the consumer has left the first `wrap` slots.
        int slotCount = 2;
        while (slotCount < size || slotCount <= 2 * wrap) slotCount *= 2;
        return slotCount;
    }

    int Wrapped(int position) const { return position & (capacity - 1); }

    // A side reads its own position relaxed and the other's with acquire, and publishes its own
    // with release once it is done with the slots.
    int WritePosition() const { return write_pos.load(memory_order_relaxed); }
    int ReadPosition() const { return read_pos.load(memory_order_relaxed); }
    int ConsumedUpTo() const { return read_pos.load(memory_order_acquire); }
    int FilledFrom(int position) const {
        return Wrapped(write_pos.load(memory_order_acquire) - position);
    }

    int CopyOut(int position, T* destination, int count) const {
        count = std::clamp(count, 0, FilledFrom(position));
        const int beforeEnd = std::min(count, capacity - position);
        std::copy_n(&slots[position], beforeEnd, destination);
        std::copy_n(&slots[0], count - beforeEnd, destination + beforeEnd);
        return count;
    }

    const ZeroedMemory memory;
    T* const slots;
    atomic<int> write_pos = 0;
    atomic<int> read_pos = 0;
};

}  // namespace Varnox
