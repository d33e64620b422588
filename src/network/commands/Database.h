#pragma once

#include <map>

#include "common/global.h"
#include "network/VXCPResultSet.h"

namespace Varnox {

/// The commands of the instruments database. Varnox has none, so all give the same error.
///
/// A `Place` is a directory or an instrument in the database, as `Path::toDbPath` writes it.
class DatabaseCommands {
public:
    using Answer = VXCPResultSet;
    using Place = const String&;
    using Text = const String&;
    using Query = const std::map<String, String>&;

    static constexpr int kAllInstruments = -1;

    Answer AddDbInstrumentDirectory(Place) { return NoDatabase(); }
    Answer RemoveDbInstrumentDirectory(Place, bool /*force*/) { return NoDatabase(); }
    Answer GetDbInstrumentDirectoryCount(Place, bool /*recursive*/) { return NoDatabase(); }
    Answer GetDbInstrumentDirectories(Place, bool /*recursive*/) { return NoDatabase(); }
    Answer GetDbInstrumentDirectoryInfo(Place) { return NoDatabase(); }
    Answer SetDbInstrumentDirectoryName(Place, Text) { return NoDatabase(); }
    Answer SetDbInstrumentDirectoryDescription(Place, Text) { return NoDatabase(); }
    Answer MoveDbInstrumentDirectory(Place, Place /*to*/) { return NoDatabase(); }
    Answer CopyDbInstrumentDirectory(Place, Place /*to*/) { return NoDatabase(); }
    Answer FindDbInstrumentDirectories(Place, Query, bool /*recursive*/) { return NoDatabase(); }

    Answer AddDbInstruments(Place, Text /*file*/, int /*index*/, bool /*background*/) {
        return NoDatabase();
    }
    Answer AddDbInstruments(Text /*scanMode*/, Place, Text /*folder*/, bool /*background*/,
                            bool /*filesAsDirectories*/) {
        return NoDatabase();
    }
    Answer RemoveDbInstrument(Place) { return NoDatabase(); }
    Answer GetDbInstrumentCount(Place, bool /*recursive*/) { return NoDatabase(); }
    Answer GetDbInstruments(Place, bool /*recursive*/) { return NoDatabase(); }
    Answer GetDbInstrumentInfo(Place) { return NoDatabase(); }
    Answer SetDbInstrumentName(Place, Text) { return NoDatabase(); }
    Answer SetDbInstrumentDescription(Place, Text) { return NoDatabase(); }
    Answer SetDbInstrumentFilePath(Text /*oldFile*/, Text /*newFile*/) { return NoDatabase(); }
    Answer MoveDbInstrument(Place, Place /*to*/) { return NoDatabase(); }
    Answer CopyDbInstrument(Place, Place /*to*/) { return NoDatabase(); }
    Answer FindDbInstruments(Place, Query, bool /*recursive*/) { return NoDatabase(); }

    Answer FindLostDbInstrumentFiles() { return NoDatabase(); }
    Answer GetDbInstrumentsJobInfo(int /*job*/) { return NoDatabase(); }
    Answer FormatInstrumentsDb() { return NoDatabase(); }

private:
    /// Answered rather than thrown, which keeps it off the console.
    static Answer NoDatabase() {
        Answer answer;
        answer.Error("No database support. SQLITE3 was not installed when varnox was built.");
        return answer;
    }
};

}  // namespace Varnox
