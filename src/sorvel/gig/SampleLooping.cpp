#include <algorithm>
#include <cstring>

#include "sorvel/gig/DimensionRegion.h"
#include "sorvel/gig/Sample.h"

namespace gig {
namespace {

/// One call of ReadAndLoop: a row of runs, each of which goes one way and ends at the latest at an
/// end of the loop. The state turns round as soon as it arrives there, so that it never stands at
/// the sample's end with a pass still to come.
class LoopReader {
public:
    LoopReader(const Sample& sample, const DimensionRegion* cell, playback_state_t& state,
               buffer_t* decompressionBuffer)
        : sample(sample), state(state), decompressionBuffer(decompressionBuffer) {
        if (!cell || cell->SampleLoops.empty()) return;
        const DLS::sample_loop_t& loop = cell->SampleLoops.front();
        if (uint64_t{loop.LoopStart} + loop.LoopLength > sample.FrameCount) return;
        type = loop.LoopType;
        start = loop.LoopStart;
        end = loop.LoopStart + loop.LoopLength;
    }

    uint32_t Read(uint8_t* output, uint32_t frames) {
        uint32_t done = 0;
        TurnAtLoopEnds();
        while (done < frames) {
            const uint32_t run = ReadRun(output + Bytes(done), frames - done);
            if (run == 0) break;
            done += run;
            TurnAtLoopEnds();
        }
        return done;
    }

private:
    size_t Bytes(uint32_t frames) const { return size_t{frames} * sample.FrameSize; }

    bool IsLooping() const {
        const bool passesLeft = sample.LoopPlayCount == 0 || state.loop_cycles_left != 0;
        return start < end && state.position <= end && passesLeft;
    }

    void CountPass() {
        if (state.loop_cycles_left != 0) --state.loop_cycles_left;
    }

    void TurnAtLoopEnds() {
        if (!IsLooping()) {
            state.reverse = false;
            return;
        }
        if (state.reverse ? state.position > start : state.position < end) return;

        if (type == loop_type_bidirectional) {
            if (state.reverse) CountPass();
            state.reverse = !state.reverse;
        } else {
            CountPass();
            state.reverse = type == loop_type_backward && IsLooping();
        }
        state.position = state.reverse ? end : start;
    }

    uint32_t ReadRun(uint8_t* output, uint32_t frames) {
        if (state.reverse) {
            const uint32_t run = std::min(frames, state.position - start);
            // The frames that a short read lacks are the very ones that are due next.
            if (Fetch(state.position - run, output, run) < run) return 0;
            state.position -= run;
            return run;
        }
        if (IsLooping()) frames = std::min(frames, end - state.position);
        const uint32_t run = Fetch(state.position, output, frames);
        state.position += run;
        return run;
    }

    /// Delivers frames in the direction of play. A whole pass is read only once and copied from
    /// then on, or a loop of a few frames would cost thousands of system calls for each refill.
    uint32_t Fetch(uint32_t first, uint8_t* output, uint32_t frames) {
        const bool isWholePass = first == start && frames == end - start;
        uint32_t fetched = frames;
        bool reversed = false;
        if (isWholePass && lastPass) {
            std::memcpy(output, lastPass, Bytes(frames));
            reversed = lastPassReversed;
        } else {
            fetched = ReadAll(first, output, frames);
        }
        if (reversed != state.reverse) {
            DLS::SwapMemoryArea(output, Bytes(fetched), sample.FrameSize);
        }
        if (isWholePass && fetched == frames) {
            lastPass = output;
            lastPassReversed = state.reverse;
        }
        return fetched;
    }

    /// A small decompression buffer delivers a run in pieces.
    uint32_t ReadAll(uint32_t first, uint8_t* output, uint32_t frames) const {
        uint32_t done = 0;
        while (const uint32_t read = sample.ReadAt(first + done, output + Bytes(done),
                                                   frames - done, decompressionBuffer)) {
            done += read;
        }
        return done;
    }

    const Sample& sample;
    playback_state_t& state;
    buffer_t* const decompressionBuffer;

    uint32_t type = loop_type_forward;
    uint32_t start = 0;
    uint32_t end = 0;  ///< Behind the loop's last frame. Equal to `start` without a loop.

    const uint8_t* lastPass = nullptr;
    bool lastPassReversed = false;
};

}  // namespace

uint32_t Sample::ReadAndLoop(void* buffer, uint32_t frames, playback_state_t* state,
                             const DimensionRegion* dimRgn, buffer_t* decompressionBuffer) const {
    return LoopReader(*this, dimRgn, *state, decompressionBuffer)
        .Read(static_cast<uint8_t*>(buffer), frames);
}

}  // namespace gig
