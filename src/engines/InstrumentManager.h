#pragma once

#include <array>
#include <tuple>
#include <vector>

#include "common/Exception.h"
#include "common/global.h"

namespace Varnox {

class EngineChannel;

class InstrumentManagerException : public Exception {
public:
    using Exception::Exception;
};

/// An engine type's store of instruments. Operations run under the control lock, except that the
/// background loader calls SetMode() without it.
class InstrumentManager {
public:
    struct instrument_id_t {
        String FileName;
        unsigned Index = 0;  ///< The instrument's position in its file.

        bool operator==(const instrument_id_t&) const = default;
        bool operator<(const instrument_id_t& other) const {
            return std::tie(Index, FileName) < std::tie(other.Index, other.FileName);
        }
    };

    /// How long an instrument stays in memory.
    enum mode_t {
        ON_DEMAND = 0,       ///< Until no channel uses it.
        ON_DEMAND_HOLD = 1,  ///< From its first use on.
        PERSISTENT = 2,      ///< From now on.
    };

    struct instrument_info_t {
        String InstrumentName;
        String FormatVersion;
        String Product;
        String Artists;
        std::array<bool, 128> KeyBindings{};  ///< By MIDI key: does a region play it?
        std::array<bool, 128> KeySwitchBindings{};
    };

    virtual ~InstrumentManager() = default;

    /// The instruments that are loaded now.
    virtual std::vector<instrument_id_t> Instruments() = 0;
    virtual mode_t GetMode(const instrument_id_t& id) = 0;
    /// May load or free the instrument before it returns.
    virtual void SetMode(const instrument_id_t& id, mode_t mode) = 0;
    virtual String GetInstrumentName(const instrument_id_t& id) = 0;
    /// Name and version of the data structure that an editor has to understand.
    virtual String GetInstrumentDataStructureName(const instrument_id_t& id) = 0;
    virtual String GetInstrumentDataStructureVersion(const instrument_id_t& id) = 0;
    virtual void LaunchInstrumentEditor(const instrument_id_t& id) = 0;
    virtual std::vector<instrument_id_t> GetInstrumentFileContent(const String& file) = 0;
    virtual instrument_info_t GetInstrumentInfo(const instrument_id_t& id) = 0;

    // The background loader works off these orders one at a time, in order of arrival, and reports
    // failures on the console. Any thread may give them; they do not wait for a running load.

    /// The channel reports the new file and index at once.
    static void LoadInstrumentInBackground(const instrument_id_t& id, EngineChannel* channel);
    void SetModeInBackground(const instrument_id_t& id, mode_t mode);

    /// Drops all queued orders and waits for the running one. Later orders are served as usual.
    static void CancelBackgroundWork();
};

}  // namespace Varnox
