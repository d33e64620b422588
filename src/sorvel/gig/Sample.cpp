/*
 * Builds a wave from its RIFF list and writes its fields back into the chunks on a save. The
 * constructor settles FrameCount in steps: an unplayable format forces it to 0, and an "ewav"
 * chunk replaces it with what a scan of the compressed data finds. Write goes straight to the data
 * chunk and feeds a running CRC, which is stored once a gapless pass from frame 0 has reached the
 * chunk's end.
 */
#include "sorvel/gig/Sample.h"

#include <cmath>

#include "sorvel/dls/ChunkAccess.h"
#include "sorvel/gig/CompressedData.h"
#include "sorvel/gig/Crc32.h"
#include "sorvel/gig/File.h"
#include "sorvel/gig/Ids.h"

namespace gig {
namespace {

constexpr DLS::Info::string_length_t kFixedStringLengths[] = {{kChunkInam, 64}, {0, 0}};

/// The words of "smpl". The gap is the size of data that some samplers append.
constexpr uint32_t Sample::*kSmplWords[] = {
    &Sample::Manufacturer,
    &Sample::Product,
    &Sample::SamplePeriod,
    &Sample::MIDIUnityNote,
    &Sample::MIDIPitchFraction,
    &Sample::SMPTEFormat,
    &Sample::SMPTEOffset,
    &Sample::Loops,
    nullptr,
    &Sample::LoopID,
    &Sample::LoopType,
    &Sample::LoopStart,
    &Sample::LoopEnd,
    &Sample::LoopFraction,
    &Sample::LoopPlayCount,
};
// Fifteen words, so 60 bytes: nine before the loop record, counting the gap, and six in it.
constexpr uint32_t kSmplSize = std::size(kSmplWords) * sizeof(uint32_t);

constexpr uint32_t k3gixSize = 4;

constexpr uint32_t kEwavVersionWithTruncation = 3;
constexpr uint32_t kEwavTruncatedBitsMono = 64;
constexpr uint32_t kEwavTruncatedBitsStereo = 84;

uint32_t NanosecondsPerFrame(uint32_t rate) {
    // A rate of 44100 gives 22676; a rate of 0 must not reach the division.
    return rate ? static_cast<uint32_t>(std::lround(1e9 / rate)) : 0;
}

}  // namespace

Sample::Sample(File* file, RIFF::List* waveList, uint32_t wavePoolOffset, uint32_t fileNo)
    : DLS::Sample(file, waveList, wavePoolOffset) {
    InfoStrings->SetFixedStringLengths(kFixedStringLengths);
    FileNo = fileNo;
    ReadGroup();
    ReadSmpl();

    if (BitsPerSample > 24) throw Exception("Only samples up to 24 bit supported");
    // ReadAt refuses positions from FrameCount on, so 0 keeps reads away from a format they can't
    // handle. ReadCompression has to follow, since it sets the count anew.
    if (!HasPlayableFormat()) FrameCount = 0;
    if (RIFF::Chunk* ewav = DLS::OpenChunk(WaveList, kChunkEwav)) ReadCompression(ewav);
}

// Defaulted here because the header only declares CompressedData, and the unique_ptr needs the
// whole type to delete it.
Sample::~Sample() = default;

File& Sample::OwningFile() const {
    return *static_cast<File*>(GetParent());
}

bool Sample::HasPlayableFormat() const {
    return FormatTag == DLS::DLS_WAVE_FORMAT_PCM && (BitsPerSample == 16 || BitsPerSample == 24) &&
           (Channels == 1 || Channels == 2) && FrameSize == BitsPerSample / 8u * Channels &&
           SamplesPerSecond > 0 && DataChunk && DataChunk->GetSize() > 0;
}

void Sample::ReadGroup() {
    // Group 0 is the fallback both for a missing chunk and, below, for an index past the last
    // group.
    uint16_t index = 0;
    if (RIFF::Chunk* chunk = DLS::OpenChunk(WaveList, kChunk3gix)) {
        chunk->Read(&index, 1, sizeof index);
    }
    const auto& groups = OwningFile().AllGroups();
    ParentGroup = groups.At(index < groups.size() ? index : 0);
}

void Sample::ReadSmpl() {
    SamplePeriod = NanosecondsPerFrame(SamplesPerSecond);
    RIFF::Chunk* smpl = DLS::OpenChunk(WaveList, kChunkSmpl);
    if (!smpl) return;

    // A wave without a loop may end the chunk before the loop record.
    uint32_t words[std::size(kSmplWords)];
    const size_t count = smpl->Read(words, std::size(words), sizeof(uint32_t));
    // Fields beyond the words really read keep their values: a chunk of 36 bytes yields nine words
    // and leaves the loop fields at their defaults.
    for (size_t i = 0; i < count; ++i) {
        if (kSmplWords[i]) this->*kSmplWords[i] = words[i];
    }
    // Both ends belong to the loop, so 100 to 199 makes 100 frames.
    LoopSize = LoopEnd - LoopStart + 1;
}

void Sample::ReadCompression(RIFF::Chunk* ewav) {
    // Set ahead of the format check, so that Write and Resize refuse a compressed wave even if it
    // is unplayable.
    Compressed = true;
    if (!HasPlayableFormat()) return;
    if (ewav->ReadUint32() == kEwavVersionWithTruncation && BitsPerSample == 24) {
        Dithered = ewav->ReadUint32() != 0;
        ewav->SetPos(Channels == 2 ? kEwavTruncatedBitsStereo : kEwavTruncatedBitsMono);
        TruncatedBits = ewav->ReadUint32();
    }
    ScanCompressedSample();
}

void Sample::ScanCompressedSample() {
    // Copies the format, so TruncatedBits must have been read by now.
    const CompressionFormat format{Channels, BitsPerSample == 24, TruncatedBits};
    compressedData = std::make_unique<CompressedData>(*DataChunk, format);
    FrameCount = compressedData->FrameCount();
}

void Sample::Resize(int frames) {
    if (Compressed) throw Exception("There is no support for modifying compressed samples (yet)");
    DLS::Sample::Resize(frames);
}

uint32_t Sample::Write(void* buffer, uint32_t frames) {
    if (Compressed) throw Exception("There is no support for writing compressed gig samples (yet)");
    if (GetSize() < frames) {
        throw Exception("Could not write sample data, current sample size to small");
    }
    if (frames == 0) return 0;

    // Taken first, because the write moves the chunk's position.
    const uint32_t position = GetPos();
    DataChunk->Write(buffer, size_t{frames} * FrameSize / WordSize(), WordSize());
    UpdateChecksum(position, buffer, frames);
    return frames;
}

void Sample::UpdateChecksum(uint32_t position, const void* written, uint32_t frames) {
    if (position == 0) {
        __resetCRC(Crc);
        crcFrames = 0;
    }
    // Writes of 100 frames at 0 and 50 at 100 bring the count to 150. A write at 300 then empties
    // it, and an empty count matches no position, so only a new start at frame 0 revives the CRC.
    if (crcFrames == position) {
        __calculateCRC(static_cast<const uint8_t*>(written), size_t{frames} * FrameSize, Crc);
        *crcFrames += frames;
    } else {
        crcFrames.reset();
    }

    if (crcFrames && DataChunk->RemainingBytes() == 0) {
        OwningFile().StoreChecksum(*this, {.present = 1, .crc = __encodeCRC(Crc)});
    } else if (checksum.present) {
        OwningFile().StoreChecksum(*this, {});
    }
}

void Sample::UpdateChunks() {
    // A wave that came with the file but that we could not have written keeps its format and data.
    if (indexOnDisk && (FormatTag != DLS::DLS_WAVE_FORMAT_PCM || !DataChunk)) {
        Resource::UpdateChunks();
    } else {
        DLS::Sample::UpdateChunks();
    }
    WriteSmpl();
    WriteGroup();

    // A pending resize ends the running CRC too, so a pass begun at the old size can't be
    // completed at the new one.
    if (DataChunk && DataChunk->GetNewSize() != DataChunk->GetSize()) {
        checksum = {};
        crcFrames.reset();
    }
}

void Sample::WriteSmpl() {
    // Derived anew from the rate, which overrides a period that was read from the chunk. LoopSize
    // is not among the words, so changing it has no effect on the file.
    SamplePeriod = NanosecondsPerFrame(SamplesPerSecond);
    DLS::ChunkWriter smpl(WaveList, kChunkSmpl, kSmplSize);
    for (const auto word : kSmplWords) {
        word ? smpl.Put32(this->*word) : smpl.Skip(sizeof(uint32_t));
    }
}

void Sample::WriteGroup() {
    const size_t index = OwningFile().AllGroups().IndexOf(ParentGroup).value_or(0);
    DLS::ChunkWriter(WaveList, kChunk3gix, k3gixSize).Put16(index);
}

void Sample::OnSaved() {
    // A resize becomes visible to readers here. A compressed wave keeps the count from its scan.
    if (!Compressed) FrameCount = HasPlayableFormat() ? GetSize() : 0;
}

}  // namespace gig
