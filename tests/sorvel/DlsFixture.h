#pragma once

#include <gmock/gmock.h>

#include <optional>
#include <vector>

#include "sorvel/DLS.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/TempDirectory.h"

namespace Varnox::test {

/// Opens DLS files that are built by hand, and shows what a save has made of them.
struct DlsFixture : testing::Test {
    static Bytes Format(int channels = 1, int bits = 16, std::endian order = std::endian::little) {
        const int frameSize = channels * bits / 8;
        return Bytes(order).U16(1, channels).U32(48000, 48000 * frameSize).U16(frameSize, bits);
    }

    /// Adds the one chunk that no file can do without.
    DLS::File& Open(Bytes chunks) {
        directory.Write("file.dls", chunks.Chunk("colh", Bytes().U32(0)).Riff("DLS "));
        return Reopen();
    }

    DLS::File& Reopen() {
        dls.reset();
        return dls.emplace(&riff.emplace(path));
    }

    DLS::Instrument& OpenInstrument(const Bytes& chunks) {
        return *Open(Bytes().List("lins", Bytes().List("ins ", chunks))).GetFirstInstrument();
    }

    DLS::Region& OpenRegion(const Bytes& chunks) {
        return *OpenInstrument(Bytes().List("lrgn", Bytes().List("rgn ", chunks))).GetFirstRegion();
    }

    DLS::Sample& OpenSample(const Bytes& chunks, std::endian order = std::endian::little) {
        return *Open(Bytes(order).List("wvpl", Bytes(order).List("wave", chunks))).GetFirstSample();
    }

    /// The data on disk of the chunk or list that `ids` lead to: "lins/ins /insh".
    String OnDisk(std::string_view ids) const {
        constexpr size_t kStep = sizeof "abc/";
        RIFF::File file(path);
        RIFF::Chunk* chunk = &file;
        for (size_t at = 0; at < ids.size(); at += kStep) {
            const uint32_t id = RIFF::FourCC({ids[at], ids[at + 1], ids[at + 2], ids[at + 3], 0});
            RIFF::List* list = chunk->AsList();
            chunk = list->GetSubList(id) ? list->GetSubList(id) : list->GetSubChunk(id);
            if (!chunk) return "missing";
        }
        return {static_cast<const char*>(chunk->LoadChunkData()), chunk->GetSize()};
    }

    String RegionOnDisk(const String& id) const { return OnDisk("lins/ins /lrgn/rgn /" + id); }

    TempDirectory directory;
    const String path = directory.Path("file.dls");
    std::optional<RIFF::File> riff;
    std::optional<DLS::File> dls;
};

}  // namespace Varnox::test
