/*
 * Forwards background orders to the one loader thread of the process.
 */
#include "engines/InstrumentManager.h"

#include "engines/InstrumentManagerThread.h"

namespace Varnox {

void InstrumentManager::LoadInstrumentInBackground(const instrument_id_t& id,
                                                   EngineChannel* channel) {
    // Static, as the channel itself carries out the load; a mode change needs the manager, so that
    // order passes `this`.
    InstrumentManagerThread::Instance().StartNewLoad(id.FileName, id.Index, channel);
}

void InstrumentManager::SetModeInBackground(const instrument_id_t& id, mode_t mode) {
    InstrumentManagerThread::Instance().StartSettingMode(this, id, mode);
}

void InstrumentManager::CancelBackgroundWork() {
    InstrumentManagerThread::Instance().CancelAll();
}

}  // namespace Varnox
