/*
 * Tests how a RIFF file is opened, walked and read, also when its sizes are wrong. The fixture
 * writes the given bytes to a temporary file and opens it; OpenChunks first wraps them in a top
 * chunk of type "test". Most checks of structure compare the text from Outline, which walks the
 * tree with the same cursors that callers use. Reads and seeks are checked on single chunks, and
 * the last tests cover the cursors of a list and the modes of the file.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>

#include "sorvel/RIFF.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/TempDirectory.h"

namespace Varnox::test {
namespace {

using RIFF::FourCC;
using testing::ElementsAre;

/// The tree as text: `id:size` for a chunk, `type(...)` for a list.
String Outline(RIFF::List& list) {
    String text;
    // Restarts the cursor of this list and leaves it at the end. A sublist has its own cursor, so
    // the recursion does not disturb the walk here.
    for (auto* chunk = list.GetFirstSubChunk(); chunk; chunk = list.GetNextSubChunk()) {
        if (!text.empty()) text += ' ';
        RIFF::List* subList = chunk->AsList();
        text += subList ? subList->GetListTypeString() + "(" + Outline(*subList) + ")"
                        : chunk->GetChunkIDString() + ":" + std::to_string(chunk->GetSize());
    }
    return text;
}

size_t OpenDescriptors() {
    // Linux lists the open descriptors of the process here. The one used for the listing is
    // counted too, which cancels out when two counts are compared.
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

struct RiffRead : testing::Test {
    // Replaces the previous file, so references and chunk pointers from an earlier call are no
    // longer valid.
    RIFF::File& Open(std::string_view bytes) { return file.emplace(directory.Write("f", bytes)); }
    RIFF::File& OpenChunks(const Bytes& chunks) { return Open(chunks.Riff("test")); }

    // Declared before `file`, so the file is closed before the directory object is destroyed.
    TempDirectory directory;
    std::optional<RIFF::File> file;
};

TEST_F(RiffRead, FindsChunksBehindPaddingAndInsideLists) {
    auto& riff = OpenChunks(Bytes()
                                .Chunk("odd ", "abc")
                                .List("same", Bytes().Chunk("none", "").List("deep"))
                                .Chunk("odd ", "vwxyz")
                                .List("same"));

    EXPECT_EQ(riff.GetListTypeString(), "test");
    EXPECT_EQ(Outline(riff), "odd :3 same(none:0 deep()) odd :5 same()");
    EXPECT_EQ(riff.CountSubChunks(), 4);
    EXPECT_EQ(riff.CountSubChunks(FourCC("odd ")), 2);
    EXPECT_EQ(riff.CountSubLists(), 2);
    EXPECT_EQ(riff.CountSubLists(FourCC("deep")), 0);

    // Where an id occurs twice, a lookup gives the first list but the last chunk, which the next
    // lines show by the sizes 5 and 3.
    EXPECT_EQ(riff.GetSubList(FourCC("same")), riff.GetFirstSubList());
    RIFF::Chunk* last = riff.GetSubChunk(FourCC("odd "));
    EXPECT_EQ(last->GetSize(), 5);
    riff.DeleteSubChunk(last);
    EXPECT_EQ(riff.GetSubChunk(FourCC("odd "))->GetSize(), 3);
}

TEST_F(RiffRead, SeeksOutsideTheDataLandAtTheEnd) {
    RIFF::Chunk* chunk = OpenChunks(Bytes().Chunk("data", "0123456789")).GetFirstSubChunk();
    const struct {
        uint64_t where;
        RIFF::stream_whence_t whence;
        // The position expected when the seek starts at 2. From there, going back by 5 or forward
        // by UINT64_MAX is outside; the latter would wrap to 1 if simply added.
        uint32_t fromTwo;
    } cases[] = {
        {4, RIFF::seek_begin, 4},    {20, RIFF::seek_begin, 10},
        {3, RIFF::seek_forward, 5},  {UINT64_MAX, RIFF::seek_forward, 10},
        {2, RIFF::seek_backward, 0}, {5, RIFF::seek_backward, 10},
        {0, RIFF::seek_end, 9},      {9, RIFF::seek_end, 0},
        {10, RIFF::seek_end, 10},    {UINT64_MAX, RIFF::seek_backward, 10},
    };
    for (const auto& [where, whence, expected] : cases) {
        // Needed before each case, as the one before may have left the chunk at its end.
        chunk->SetPos(2);
        EXPECT_EQ(chunk->SetPos(where, whence), expected) << where << " by " << whence;
        EXPECT_EQ(chunk->GetState(), expected < 10 ? RIFF::chunk_ready : RIFF::chunk_end_reached);
    }
}

TEST_F(RiffRead, ReadsOnlyWholeWordsOfItsOwnChunk) {
    RIFF::Chunk* chunk =
        OpenChunks(Bytes().Chunk("data", Bytes().U16(1, 2).U8(3)).Chunk("next", "xx"))
            .GetFirstSubChunk();
    uint16_t words[3] = {};

    // The count times 2 wraps to 2 bytes in size_t. From offset 2 there are 3 bytes left, so one
    // whole word is read, and the position of the chunk does not move.
    EXPECT_EQ(chunk->ReadAt(2, words, SIZE_MAX / 2 + 2, 2), 1);
    EXPECT_EQ(chunk->GetPos(), 0);
    EXPECT_THAT(words, ElementsAre(2, 0, 0));
    EXPECT_EQ(chunk->Read(words, 3, 2), 2);
    EXPECT_THAT(words, ElementsAre(1, 2, 0));
    // One byte is left, too few for a word. The failed read must not consume it, as the next line
    // still gets it.
    EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { chunk->ReadUint16(); }), "End of chunk data reached.");
    EXPECT_EQ(chunk->ReadUint8(), 3);
}

TEST_F(RiffRead, FieldsAcrossBlockBoundariesReadInAnyOrder) {
    constexpr uint32_t kWords = 20000;
    // The single byte in front puts the words at odd offsets, so a word straddles any block border
    // that is a multiple of 4.
    Bytes body = Bytes().U8(0);
    for (uint32_t i = 0; i < kWords; ++i) body.U32(i * 0x01010101u);
    RIFF::Chunk* chunk = OpenChunks(Bytes().Chunk("data", body)).GetFirstSubChunk();

    for (uint32_t step = 0; step < kWords; ++step) {
        // 7919 and 20000 have no common factor, so this visits every word exactly once, in jumps
        // forwards and backwards.
        const uint32_t i = step * 7919 % kWords;
        chunk->SetPos(1 + 4 * i);
        ASSERT_EQ(chunk->ReadUint32(), i * 0x01010101u);
    }
}

TEST_F(RiffRead, OnlyTheTopChunkDecidesTheByteOrder) {
    for (const auto order : {std::endian::little, std::endian::big}) {
        // The inner chunk named "RIFX" is plain data and must not switch the byte order of what
        // follows it.
        auto& riff = OpenChunks(Bytes(order)
                                    .Chunk("RIFX", "x")
                                    .Chunk("data", Bytes(order).U32(256).U16(-2).U24(0x010203)));
        EXPECT_EQ(riff.GetChunkIDString(), "RIFF");
        ASSERT_EQ(Outline(riff), "RIFX:1 data:9");

        RIFF::Chunk* data = riff.GetSubChunk(FourCC("data"));
        EXPECT_EQ(data->ReadUint32(), 256);
        EXPECT_EQ(data->ReadInt16(), -2);
        uint8_t triple[3];
        // A word size of 3 is swapped like the others, so 0x010203 arrives with its lowest byte
        // first in both orders.
        data->ReadAt(6, triple, 1, 3);
        EXPECT_THAT(triple, ElementsAre(3, 2, 1));
    }
}

TEST_F(RiffRead, ForgedSizesAreCutToWhatIsThere) {
    const auto after = [](const Bytes& rest) {
        return Bytes().Chunk("good", "ok").Raw(rest).Riff("test");
    };
    // A chunk that claims too much keeps the bytes present in its parent, so "over" gets 2 and
    // "next" is still found. A list too short for its type, or a header cut off, is dropped and
    // ends the walk: the "abcd" behind the LIST of size 3 does not appear.
    const std::pair<String, String> cases[] = {
        {after(Bytes().Raw("huge").U32(0xFFFFFFF8).Raw("abcd")), "good:2 huge:4"},
        {after(Bytes().Raw("LIST").U32(3).Raw("typeabcd").U32(0)), "good:2"},
        {after(Bytes().Raw("LIST").U32(4).Raw("ty")), "good:2"},
        {after(Bytes().Raw("cut ").U16(0)), "good:2"},
        {after(Bytes().List("type", Bytes().Raw("over").U32(100).Raw("ab")).Chunk("next", "x")),
         "good:2 type(over:2) next:1"},
        {Bytes().Raw("RIFF").U32(0xFFFFFFFF).Raw("testdata").U32(1 << 30).Raw("abc").Str(),
         "data:3"},
        {after(Bytes()) + Bytes().Chunk("tail", "behind the top chunk").Str(), "good:2"},
    };
    for (const auto& [bytes, outline] : cases) EXPECT_EQ(Outline(Open(bytes)), outline);
}

TEST_F(RiffRead, RefusesListsNestedDeeperThan64EveryTime) {
    Bytes nested;
    // Makes 64 lists inside the top chunk, the deepest nesting allowed. The wrap further down adds
    // the 65th.
    for (int depth = 0; depth < 64; ++depth) nested = Bytes().List("deep", nested);
    EXPECT_NO_THROW(OpenChunks(nested).LoadSubChunksRecursively());

    auto& riff = OpenChunks(Bytes().List("deep", nested));
    // The second attempt shows that a list whose loading failed is not taken for loaded
    // afterwards.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { riff.Save(); }), "RIFF lists nested too deeply");
    }
}

TEST_F(RiffRead, RefusesWhatIsNoRiffFileAndKeepsNoDescriptor) {
    // A plain blocking open of a FIFO without a writer would wait forever, so this case also
    // checks that opening returns.
    ASSERT_EQ(mkfifo(directory.Path("fifo").c_str(), 0600), 0);
    const size_t before = OpenDescriptors();
    for (const String& path : {
             directory.Write("empty", ""),
             directory.Write("short", Bytes().Raw("RIFF").U32(4).Raw("abc")),
             directory.Write("other", Bytes().Raw("FORM").U32(4).Raw("test")),
             directory.Write("tiny", Bytes().Raw("RIFF").U32(3).Raw("test")),
             directory.Path("fifo"),
             directory.Path(),
         }) {
        EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { RIFF::File{path}; }), "Not a RIFF file") << path;
    }
    EXPECT_EQ(OpenDescriptors(), before);

    const String missing = directory.Path("missing");
    EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { RIFF::File{missing}; }),
              "Can't open \"" + missing + "\"");
}

TEST_F(RiffRead, CursorsSurviveEveryChangeOfTheirList) {
    Bytes chunks;
    for (const char* id : {"a   ", "b   ", "c   ", "d   ", "e   ", "f   "}) chunks.Chunk(id, "x");
    auto& riff = OpenChunks(chunks.List("list", Bytes().Chunk("deep", "x")));
    const auto chunk = [&](const char(&id)[5]) { return riff.GetSubChunk(FourCC(id)); };
    // Before the first GetFirst call a cursor points at nothing.
    EXPECT_EQ(riff.GetNextSubChunk(), nullptr);
    EXPECT_EQ(riff.GetNextSubList(), nullptr);

    // Deletes the chunk under the cursor. The next step then gives the one that followed it.
    riff.DeleteSubChunk(riff.GetFirstSubChunk());
    EXPECT_EQ(riff.GetNextSubChunk(), chunk("b   "));
    EXPECT_EQ(riff.GetNextSubChunk(), chunk("c   "));
    riff.DeleteSubChunk(chunk("b   "));
    // The order is now f c d e LIST. The cursor stays on c, so f, moved in front of it, is not met
    // again.
    riff.MoveSubChunk(chunk("f   "), chunk("c   "));
    EXPECT_EQ(riff.GetNextSubChunk(), chunk("d   "));
    // Moves the chunk under the cursor to the front. The walk goes on from its old place with e,
    // not from the new one with f.
    riff.MoveSubChunk(chunk("d   "), chunk("f   "));
    EXPECT_EQ(riff.GetNextSubChunk(), chunk("e   "));
    riff.MoveSubChunk(chunk("e   "), chunk("LIST"));
    EXPECT_EQ(riff.GetNextSubChunk(), chunk("LIST"));
    EXPECT_EQ(riff.GetNextSubChunk(), nullptr);
    // A cursor that has reached the end stays there, even when a chunk is appended.
    riff.AddSubChunk(FourCC("g   "), 1);
    EXPECT_EQ(riff.GetNextSubChunk(), nullptr);

    // This chunk belongs to the inner list, so moving or deleting it through `riff` changes
    // nothing.
    RIFF::Chunk* foreign = riff.GetFirstSubList()->GetFirstSubChunk();
    riff.MoveSubChunk(foreign, nullptr);
    riff.DeleteSubChunk(foreign);
    // "g" was added with a size of 1 but reports 0 here, where nothing has been saved.
    EXPECT_EQ(Outline(riff), "d   :1 f   :1 c   :1 e   :1 list(deep:1) g   :0");
}

TEST_F(RiffRead, ClosedFileReadsNothingUntilReopened) {
    auto& riff = OpenChunks(Bytes().Chunk("data", "ab"));
    RIFF::Chunk* chunk = riff.GetFirstSubChunk();
    chunk->ReadUint8();
    // Setting the current mode again changes nothing and keeps the position.
    EXPECT_FALSE(riff.SetMode(RIFF::stream_mode_read));
    EXPECT_EQ(chunk->GetPos(), 1);

    EXPECT_TRUE(riff.SetMode(RIFF::stream_mode_closed));
    char byte;
    EXPECT_EQ(chunk->GetState(), RIFF::chunk_closed);
    EXPECT_EQ(chunk->Read(&byte, 1, 1), 0);
    EXPECT_EQ(chunk->ReadAt(0, &byte, 1, 1), 0);
    EXPECT_EQ(chunk->LoadChunkData(), nullptr);

    riff.SetMode(RIFF::stream_mode_read_write);
    // Gives 'a' a second time: closing and reopening puts the position back to 0.
    EXPECT_EQ(chunk->ReadUint8(), 'a');

    std::filesystem::remove(riff.GetFileName());
    EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { riff.SetMode(RIFF::stream_mode_read); }),
              "Could not (re)open file \"" + riff.GetFileName() + "\" in read mode");
    // When reopening fails, the file counts as closed and not as being in the old or the requested
    // mode.
    EXPECT_EQ(riff.GetMode(), RIFF::stream_mode_closed);
}

}  // namespace
}  // namespace Varnox::test
