#pragma once

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "common/RingBuffer.h"
#include "common/Thread.h"
#include "common/global.h"
#include "engines/gig/Stream.h"

namespace Varnox::gig {

class InstrumentResourceManager;

/// Serves one engine: launches, refills and deletes its streams, and hands the dimension regions of
/// ended orphan voices back, so that the audio thread never touches a file or frees memory.
class DiskThread : public Thread {
public:
    /// After a pass that found little to read, the thread sleeps until an order comes or this
    /// time is up.
    static constexpr std::chrono::microseconds kIdleSleep{30000};

    /// The thread is not started here.
    DiskThread(int maxStreams, unsigned wrapWords, InstrumentResourceManager* instruments,
               int maxVoices, std::chrono::microseconds idleSleep = kIdleSleep);
    ~DiskThread() override;

    // Audio thread, or a control thread that has disabled the engine. An order that finds no room
    // returns -1 instead of waiting. A stream's order, or its deletion's, wakes the thread from its
    // idle sleep.

    /// `pace` and `framesBefore` are the voice's, as for Stream::SetPace() and Stream::Launch():
    /// the thread serves first the streams that will run out first.
    int OrderNewStream(Stream::reference_t* reference, ::gig::DimensionRegion* dimensionRegion,
                       uint32_t firstFrame, bool loop, float pace, uint32_t framesBefore);
    /// Null until the stream is launched; gives it out only once.
    Stream* AskForCreatedStream(unsigned orderId);
    /// At most once for each order.
    int OrderDeletionOfStream(const Stream::reference_t* reference, bool replyRequested = false);
    /// The handle of one deletion that asked for a reply and is done, or 0.
    uint32_t AskForDeletedStream();
    /// Follows the deletion order of the same voice.
    int OrderDeletionOfDimreg(::gig::DimensionRegion* dimensionRegion);

    // Any thread but the audio thread.

    /// Carries out, on the calling thread, all that has been ordered so far. Afterwards no stream
    /// and no order names the sample of a voice that had ended before the call.
    void ServeOrders();
    /// Serves the orders and refills the streams that will run out first. True if there may be
    /// more to read.
    bool RunPass();
    /// While the lock lives, nobody serves the orders or reads: the streams are left as they are.
    std::unique_lock<std::mutex> HoldPasses() { return InterruptPasses(); }

    unsigned GetActiveStreamCount() const { return ActiveStreamCount.load(); }
    unsigned GetActiveStreamCountMax() const { return ActiveStreamCountMax.load(); }
    String GetBufferFillBytes() const;
    String GetBufferFillPercentage() const;

    // A control thread that has disabled the engine and ended its voices.

    void Reset();
    /// Makes room for the hand-backs of that many voices.
    void ReserveForVoices(int maxVoices);

    int SignalStopThread() override;

protected:
    int Main() override;

private:
    struct create_command_t {
        unsigned OrderId;
        uint32_t Handle;
        ::gig::DimensionRegion* DimensionRegion;
        uint32_t NextFrame;
        bool Looping;
        float Pace;
        uint32_t FramesBefore;
    };

    struct delete_command_t {
        unsigned OrderId;  ///< 0 if the voice has picked the stream up, which freed the slot.
        uint32_t Handle;
        bool ReplyRequested;
    };

    /// Where an order's stream waits for its voice. The audio thread reserves a slot and frees it
    /// by picking the stream up; the disk thread fills it, and frees it for a deletion.
    struct Slot {
        std::atomic<bool> reserved{false};
        std::atomic<Stream*> stream{nullptr};
    };

    /// An order that the thread has taken, until a stream comes free for it.
    struct WaitingOrder {
        create_command_t order;
        std::chrono::steady_clock::time_point voiceArrives;
    };

    struct RefillCandidate {
        std::chrono::duration<double> timeLeft;
        float pace;
        Stream* stream;
    };

    struct WorkBuffer {
        WorkBuffer();
        ~WorkBuffer();
        ::gig::buffer_t buffer;
    };

    static uint32_t CreateHandle();
    unsigned CreateOrderID();
    void FreeSlot(unsigned orderId);

    void WakeUp();
    void SleepUnlessWoken();
    std::unique_lock<std::mutex> InterruptPasses();
    bool Pass();
    void CarryOutOrders();
    void DeleteStream(const delete_command_t& order);
    void CreateStreams();
    bool RefillStreams();
    void CountActiveStreams();
    String FillReport(String (*describe)(int words)) const;

    InstrumentResourceManager* const Instruments;

    RingBuffer<create_command_t> OrderQueue;
    RingBuffer<delete_command_t> DeletionQueue;
    RingBuffer<uint32_t> DeletionReplyQueue;
    std::unique_ptr<RingBuffer<::gig::DimensionRegion*>> DeleteDimregQueue;
    std::vector<Slot> CreatedStreams;  ///< By order id; 0 is none.
    unsigned lastOrderId = 0;

    /// Whoever holds it plays the disk thread's part: it consumes the orders, writes to the
    /// streams and owns what follows.
    std::mutex passMutex;
    std::atomic<int> interruptions{0};

    /// Posting never blocks or allocates, so the audio thread may do it. The flag spares it a post
    /// while one is still unanswered: the thread clears it before each pass reads the orders.
    sem_t wakeUp{};
    std::atomic<bool> wakeUpPosted{false};
    const std::chrono::microseconds idleSleep;
    WorkBuffer DecompressionBuffer;
    std::vector<std::unique_ptr<Stream>> Streams;
    std::vector<WaitingOrder> waitingOrders;  ///< Oldest first.
    std::vector<RefillCandidate> refillCandidates;

    std::atomic<unsigned> ActiveStreamCount{0};
    std::atomic<unsigned> ActiveStreamCountMax{0};
};

}  // namespace Varnox::gig
