#include "engines/gig/DiskThread.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <system_error>
#include <thread>

#include "common/Console.h"
#include "common/global_private.h"
#include "engines/gig/InstrumentResourceManager.h"

namespace Varnox::gig {
namespace {

constexpr unsigned kStreamBufferWords = 262144;

// These two bound the length of a pass, and so the time that an order waits.
constexpr std::size_t kStreamsPerRefill = 4;
constexpr unsigned kMaxRefillWords = 65536;

/// A read adds at most what the stream holds already, and at least this. So a crowd of new streams
/// all get their first frames soon, and the first of their voices to need more is the emptiest.
constexpr unsigned kMinRefillWords = 16384;

/// A pass without a longer read than this has caught up, and the thread sleeps.
constexpr int kIdleRefillFrames = 1024;

/// Each stream and each slot has at most one order of a kind under way, so the queues never fill.
constexpr int64_t kQueueEntriesPerStream = 4;

/// A voice is handed back at most once for each load, and a load empties the queue. The surplus
/// is for the one under way and for the ring's free slot.
constexpr int64_t kQueueEntriesPerVoice = 4;

template <class Order>
int Enqueue(RingBuffer<Order>& queue, const Order& order, const char* queueName) {
    if (queue.push(&order)) return 0;
    Print("DiskThread: %s queue full!\n", queueName);
    return -1;
}

/// When a voice that has just ordered its stream begins to read it.
std::chrono::steady_clock::time_point VoiceArrives(uint32_t framesBefore, float pace,
                                                   std::chrono::steady_clock::time_point now) {
    const std::chrono::duration<double> cache{framesBefore / std::max(Stream::kSlowestPace, pace)};
    return now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(cache);
}

template <class Order, class Handler>
void Consume(RingBuffer<Order>& queue, int count, Handler handle) {
    for (Order order; count > 0 && queue.pop(&order); --count) handle(order);
}

}  // namespace

DiskThread::WorkBuffer::WorkBuffer()
    : buffer(::gig::Sample::CreateDecompressionBuffer(kMaxRefillWords)) {}

DiskThread::WorkBuffer::~WorkBuffer() {
    ::gig::Sample::DestroyDecompressionBuffer(buffer);
}

DiskThread::DiskThread(int maxStreams, unsigned wrapWords, InstrumentResourceManager* instruments,
                       int maxVoices, std::chrono::microseconds idleSleep)
    : Thread(true, false, 1, -2),
      Instruments(instruments),
      OrderQueue(maxStreams * kQueueEntriesPerStream),
      DeletionQueue(maxStreams * kQueueEntriesPerStream),
      DeletionReplyQueue(maxStreams * kQueueEntriesPerStream),
      idleSleep(idleSleep) {
    if (sem_init(&wakeUp, 0, 0) != 0) throw std::system_error(errno, std::generic_category());
    ReserveForVoices(maxVoices);
    for (int i = 0; i < maxStreams; ++i) {
        Streams.push_back(
            std::make_unique<Stream>(&DecompressionBuffer.buffer, kStreamBufferWords, wrapWords));
    }
    CreatedStreams = std::vector<Slot>(Streams.size() + 1);
    waitingOrders.reserve(Streams.size());
    refillCandidates.reserve(Streams.size());
}

DiskThread::~DiskThread() {
    StopThread();
    sem_destroy(&wakeUp);
}

int DiskThread::OrderNewStream(Stream::reference_t* reference,
                               ::gig::DimensionRegion* dimensionRegion, uint32_t firstFrame,
                               bool loop, float pace, uint32_t framesBefore) {
    const unsigned orderId = CreateOrderID();
    if (orderId == 0) {
        Print("DiskThread: there was no free slot\n");
        return -1;
    }
    const uint32_t handle = CreateHandle();
    const create_command_t order{orderId, handle, dimensionRegion, firstFrame,
                                 loop,    pace,   framesBefore};
    if (Enqueue(OrderQueue, order, "Order") < 0) {
        FreeSlot(orderId);
        return -1;
    }
    *reference = {orderId, handle, nullptr};
    WakeUp();
    return 0;
}

Stream* DiskThread::AskForCreatedStream(unsigned orderId) {
    Stream* const stream = CreatedStreams[orderId].stream.load(std::memory_order_acquire);
    if (stream) FreeSlot(orderId);
    return stream;
}

int DiskThread::OrderDeletionOfStream(const Stream::reference_t* reference, bool replyRequested) {
    const unsigned heldSlot = reference->Stream ? 0 : reference->OrderId;
    if (Enqueue(DeletionQueue, {heldSlot, reference->Handle, replyRequested}, "Deletion") < 0)
        return -1;
    WakeUp();  // A new stream may be waiting for this one.
    return 0;
}

uint32_t DiskThread::AskForDeletedStream() {
    uint32_t handle = 0;
    DeletionReplyQueue.pop(&handle);
    return handle;
}

int DiskThread::OrderDeletionOfDimreg(::gig::DimensionRegion* dimensionRegion) {
    return Enqueue(*DeleteDimregQueue, dimensionRegion, "DeleteDimreg");
}

void DiskThread::ServeOrders() {
    const auto lock = InterruptPasses();
    CarryOutOrders();
    CountActiveStreams();
}

bool DiskThread::RunPass() {
    const auto lock = InterruptPasses();
    return Pass();
}

String DiskThread::GetBufferFillBytes() const {
    // Two bytes a word also for 24 bits: front-ends know the figure this way.
    return FillReport([](int words) { return ToString(words * 2); });
}

String DiskThread::GetBufferFillPercentage() const {
    return FillReport([](int words) {
        return ToString(static_cast<unsigned>(words * 100.0f / kStreamBufferWords)) + "%";
    });
}

void DiskThread::Reset() {
    const auto lock = InterruptPasses();
    CarryOutOrders();
    waitingOrders.clear();
    for (const auto& stream : Streams) stream->Kill();
    for (unsigned orderId = 1; orderId < CreatedStreams.size(); ++orderId) FreeSlot(orderId);
    DeletionReplyQueue.init();
    ActiveStreamCount = 0;
    ActiveStreamCountMax = 0;
}

void DiskThread::ReserveForVoices(int maxVoices) {
    const int64_t entries = maxVoices * kQueueEntriesPerVoice;
    if (DeleteDimregQueue && DeleteDimregQueue->capacity >= entries) return;
    auto queue = std::make_unique<RingBuffer<::gig::DimensionRegion*>>(entries);
    const auto lock = InterruptPasses();
    DeleteDimregQueue = std::move(queue);
}

int DiskThread::SignalStopThread() {
    Thread::SignalStopThread();
    sem_post(&wakeUp);
    return 0;
}

int DiskThread::Main() {
    while (!StopRequested()) {
        // A mutex is not fair, and with a backlog this loop would take it back at once.
        while (interruptions > 0) std::this_thread::yield();
        std::unique_lock lock(passMutex);
        // An order after this reads the flag as false, and so posts.
        wakeUpPosted.exchange(false, std::memory_order_acq_rel);
        const bool busy = Pass();
        lock.unlock();
        if (!busy) SleepUnlessWoken();
    }
    return 0;
}

// After the push. A flag that is still set has a pass ahead that clears it and then reads the
// queues, so this order is read without another post.
void DiskThread::WakeUp() {
    if (!wakeUpPosted.exchange(true, std::memory_order_acq_rel)) sem_post(&wakeUp);
}

void DiskThread::SleepUnlessWoken() {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const auto nanoseconds = std::chrono::nanoseconds(idleSleep).count() + deadline.tv_nsec;
    constexpr long kPerSecond = 1'000'000'000;
    deadline.tv_sec += static_cast<time_t>(nanoseconds / kPerSecond);
    deadline.tv_nsec = static_cast<long>(nanoseconds % kPerSecond);
    while (sem_clockwait(&wakeUp, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) {
    }
    // The posts that came meanwhile are answered by the next pass.
    while (sem_trywait(&wakeUp) == 0) {
    }
}

uint32_t DiskThread::CreateHandle() {
    static constinit std::atomic<uint32_t> counter{0};
    const uint32_t handle = ++counter;
    return handle != 0 ? handle : ++counter;
}

unsigned DiskThread::CreateOrderID() {
    for (std::size_t tries = 0; tries < Streams.size(); ++tries) {
        lastOrderId = lastOrderId % Streams.size() + 1;
        if (!CreatedStreams[lastOrderId].reserved.exchange(true, std::memory_order_acquire))
            return lastOrderId;
    }
    return 0;
}

void DiskThread::FreeSlot(unsigned orderId) {
    CreatedStreams[orderId].stream.store(nullptr, std::memory_order_relaxed);
    CreatedStreams[orderId].reserved.store(false, std::memory_order_release);
}

std::unique_lock<std::mutex> DiskThread::InterruptPasses() {
    ++interruptions;
    std::unique_lock lock(passMutex);
    --interruptions;
    return lock;
}

bool DiskThread::Pass() {
    CarryOutOrders();
    const bool busy = RefillStreams();
    CountActiveStreams();
    return busy;
}

// A voice orders its stream, then the deletion, then the hand-back. The queues are measured in the
// opposite order, so that each order taken here finds the ones before it taken too.
void DiskThread::CarryOutOrders() {
    const int handBacks = DeleteDimregQueue->read_space();
    const int deletions = DeletionQueue.read_space();
    const int creations = OrderQueue.read_space();

    const auto now = std::chrono::steady_clock::now();
    Consume(OrderQueue, creations, [&](const create_command_t& order) {
        waitingOrders.push_back({order, VoiceArrives(order.FramesBefore, order.Pace, now)});
    });
    Consume(DeletionQueue, deletions, [this](const auto& order) { DeleteStream(order); });
    CreateStreams();
    Consume(*DeleteDimregQueue, handBacks,
            [this](auto* dimensionRegion) { Instruments->HandBackDimReg(dimensionRegion); });
}

void DiskThread::DeleteStream(const delete_command_t& order) {
    const auto launched = std::ranges::find(Streams, order.Handle, &Stream::GetHandle);
    if (launched != Streams.end()) (*launched)->Kill();
    std::erase_if(waitingOrders,
                  [&](const WaitingOrder& other) { return other.order.Handle == order.Handle; });

    if (order.OrderId != 0) FreeSlot(order.OrderId);
    if (order.ReplyRequested) DeletionReplyQueue.push(&order.Handle);
}

// Always from the same end of the pool, so that the rings at the other end stay untouched and cost
// no memory.
void DiskThread::CreateStreams() {
    auto waiting = waitingOrders.begin();
    for (auto it = Streams.rbegin(); it != Streams.rend() && waiting != waitingOrders.end(); ++it) {
        Stream& stream = **it;
        if (stream.GetState() != Stream::stream_state_unused) continue;
        const create_command_t& order = waiting->order;
        stream.Launch(order.Handle, order.DimensionRegion, order.NextFrame, order.Looping,
                      order.Pace, waiting->voiceArrives);
        CreatedStreams[order.OrderId].stream.store(&stream, std::memory_order_release);
        ++waiting;
    }
    waitingOrders.erase(waitingOrders.begin(), waiting);
}

// A stream's fill says little of its need: a voice four octaves up reads 16 times as fast as one
// at its root, and 128 times as fast as one three octaves down, and a new voice plays its cache
// first. So the streams that will run out first come first: by the time until their voices reach
// them and what they hold against their voices' pace. Of those that run out at once, such as new
// ones that hold nothing and whose voices stream from the start, the fastest come first.
bool DiskThread::RefillStreams() {
    // The audio thread changes the fill meanwhile, so it is a snapshot that gets sorted. Space
    // decides whether to go on, not the length of the reads: one that the end of the sample or of
    // the ring cuts short must not send the thread to sleep while other streams are still empty.
    refillCandidates.clear();
    bool busy = false;
    const auto now = std::chrono::steady_clock::now();
    for (const auto& stream : Streams) {
        if (stream->GetWriteSpace() == 0) continue;
        busy |= stream->GetFreeFrames() > kIdleRefillFrames;
        refillCandidates.push_back({stream->TimeLeft(now), stream->GetPace(), stream.get()});
    }
    const std::size_t count = std::min(refillCandidates.size(), kStreamsPerRefill);
    std::ranges::partial_sort(refillCandidates, refillCandidates.begin() + count,
                              [](const RefillCandidate& a, const RefillCandidate& b) {
                                  if (a.timeLeft != b.timeLeft) return a.timeLeft < b.timeLeft;
                                  return a.pace > b.pace;
                              });
    refillCandidates.resize(count);

    for (const RefillCandidate& candidate : refillCandidates) {
        const auto held = static_cast<unsigned>(candidate.stream->GetReadSpace());
        candidate.stream->ReadAhead(std::clamp(held, kMinRefillWords, kMaxRefillWords));
    }
    return busy;
}

void DiskThread::CountActiveStreams() {
    const auto count = static_cast<unsigned>(std::ranges::count_if(Streams, [](const auto& stream) {
        return stream->GetState() != Stream::stream_state_unused;
    }));
    ActiveStreamCountMax = std::max(ActiveStreamCountMax.load(), count);
    ActiveStreamCount = count;
}

String DiskThread::FillReport(String (*describe)(int words)) const {
    String report;
    for (const auto& stream : Streams) {
        const uint32_t handle = stream->GetHandle();
        if (handle == 0) continue;
        if (!report.empty()) report += ',';
        report += "[" + ToString(handle) + "]" + describe(stream->GetReadSpace());
    }
    return report;
}

}  // namespace Varnox::gig
