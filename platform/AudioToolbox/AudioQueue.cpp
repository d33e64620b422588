/*
 * Plays audio queues without hardware. A started queue is a source on its run loop, whose `Serve`
 * decides when the first enqueued buffer has ended, makes it idle again and hands it to the
 * callback. The end comes from the real clock or, while the clock is held, from frames that
 * `AdvanceClock` grants. All queues share one `Player`, whose mutex guards them and whose
 * condition variable tells a waiting `AdvanceClock` to look again.
 */
#include <AudioToolbox/AudioToolbox.h>
#include <CoreFoundation/RunLoop.h>
#include <CoreFoundation/String.h>
#include <Simulator/Control.h>
#include <Simulator/Internals.h>

#include <algorithm>
#include <list>
#include <utility>

using namespace simulator;

namespace {

using Clock = CFRunLoop::Clock;

/// Making up for a longer stall all at once would ask for audio far faster than any hardware does.
constexpr std::chrono::milliseconds kMostToMakeUp{50};

struct Player {
    /// Guards the queues too. A run loop's own mutex is taken after it.
    std::mutex mutex;
    std::condition_variable progress;
    std::vector<std::shared_ptr<AudioQueue>> queues;
    // Only ever counts up, so the serial of a disposed queue is not given out again.
    int queuesMade = 0;
    bool clockHeld = false;
    /// Filled only while the clock is held.
    std::vector<int16_t> played;
};

struct Buffer {
    // Rounds up to whole samples: 5 bytes get 3 samples, though the header still states 5.
    // `samples` must be declared before `header`, which takes its address.
    explicit Buffer(uint32_t size)
        : samples((size + 1) / sizeof(int16_t)), header{size, samples.data(), 0} {}

    std::vector<int16_t> samples;
    AudioQueueBuffer header;
};

}  // namespace

/// All but Serve() need the player's mutex.
struct AudioQueue : CFRunLoop::Source, std::enable_shared_from_this<AudioQueue>, Counted {
    AudioQueue(AudioQueueOutputCallback callback, void* userData, CFRunLoopRef runLoop)
        : callback(callback), userData(userData), runLoop(runLoop) {
        // Balanced in the destructor, so the run loop outlives the queue that refers to it.
        CFRetain(runLoop);
    }
    ~AudioQueue() override { CFRelease(runLoop); }

    AudioQueueBufferRef Allocate(uint32_t bytes) {
        info.bufferBytes.push_back(bytes);
        return &idle.emplace_back(bytes).header;
    }

    OSStatus Enqueue(AudioQueueBufferRef header) {
        // Compares addresses among this queue's idle buffers only. As the test for `end` comes
        // first below, a header that is not found there is never read.
        const auto buffer = std::ranges::find(idle, header, [](Buffer& b) { return &b.header; });
        if (buffer == idle.end() || header->mAudioDataByteSize == 0 ||
            header->mAudioDataByteSize > header->mAudioDataBytesCapacity) {
            return kAudioQueueErr_InvalidBuffer;
        }
        enqueued.splice(enqueued.end(), idle, buffer);
        return noErr;
    }

    // `started` says whether the source is on the run loop, `playing` whether time passes for it.
    // Resuming after a pause therefore does not add the source twice, but times the first buffer
    // from its beginning again. Starting a queue that plays changes nothing.
    void Start() {
        if (!std::exchange(started, true)) runLoop->Add(shared_from_this());
        if (!std::exchange(info.playing, true)) firstBegan = Clock::now();
    }

    void Pause() {
        info.playing = false;
        // What is left of a grant must not play buffers after a later start.
        grantedFrames = 0;
    }

    void Stop() {
        Pause();
        // Dropped buffers become idle without a callback, so they can be enqueued again.
        idle.splice(idle.end(), enqueued);
        if (std::exchange(started, false)) runLoop->Remove(shared_from_this());
    }

    // Grants add up while there is work: with a first buffer of 1024 frames, a grant of 512 plays
    // nothing and a second one plays it. A paused or empty queue gets none, so it saves up no
    // frames.
    void Grant(uint32_t frames) {
        if (HasWork()) grantedFrames += frames;
        runLoop->Wake();
    }

    // A running callback counts as unfinished, since it may enqueue another buffer that the rest
    // of the grant covers.
    bool HasPlayedItsGrant() const { return !inCallback && !(HasWork() && FirstIsGranted()); }

