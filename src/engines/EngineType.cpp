/*
 * Keeps the process-wide table of engine types, keyed by listed name and guarded by one mutex.
 * Register() fills it, and Find() and Names() hand out copies, so callers use the results without
 * the lock.
 */
#include "engines/EngineType.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "common/Exception.h"
#include "common/Immortal.h"

namespace Varnox {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<String, EngineType> types;
};

Registry& TheRegistry() {
    static Immortal<Registry> registry;
    return *registry;
}

// Not tolower(): under a host's Turkish locale "GIG" and "gig" would differ.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

void EngineType::Register(const EngineType& type) {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    // The key compares exactly, so only an identical spelling replaces an entry.
    registry.types.insert_or_assign(type.name, type);
}

EngineType EngineType::Find(const String& name) {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    // A scan instead of a map lookup, because letter case is ignored and the alias counts too. The
    // first match in key order wins.
    for (const auto& [listedName, type] : registry.types) {
        if (SameName(name, listedName) || SameName(name, type.alias)) return type;
    }
    throw Exception("Unknown engine type");
}

std::vector<String> EngineType::Names() {
    Registry& registry = TheRegistry();
    const std::lock_guard guard(registry.mutex);
    std::vector<String> names;
    for (const auto& [name, type] : registry.types) names.push_back(name);
    return names;
}

bool EngineType::SameName(const String& a, const String& b) {
    return std::ranges::equal(a, b, {}, AsciiLower, AsciiLower);
}

}  // namespace Varnox
