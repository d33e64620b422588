#pragma once

#include "DlsFixture.h"
#include "support/GigBuilder.h"
#include "support/WaveEncoder.h"

namespace Varnox::test {

/// A gig file, to be laid out by hand. Cue i leads to wave i unless `cues` says otherwise.
struct GigBytes {
    int version = 3;
    std::vector<Bytes> waves = {};
    std::vector<Bytes> instruments = {};
    Bytes more = Bytes();
    std::vector<int> cues = {};

    std::string Str() const {
        Bytes pool, instrumentLists, table;
        std::vector<size_t> offsets;
        for (const Bytes& wave : waves) {
            offsets.push_back(pool.Str().size());
            pool.List("wave", wave);
        }
        table.U32(8, waves.size());
        for (size_t i = 0; i < waves.size(); ++i) {
            table.Zeros(version == 3 ? 4 : 0).U32(offsets.at(cues.empty() ? i : cues.at(i)));
        }
        for (const Bytes& instrument : instruments) instrumentLists.List("ins ", instrument);
        return Bytes()
            .Chunk("vers", Bytes().U16(0, version, 0, 0))
            .Chunk("colh", Bytes().U32(instruments.size()))
            .List("lins", instrumentLists)
            .Chunk("ptbl", table)
            .List("wvpl", pool)
            .Raw(more)
            .Riff("DLS ");
    }
};

/// Opens gig files that are built by hand.
struct GigFixture : DlsFixture {
    static constexpr uint32_t kNoCue = 0xFFFFFFFF;

    /// A dimension as "3lnk" stores it.
    struct Slot {
        uint8_t code, bits, zones;
    };

    static Bytes WaveChunks(const Wave& wave = {.frames = 4}) {
        Bytes chunks = Bytes().Chunk("fmt ", Format(wave.channels, wave.bits));
        if (!wave.IsCompressed()) return chunks.Chunk("data", wave.Pcm());
        return chunks.Chunk("data", Compress(wave)).Chunk("ewav", CompressionHeader(wave));
    }

    /// `count` waves, which differ in length: wave i has i + 1 frames.
    static std::vector<Bytes> Waves(uint32_t count) {
        std::vector<Bytes> waves;
        for (uint32_t i = 0; i < count; ++i) waves.push_back(WaveChunks({.frames = i + 1}));
        return waves;
    }

    /// A "3lnk" chunk that ends behind the last of `cues`.
    static Bytes Links(const std::vector<Slot>& slots, const std::vector<uint32_t>& cues,
                       int version = 3) {
        Bytes body = Bytes().U32(cues.size());
        for (const Slot& slot : slots) body.U8(slot.code, slot.bits, 0, 0, slot.zones, 0, 0, 0);
        body.PadTo(version == 3 ? 68 : 44);
        for (const uint32_t cue : cues) body.U32(cue);
        return Bytes().Chunk("3lnk", body);
    }

    /// A "3prg" list, from the chunks of each cell.
    static Bytes Cells(const std::vector<Bytes>& cells) {
        Bytes lists;
        for (const Bytes& cell : cells) lists.List("3ewl", cell);
        return Bytes().List("3prg", lists);
    }

    /// A "wsmp" chunk without loops.
    static Bytes UnityNote(int key) {
        return Bytes().Chunk("wsmp", Bytes().U32(20).U16(key, 0).U32(0, 0, 0));
    }

    /// An "lrgn" list, from the chunks of each region.
    static Bytes Regions(const std::vector<Bytes>& regions) {
        Bytes lists;
        for (const Bytes& region : regions) lists.List("rgn ", region);
        return Bytes().List("lrgn", lists);
    }

    OpenGig& Load(const GigBytes& bytes) {
        directory.Write("file.dls", bytes.Str());
        return Reload();
    }

    OpenGig& Reload() { return opened.emplace(path); }

    OpenGig& SaveAndReload() {
        opened->file.Save();
        return Reload();
    }

    gig::Sample& LoadSample(const Bytes& chunks) { return Load({.waves = {chunks}}).Sample(); }

    gig::Region& LoadRegion(const Bytes& chunks, int version = 3) {
        return Load({version, Waves(4), {Regions({chunks})}}).Region();
    }

    static std::string ReadFrames(const gig::Sample& sample, uint32_t position, uint32_t frames,
                                  gig::buffer_t* work = nullptr) {
        // Of the exact size, so that a sanitizer sees any write behind it.
        std::vector<char> bytes(size_t{frames} * sample.FrameSize);
        const uint32_t read = sample.ReadAt(position, bytes.data(), frames, work);
        return {bytes.data(), size_t{read} * sample.FrameSize};
    }

    static String GigError(auto action) { return ErrorOf<gig::Exception>(action); }

    std::optional<OpenGig> opened;
};

}  // namespace Varnox::test
