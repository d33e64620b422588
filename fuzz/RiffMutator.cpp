// Blind changes to a RIFF file mostly break a size field, and with it everything behind. This
// mutator changes one chunk, and corrects the sizes of the lists around it.

#include <algorithm>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "support/Bytes.h"

// Weak, because builds that only replay the seeds have no libFuzzer.
extern "C" [[gnu::weak]] size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using Varnox::test::Bytes;

constexpr size_t kIdSize = 4;
constexpr size_t kHeaderSize = 8;

struct Chunk {
    std::string id;
    std::string body;
};

std::vector<Chunk> Split(std::string_view bytes) {
    std::vector<Chunk> chunks;
    for (size_t at = 0; at + kHeaderSize <= bytes.size();) {
        uint32_t size;
        std::memcpy(&size, &bytes[at + kIdSize], sizeof size);
        chunks.push_back({std::string(bytes.substr(at, kIdSize)),
                          std::string(bytes.substr(at + kHeaderSize, size))});
        at += kHeaderSize + size + size % 2;
    }
    return chunks;
}

void MutateBytes(std::string& bytes, size_t roomToGrow) {
    const size_t size = std::max<size_t>(bytes.size(), 1);
    bytes.resize(size + roomToGrow);
    bytes.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(bytes.data()), size, bytes.size()));
}

/// `body` is the list's type and its chunks.
void MutateList(std::string& body, std::minstd_rand& random) {
    if (body.size() < kIdSize + kHeaderSize) return MutateBytes(body, kHeaderSize);
    std::vector<Chunk> chunks = Split(std::string_view(body).substr(kIdSize));
    const auto any = [&] { return chunks.begin() + random() % chunks.size(); };

    // Lists are preferred, or the deep chunks would hardly ever be reached.
    auto chunk = any();
    if (chunk->id != "LIST") chunk = any();
    switch (random() % 32) {
        case 0: chunks.erase(chunk); break;
        case 1: chunks.insert(any(), Chunk(*chunk)); break;
        case 2: std::iter_swap(chunk, any()); break;
        default:
            if (chunk->id == "LIST") {
                MutateList(chunk->body, random);
            } else {
                MutateBytes(chunk->body, random() % 2 * 32);
            }
    }

    Bytes joined = Bytes().Raw(body.substr(0, kIdSize));
    for (const Chunk& each : chunks) joined.Chunk(each.id, each.body);
    body = joined.Str();
}

/// Overwrites a few bytes of a chunk that the engine plays by, and so leaves its other fields where
/// they are. The walk from the top gets this deep only once in a hundred times.
bool MutateSound(std::span<uint8_t> file, std::minstd_rand& random) {
    constexpr std::string_view kIds[] = {"3ewa", "3ewa", "3ewa", "wsmp", "wsmp",
                                         "smpl", "fmt ", "3lnk", "3ewg", "rgnh"};
    constexpr uint8_t kEdges[] = {0, 1, 0x7F, 0x80, 0xFF};
    constexpr size_t kLongestFields = 160;

    const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
    const std::string_view id = kIds[random() % std::size(kIds)];
    std::vector<size_t> places;
    for (size_t at = bytes.find(id); at != bytes.npos; at = bytes.find(id, at + 1)) {
        places.push_back(at);
    }
    if (places.empty()) return false;

    const size_t place = places[random() % places.size()];
    const std::vector<Chunk> chunk = Split(bytes.substr(place, kHeaderSize + kLongestFields));
    if (chunk.empty() || chunk[0].body.empty()) return false;
    for (int count = 1 + random() % 4; count > 0; --count) {
        file[place + kHeaderSize + random() % chunk[0].body.size()] =
            random() % 2 ? kEdges[random() % std::size(kEdges)] : random();
    }
    return true;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
    std::minstd_rand random(seed);
    if (random() % 2 == 0 && MutateSound({data, size}, random)) return size;
    std::vector<Chunk> top = Split({reinterpret_cast<const char*>(data), size});
    if (!top.empty() && top[0].id == "RIFF" && random() % 4 != 0) {
        MutateList(top[0].body, random);
        const std::string file = Bytes().Chunk(top[0].id, top[0].body).Str();
        if (file.size() <= maxSize) return std::ranges::copy(file, data).out - data;
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}