    // Returns when to be asked again: the end of the first buffer if that is still to come, or
    // `now` after a callback, as the next buffer may be due already.
    Clock::time_point Serve() override {
        Player& player = The<Player>();
        std::unique_lock lock(player.mutex);
        const Clock::time_point now = Clock::now();
        const Clock::time_point end = EndOfFirst(player.clockHeld, now);
        if (end > now) return end;

        // The next buffer begins where this one ended, not when the loop got round to it, so small
        // delays do not add up. If the end was at 100 ms and it is now 103, the next begins at
        // 100; if it is now 300, at 250.
        firstBegan = std::max(end, now - kMostToMakeUp);
        Buffer& buffer = enqueued.front();
        if (player.clockHeld) {
            grantedFrames -= FramesOfFirst();
            std::copy_n(buffer.samples.begin(), buffer.header.mAudioDataByteSize / sizeof(int16_t),
                        std::back_inserter(player.played));
        }
        // Done before the callback, which may then refill and enqueue the same buffer, as
        // `Enqueue` accepts idle ones only. `buffer` stays valid through the splice.
        idle.splice(idle.end(), enqueued, enqueued.begin());

        inCallback = true;
        // The callback may call the queue functions, which take this same mutex, so holding it
        // here would deadlock.
        lock.unlock();
        callback(userData, this, &buffer.header);
        lock.lock();
        inCallback = false;
        player.progress.notify_all();
        return now;
    }

    QueueInfo info;
    const AudioQueueOutputCallback callback;
    void* const userData;
    const CFRunLoopRef runLoop;

private:
    bool HasWork() const { return info.playing && !enqueued.empty(); }
    bool FirstIsGranted() const { return grantedFrames >= FramesOfFirst(); }

    // Needs a buffer in `enqueued`, so callers check `HasWork` first. 4096 bytes at 4 a frame are
    // 1024 frames.
    uint32_t FramesOfFirst() const {
        return enqueued.front().header.mAudioDataByteSize / info.format.mBytesPerFrame;
    }

    Clock::time_point EndOfFirst(bool clockHeld, Clock::time_point now) const {
        constexpr auto kNever = Clock::time_point::max();
        if (!HasWork()) return kNever;
        // While the clock is held, real time does not count: the buffer ends at once if its frames
        // are granted, otherwise not until something wakes the loop.
        if (clockHeld) return FirstIsGranted() ? now : kNever;
        const std::chrono::duration<double> length(FramesOfFirst() / info.format.mSampleRate);
        return firstBegan + std::chrono::duration_cast<Clock::duration>(length);
    }

    /// A buffer is spliced from one list to the other, which neither moves it nor allocates.
    std::list<Buffer> idle, enqueued;
    Clock::time_point firstBegan;
    uint64_t grantedFrames = 0;
    bool started = false;  ///< Playing or paused.
    bool inCallback = false;
};

namespace {

/// Runs `action` under the lock, unless the call is to fail. Whoever waits on the queue then looks
/// at it again. An action that cannot fail returns nothing.
template <class Action>
OSStatus Call(const char* name, AudioQueueRef queue, Action action) {
    if (const OSStatus status = PlannedFailure(name)) return status;
    Player& player = The<Player>();
    const std::lock_guard lock(player.mutex);
    // Before the action, because disposing may destroy the queue. Waking early loses nothing:
    // `Serve` needs the mutex held here, so it sees the queue as the action left it.
    queue->runLoop->Wake();
    player.progress.notify_all();
    if constexpr (std::is_void_v<decltype(action())>) {
        action();
        return noErr;
    } else {
        return action();
    }
}

}  // namespace

OSStatus AudioQueueNewOutput(const AudioStreamBasicDescription* format,
                             AudioQueueOutputCallback callback, void* userData,
                             CFRunLoopRef runLoop, CFStringRef, uint32_t, AudioQueueRef* queue) {
    if (const OSStatus status = PlannedFailure(__func__)) return status;
    // Written as a negation so that a rate of NaN is refused too. The rate and the bytes in a
    // frame are both divisors later.
    if (format->mFormatID != kAudioFormatLinearPCM || !(format->mSampleRate >= 1) ||
        format->mBytesPerFrame == 0) {
        return kAudioQueueErr_InvalidFormat;
    }
    Player& player = The<Player>();
    const std::lock_guard lock(player.mutex);
    player.queues.push_back(std::make_shared<AudioQueue>(callback, userData, runLoop));
    *queue = player.queues.back().get();
    (*queue)->info.serial = ++player.queuesMade;
    (*queue)->info.format = *format;
    return noErr;
}

