// How a channel gets its instrument, passes it to the audio thread, and gives it back.
//
// Voices may outlive their instrument. Between two cycles, every voice on the channel's keys is
// either an orphan or listed in the published command. Whoever replaces the command has the list
// counted by the manager; the next cycle makes orphans of exactly those voices; and each orphan
// hands its count back when it is freed.

#include <algorithm>
#include <utility>

#include "engines/gig/DiskThread.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"
#include "engines/gig/InstrumentResourceManager.h"

namespace Varnox::gig {

void EngineChannel::PrepareLoadInstrument(const char* fileName, unsigned index) {
    const std::lock_guard guard(name_mutex);
    instrument_file = fileName;
    instrument_index = static_cast<int>(index);
    instrument_status = kStatusPrepared;
}

void EngineChannel::LoadInstrument() {
    const LockGuard guard(load_mutex);
    const LockGuard lock = Engine::instruments().ScopedLock();
    HandBackInstrument();
    BorrowInstrument(PreparedInstrument());
}

String EngineChannel::InstrumentFileName() const {
    return PreparedInstrument().FileName;
}

String EngineChannel::InstrumentName() const {
    const std::lock_guard guard(name_mutex);
    return instrument_name;
}

int EngineChannel::InstrumentIndex() const {
    const std::lock_guard guard(name_mutex);
    return instrument_index;
}

int EngineChannel::InstrumentStatus() const {
    return instrument_status;
}

// The engine is paused only for the reset, and plays its other channels during the reload.
void EngineChannel::ResourceToBeUpdated(::gig::Instrument*, void*&) {
    const Engine::Pause pause(engine);
    ResetInternal();
    ChangeInstrument(nullptr);
    borrowed = nullptr;
}

void EngineChannel::ResourceUpdated(::gig::Instrument*, ::gig::Instrument* newResource, void*) {
    if (newResource)
        Adopt(newResource);
    else
        SetStatus(kStatusManagerError);
}

void EngineChannel::OnResourceProgress(float progress) {
    // A client takes 100 as its cue to play, so that has to wait until the instrument is published.
    SetStatus(std::min(static_cast<int>(kStatusLoaded * progress), kStatusLoaded - 1));
}

void EngineChannel::Connect(AudioOutputDevice* device) {
    const LockGuard guard(load_mutex);
    if (engine && GetAudioOutputDevice() == device) return;
    DisconnectAudioOutputDevice();

    InstrumentResourceManager& manager = Engine::instruments();
    const auto attach = [&] {
        const LockGuard keepEngines(manager.SuspensionMutex);
        AttachToEngine(device);
    };
    // A channel that the manager does not know need not wait for somebody else's load.
    if (!borrowed_id) return attach();

    const LockGuard lock = manager.ScopedLock();
    attach();
    try {
        // Once more, now that the fragment size is known that its caches have to suit.
        if (borrowed) BorrowInstrument(*borrowed_id);
    } catch (const Exception& error) {
        error.PrintMessage();  // The channel is connected all the same; its status tells the rest.
    }
}

void EngineChannel::DisconnectAudioOutputDevice() {
    const LockGuard guard(load_mutex);
    if (!engine) return;
    HandBackInstrument();
    if (int loaded = kStatusLoaded; instrument_status.compare_exchange_strong(loaded, kStatusNone))
        status_changed = true;

    const LockGuard keepEngines(Engine::instruments().SuspensionMutex);
    DetachFromEngine();
}

void EngineChannel::ReleaseInstrument() {
    const LockGuard guard(load_mutex);
    DisconnectAudioOutputDevice();
    HandBackInstrument();
    Engine::instruments().ForgetChannel(this);
}

bool EngineChannel::BeginCycle() {
    cycle_command = &instrument_change_reader.Lock();
    if (!std::exchange(cycle_command->change, false)) return false;

    instrument = cycle_command->new_instrument;
    key_group_owner.Clear();
    for (const unsigned key : active_keys.items())
        for (Voice& voice : keys[key].voices->items()) voice.orphan = true;
    return true;
}

void EngineChannel::EndCycle() {
    std::vector<::gig::DimensionRegion*>& inUse = cycle_command->in_use;
    inUse.clear();
    for (const unsigned key : active_keys.items()) {
        for (const Voice& voice : keys[key].voices->items())
            if (!voice.orphan) inUse.push_back(voice.dim_region);
    }
    instrument_change_reader.Unlock();
}

// The other copy gets its room when it is published.
void EngineChannel::ReserveInUseList(int voices) {
    const InstrumentChange::ReadGuard command(instrument_change_reader);
    command->in_use.reserve(voices);
}

InstrumentManager::instrument_id_t EngineChannel::PreparedInstrument() const {
    const std::lock_guard guard(name_mutex);
    return {instrument_file, static_cast<unsigned>(instrument_index)};
}

void EngineChannel::BorrowInstrument(InstrumentManager::instrument_id_t id) {
    const auto failure = [this](int status, const String& cause) {
        HandBackInstrument();
        SetStatus(status);
        return Exception("gig::Engine error: Failed to load instrument, cause: " + cause);
    };
    try {
        borrowed_id = id;
        Adopt(Engine::instruments().Borrow(id, this));
    } catch (const RIFF::Exception& error) {
        throw failure(kStatusFileError, error.Message);
    } catch (const InstrumentManagerException& error) {
        throw failure(kStatusManagerError, error.Message());
    } catch (...) {
        throw failure(kStatusUnknownError, "Unknown exception while trying to parse gig file.");
    }
}

void EngineChannel::Adopt(::gig::Instrument* newInstrument) {
    borrowed = newInstrument;
    {
        const std::lock_guard guard(name_mutex);
        instrument_name = newInstrument->InfoStrings->Name;
    }
    if (engine) ChangeInstrument(newInstrument);
    SetStatus(kStatusLoaded);
}

// A load of another instrument does not hold this up.
void EngineChannel::HandBackInstrument() {
    if (!borrowed_id) return;
    Engine::instruments().HandBackInstrument(*borrowed_id, this, [this] {
        const instrument_change_command_t& played = ChangeInstrument(nullptr);
        // Voices that have just ended are not listed, but their streams still name the samples.
        if (Engine* const playing = engine) playing->disk_thread->ServeOrders();
        // Read only here: until the manager lets nobody else in, a reload may replace it.
        return InstrumentResourceManager::stopped_t{std::exchange(borrowed, nullptr),
                                                    played.in_use};
    });
    borrowed_id.reset();
}

const EngineChannel::instrument_change_command_t& EngineChannel::ChangeInstrument(
    ::gig::Instrument* newInstrument) {
    instrument_change_command_t& command = instrument_change.GetConfigForUpdate();
    command.in_use.clear();
    if (newInstrument) command.in_use.reserve(engine.load()->MaxVoices());
    command.new_instrument = newInstrument;
    command.change = true;
    return instrument_change.SwitchConfig();
}

void EngineChannel::SetStatus(int status) {
    instrument_status = status;
    status_changed = true;
}

}  // namespace Varnox::gig
