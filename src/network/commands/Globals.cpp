/*
 * Serves the commands that concern the sampler as a whole: reset, server information, totals, the
 * global volume and the limits on voices and disk streams. The setters check the value, store it
 * in a global and then notify subscribers. The two limits go through `ChangeLimit`, which also
 * carries them to the engines that already exist.
 */
#include "Sampler.h"
#include "engines/EngineFactory.h"
#include "network/Notifier.h"
#include "network/VXCPHandler.h"
#include "network/commands/Values.h"

namespace Varnox {

namespace {

// Every engine preallocates this many, and a stream takes more than 1 MiB.
constexpr int kHighestVoiceLimit = 4096;
constexpr int kHighestStreamLimit = 2048;

/// All or nothing: a limit that stayed after a failure would make every later engine fail too.
void ChangeLimit(std::atomic<int>& global, int limit, void (Engine::*setLimit)(int)) {
    // Stores the new limit and fetches the old one in a single step; the old one is kept for the
    // way back.
    const int oldLimit = global.exchange(limit);
    std::vector<Engine*> touched;
    try {
        for (Engine* engine : EngineFactory::EngineInstances()) {
            // Noted before the call, so that an engine whose change throws half-way is set back
            // too. If the second of three engines fails, the first two get the old limit again and
            // the third was not touched.
            touched.push_back(engine);
            (engine->*setLimit)(limit);
        }
    } catch (...) {
        global = oldLimit;
        for (Engine* engine : touched) (engine->*setLimit)(oldLimit);
        // Passed on so that the setter stops here and does not announce the limit.
        throw;
    }
}

}  // namespace

void VXCPHandler::ResetSampler() {
    sampler.Reset();
}

VXCPResultSet VXCPHandler::GetServerInfo() {
    Answer answer;
    answer.Add("DESCRIPTION", "Varnox - modular, streaming capable sampler");
    answer.Add("VERSION", "0.5.1.9cvs");
    answer.Add("PROTOCOL_VERSION", "1.4");
    answer.Add("INSTRUMENTS_DB_SUPPORT", "no");
    return answer;
}

VXCPResultSet VXCPHandler::GetTotalStreamCount() {
    return NumberAnswer(sampler.GetDiskStreamCount());
}

VXCPResultSet VXCPHandler::GetTotalVoiceCount() {
    return NumberAnswer(sampler.GetVoiceCount());
}

// The most that could sound at once, not a measured peak: two engines with a limit of 64 give 128.
VXCPResultSet VXCPHandler::GetTotalVoiceCountMax() {
    return NumberAnswer(EngineFactory::EngineInstances().size() * GLOBAL_MAX_VOICES);
}

VXCPResultSet VXCPHandler::GetGlobalVolume() {
    return NumberAnswer(GLOBAL_VOLUME.load());
}

VXCPResultSet VXCPHandler::GetGlobalMaxVoices() {
    return NumberAnswer(GLOBAL_MAX_VOICES.load());
}

VXCPResultSet VXCPHandler::GetGlobalMaxStreams() {
    return NumberAnswer(GLOBAL_MAX_STREAMS.load());
}

void VXCPHandler::SetGlobalVolume(double volume) {
    GLOBAL_VOLUME = CheckedMasterVolume(volume);
    notifier.SendVXCPNotify(VXCPEvent::GLOBAL_INFO, "VOLUME", volume);
}

// Accepts 1 to 4096, both included.
void VXCPHandler::SetGlobalMaxVoices(int voices) {
    if (voices < 1) throw Exception("Maximum voices may not be less than 1");
    if (voices > kHighestVoiceLimit) {
        throw Exception("Maximum voices may not be greater than " + ToString(kHighestVoiceLimit));
    }
    ChangeLimit(GLOBAL_MAX_VOICES, voices, &Engine::SetMaxVoices);
    notifier.SendVXCPNotify(VXCPEvent::GLOBAL_INFO, "VOICES", voices);
}

// Unlike the voices, streams may be set to 0; the highest value accepted is 2048.
void VXCPHandler::SetGlobalMaxStreams(int streams) {
    if (streams < 0) throw Exception("Maximum disk streams may not be negative");
    if (streams > kHighestStreamLimit) {
        throw Exception("Maximum disk streams may not be greater than " +
                        ToString(kHighestStreamLimit));
    }
    ChangeLimit(GLOBAL_MAX_STREAMS, streams, &Engine::SetMaxDiskStreams);
    notifier.SendVXCPNotify(VXCPEvent::GLOBAL_INFO, "STREAMS", streams);
}

}  // namespace Varnox