OSStatus AudioQueueDispose(AudioQueueRef queue, bool) {
    return Call(__func__, queue, [&] {
        queue->Stop();
        // The temporary shared pointer keeps the queue alive until the erasing is done.
        std::erase(The<Player>().queues, queue->shared_from_this());
    });
}

OSStatus AudioQueueSetProperty(AudioQueueRef queue, AudioQueuePropertyID property, const void* data,
                               uint32_t size) {
    if (property != kAudioQueueProperty_CurrentDevice || size != sizeof(CFStringRef))
        return kAudioQueueErr_InvalidProperty;
    const CFStringRef uid = *static_cast<const CFStringRef*>(data);
    if (!uid || !HasAudioDevice(uid->utf8)) return kAudioQueueErr_InvalidDevice;
    return Call(__func__, queue, [&] { queue->info.deviceUid = uid->utf8; });
}

OSStatus AudioQueueAddPropertyListener(AudioQueueRef, AudioQueuePropertyID property,
                                       AudioQueuePropertyListenerProc, void*) {
    return PlannedFailure(__func__, property);
}

OSStatus AudioQueueSetParameter(AudioQueueRef queue, AudioQueueParameterID, float value) {
    return Call(__func__, queue, [&] { queue->info.volume = value; });
}

OSStatus AudioQueueAllocateBuffer(AudioQueueRef queue, uint32_t bytes,
                                  AudioQueueBufferRef* buffer) {
    return Call(__func__, queue, [&] { *buffer = queue->Allocate(bytes); });
}

OSStatus AudioQueueEnqueueBuffer(AudioQueueRef queue, AudioQueueBufferRef buffer, uint32_t,
                                 const void*) {
    return Call(__func__, queue, [&] { return queue->Enqueue(buffer); });
}

// Linear PCM needs no decoder, so there is nothing to prime and nothing to flush.
OSStatus AudioQueuePrime(AudioQueueRef, uint32_t, uint32_t*) {
    return PlannedFailure(__func__);
}

OSStatus AudioQueueFlush(AudioQueueRef) {
    return PlannedFailure(__func__);
}

OSStatus AudioQueueStart(AudioQueueRef queue, const AudioTimeStamp*) {
    return Call(__func__, queue, [&] { queue->Start(); });
}

OSStatus AudioQueuePause(AudioQueueRef queue) {
    return Call(__func__, queue, [&] { queue->Pause(); });
}

OSStatus AudioQueueStop(AudioQueueRef queue, bool) {
    return Call(__func__, queue, [&] { queue->Stop(); });
}

namespace simulator {

// Copies made under the lock, so they do not follow later changes.
std::vector<QueueInfo> Queues() {
    Player& player = The<Player>();
    const std::lock_guard lock(player.mutex);
    std::vector<QueueInfo> infos;
    for (const auto& queue : player.queues) infos.push_back(queue->info);
    return infos;
}

void HoldClock() {
    Player& player = The<Player>();
    const std::lock_guard lock(player.mutex);
    player.clockHeld = true;
}

void ReleaseClock() {
    Player& player = The<Player>();
    const std::lock_guard lock(player.mutex);
    player.clockHeld = false;
    player.played.clear();
    // Queues that waited for a grant go on by the clock from now.
    for (const auto& queue : player.queues) queue->runLoop->Wake();
}

std::vector<int16_t> AdvanceClock(uint32_t frames) {
    Player& player = The<Player>();
    std::unique_lock lock(player.mutex);
    // All grants are made under one hold of the mutex, before any queue can play its share. The
    // wait then releases it, so that the run loops can serve.
    for (const auto& queue : player.queues) queue->Grant(frames);
    player.progress.wait(
        lock, [&] { return std::ranges::all_of(player.queues, &AudioQueue::HasPlayedItsGrant); });
    // Hands over the samples and leaves `played` empty, so each call returns only what has played
    // since the last. Buffers of several queues follow one another in the order they were served,
    // unmixed.
    return std::exchange(player.played, {});
}

}  // namespace simulator
