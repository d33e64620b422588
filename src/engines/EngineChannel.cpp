/*
 * Keeps the channel state that is the same for every engine. The mute, solo and map setters
 * exchange the old value and raise StatusChanged() only when it differs, so repeating a setting
 * causes no notice. Bank bytes and program changes work together through flags that tell which of
 * them have been received. Map ids are checked through a callback that has to be handed over
 * first.
 */
#include "engines/EngineChannel.h"

#include <atomic>

#include "common/Console.h"
#include "common/Exception.h"
#include "common/global_private.h"

namespace Varnox {
namespace {

std::atomic<bool (*)(int)> mapExistsCallback = nullptr;

bool MapExists(int mapId) {
    // Loaded once, so that the pointer tested is also the pointer called.
    const auto callback = mapExistsCallback.load();
    return callback && callback(mapId);
}

}  // namespace

void EngineChannel::SetMute(int state) {
    if (state < kMutedBySolo || state > kMuted) {
        throw Exception("Invalid Mute state: " + ToString(state));
    }
    if (mute.Exchange(state) != state) StatusChanged(true);
}

void EngineChannel::SetSolo(bool on) {
    if (solo.Exchange(on) != on) StatusChanged(true);
}

void EngineChannel::SetMidiProgram(uint8_t newProgram) {
    program = newProgram;
    programReceived = true;
}

uint8_t EngineChannel::GetMidiBankMsb() const {
    // A lone high byte is reported by GetMidiBankLsb() instead: MSB 5 without an LSB means bank 5,
    // not 640.
    if (bankMsbReceived && bankLsbReceived) return bankMsb;
    return 0;
}

void EngineChannel::SetMidiBankMsb(uint8_t value) {
    // Only the first bank byte after a program change drops the other one. The next finds the flag
    // cleared and keeps its partner, so MSB 1 followed by LSB 2 gives bank 130.
    if (programReceived.Exchange(false)) bankLsbReceived = false;
    bankMsb = value;
    bankMsbReceived = true;
}

uint8_t EngineChannel::GetMidiBankLsb() const {
    if (bankLsbReceived) return bankLsb;
    if (bankMsbReceived) return bankMsb;
    return 0;
}

void EngineChannel::SetMidiBankLsb(uint8_t value) {
    if (programReceived.Exchange(false)) bankMsbReceived = false;
    bankLsb = value;
    bankLsbReceived = true;
}

int EngineChannel::GetMidiRpnController() const {
    return rpnSelected ? rpnMsb << 8 | rpnLsb : -1;
}

void EngineChannel::SetMidiRpnControllerMsb(uint8_t value) {
    rpnMsb = value;
    rpnSelected = true;
}

void EngineChannel::SetMidiRpnControllerLsb(uint8_t value) {
    rpnLsb = value;
    rpnSelected = true;
}

void EngineChannel::ResetMidiRpnController() {
    rpnSelected = false;
    rpnMsb = 0;
    rpnLsb = 0;
}

void EngineChannel::SetMidiInstrumentMap(int mapId) {
    if (!TrySetMidiInstrumentMap(mapId)) throw Exception("MIDI instrument map doesn't exist");
}

bool EngineChannel::TrySetMidiInstrumentMap(int mapId) {
    // The current value is accepted without asking whether its map still exists.
    if (mapId == map) return true;
    if (!MapExists(mapId)) return false;
    ChangeMap(mapId);
    return true;
}

int EngineChannel::GetMidiInstrumentMap() {
    // One snapshot serves all the checks and the replacement below, even if another thread changes
    // the map meanwhile.
    const int mapId = map;
    if (mapId == kNoMap) throw Exception("EngineChannel is using no MIDI instrument map");
    if (mapId == kDefaultMap) throw Exception("EngineChannel is using default MIDI instrument map");
    if (MapExists(mapId)) return mapId;

    // The MIDI thread gets here too, and must not undo a choice that a client has just made.
    map.ReplaceIf(mapId, kNoMap);
    throw Exception("Assigned MIDI instrument map doesn't exist anymore, falling back to NONE");
}

void EngineChannel::ChangeMap(int newMap) {
    if (map.Exchange(newMap) != newMap) StatusChanged(true);
}

void EngineChannel::SetMapExistsCallback(bool (*mapExists)(int mapId)) {
    mapExistsCallback = mapExists;
}

void EngineChannel::SetSamplerChannel(SamplerChannel* channel, Sampler* itsSampler) {
    samplerChannel = channel;
    sampler = itsSampler;
}

SamplerChannel* EngineChannel::GetSamplerChannel() const {
    SamplerChannel* const channel = samplerChannel;
    if (!channel) {
        // This only reports; the caller still receives null.
        PrintError("EngineChannel::GetSamplerChannel(): pSamplerChannel is NULL, this is a bug!\n");
    }
    return channel;
}

void EngineChannel::AddFxSendCountListener(FxSendCountListener* listener) {
    fxSendCountListeners.AddListener(listener);
}

void EngineChannel::RemoveFxSendCountListener(FxSendCountListener* listener) {
    fxSendCountListeners.RemoveListener(listener);
}

void EngineChannel::RemoveAllFxSendCountListeners() {
    fxSendCountListeners.RemoveAllListeners();
}

void EngineChannel::fireFxSendCountChanged(int channelIndex, int newCount) {
    fxSendCountListeners.Notify(&FxSendCountListener::FxSendCountChanged, channelIndex, newCount);
}

}  // namespace Varnox
