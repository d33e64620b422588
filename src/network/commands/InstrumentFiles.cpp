/*
 * Answers what instruments a file holds: how many, which index numbers, and the details of one of
 * them. Each handler goes through AskEngines(), which checks the file and then creates a temporary
 * engine of one type after another until a question comes back without an exception. No result is
 * kept here, so each command searches the engine types again.
 */
#include <algorithm>
#include <optional>

#include "common/Console.h"
#include "common/File.h"
#include "engines/InstrumentManager.h"
#include "engines/TemporaryEngine.h"
#include "network/VXCPHandler.h"
#include "network/commands/Values.h"

namespace Varnox {

namespace {

using InstrumentId = InstrumentManager::instrument_id_t;

// Runs before any engine is asked. AskEngines() swallows the exceptions of the engines, so a
// missing file would otherwise end up as "Unknown file format".
void VerifyFile(const String& file) {
    const File entry(Path::toSystemName(CheckedFileName(file)));
    if (!entry.Exist()) throw Exception(entry.GetErrorMsg());
    if (entry.IsDirectory()) throw Exception("Directory is specified");
}

/// Puts `ask(manager, engineType)` to each engine type in turn, until one can read the file.
template <class Ask>
auto AskEngines(const String& file, Ask ask) {
    VerifyFile(file);
    for (const String& type : EngineFactory::AvailableEngineTypes()) {
        // Covers making the engine, getting its manager and the question itself: an Exception from
        // any of these moves on to the next type.
        try {
            const TemporaryEngine engine(type);
            if (InstrumentManager* manager = engine->GetInstrumentManager())
                return ask(*manager, type);
            Print("Warning: engine '%s' does not provide an instrument manager\n", type.c_str());
        } catch (const Exception&) {
            // Not this engine's format.
        }
    }
    throw Exception("Unknown file format");
}

std::vector<InstrumentId> InstrumentsOf(const String& file) {
    return AskEngines(file, [&](InstrumentManager& manager, const String&) {
        return manager.GetInstrumentFileContent(file);
    });
}

// Lists the positions that are set: {false, true, false, true} gives "1,3", and no set key gives
// an empty list.
String KeyList(std::span<const bool> bound) {
    std::vector<String> keys;
    for (size_t key = 0; key < bound.size(); ++key) {
        if (bound[key]) keys.push_back(ToString(key));
    }
    return CommaList(keys);
}

VXCPResultSet Describe(const InstrumentManager::instrument_info_t& info, const String& engineType) {
    VXCPResultSet answer;
    answer.Add("NAME", info.InstrumentName);
    answer.Add("FORMAT_FAMILY", engineType);
    answer.Add("FORMAT_VERSION", info.FormatVersion);
    answer.Add("PRODUCT", info.Product);
    answer.Add("ARTISTS", info.Artists);
    answer.Add("KEY_BINDINGS", KeyList(info.KeyBindings));
    answer.Add("KEYSWITCH_BINDINGS", KeyList(info.KeySwitchBindings));
    return answer;
}

}  // namespace

VXCPResultSet VXCPHandler::GetFileInstruments(const String& file) {
    return NumberAnswer(InstrumentsOf(file).size());
}

VXCPResultSet VXCPHandler::ListFileInstruments(const String& file) {
    return Answer(
        CommaList(InstrumentsOf(file), [](const InstrumentId& id) { return ToString(id.Index); }));
}

VXCPResultSet VXCPHandler::GetFileInstrumentInfo(const String& file, unsigned index) {
    const InstrumentId id{file, index};
    // A wrong index must not throw inside the question, as AskEngines() would take that for a
    // foreign format. With two instruments and index 5, the empty optional ends the search at the
    // engine that read the file, and the exception below names the index.
    const auto answer = AskEngines(
        file, [&](InstrumentManager& manager, const String& type) -> std::optional<Answer> {
            const std::vector<InstrumentId> ids = manager.GetInstrumentFileContent(file);
            if (std::ranges::find(ids, id) == ids.end()) return std::nullopt;
            return Describe(manager.GetInstrumentInfo(id), type);
        });
    if (answer) return *answer;
    throw Exception("Invalid instrument index " + ToString(index) + " for instrument file '" +
                    file + "'");
}

}  // namespace Varnox
