/*
 * Saves RIFF trees in place and under other names, and compares the files that result byte for
 * byte with images that Bytes builds. The fixture gives each test the same small file on disk,
 * with a tree opened on it. FullDisk makes a save run out of room at a chosen size, so that a test
 * can check what the failure leaves behind and then save the same tree again. Editor goes further:
 * it applies each random edit to a real tree and to a model, and its Save returns the bytes that
 * the model predicts.
 */
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <list>
#include <random>
#include <vector>

#include "sorvel/RIFF.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/TempDirectory.h"

namespace Varnox::test {
namespace {

using RIFF::FourCC;

// The same seed gives the same bytes in each run, so a failure can be repeated. Another seed gives
// other contents, which tells old bytes in a target from saved ones.
String Noise(size_t size, unsigned seed = 1) {
    std::minstd_rand random(seed);
    String bytes(size, 0);
    for (char& byte : bytes) byte = static_cast<char>(random() >> 8);
    return bytes;
}

/// While it lives, no file can grow beyond `bytes`.
class FullDisk {
public:
    // The signal has to be ignored before the limit applies: by default SIGXFSZ ends the process,
    // while an ignored one lets the write or resize fail with EFBIG. Both settings belong to the
    // whole process, not to one file or thread.
    explicit FullDisk(rlim_t bytes) : oldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        // Only the soft limit goes down. An unprivileged process could not raise a lowered hard
        // limit again, and the destructor would then fail to restore it.
        const rlimit limit{bytes, oldLimit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        // The limit goes back first, so that the old handler is not in place while the small limit
        // still applies.
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, oldHandler);
    }

private:
    void (*oldHandler)(int);
    rlimit oldLimit;
};

// The members build on each other in the order of their declaration: the texts go into the file,
// and the tree is then opened from its path. Moving `riff` up would open a path that is not set
// yet.
struct RiffSave : testing::Test {
    // With the fixture's contents the first chunk takes 8 + 5 + 1 bytes with its pad byte and the
    // list 12 + 8 + 20000, so the whole file has 12 + 14 + 20020 = 20046 bytes. The limits and
    // sizes in the tests below build on that.
    static String TwoChunks(std::string_view first, std::string_view second,
                            std::endian order = std::endian::little) {
        return Bytes(order)
            .Chunk("one ", first)
            .List("list", Bytes(order).Chunk("two ", second))
            .Riff("test");
    }
    // Both accessors search the tree anew at each call, so they follow a chunk by its id or place.
    // Two() relies on the list being the first one and holding its chunk first.
    RIFF::Chunk* One() { return riff.GetSubChunk(FourCC("one ")); }
    RIFF::Chunk* Two() { return riff.GetFirstSubList()->GetFirstSubChunk(); }

    const String one = "abcde";
    const String two = Noise(20000);
    TempDirectory directory;
    const String path = directory.Write("file", TwoChunks(one, two));
    const String otherPath = directory.Path("other");
    RIFF::File riff{path};
};

// The tree gathers the awkward shapes: a body of odd length, an empty one, a plain chunk with the
// id of a file header, and a list without children.
TEST_F(RiffSave, UntouchedTreeSavesByteForByte) {
    for (const auto order : {std::endian::little, std::endian::big}) {
        const String bytes = Bytes(order)
                                 .Chunk("odd ", "abc")
                                 .Chunk("none", "")
                                 .Chunk("RIFF", "x")
                                 .List("list", Bytes(order).List("void").Chunk("big ", two))
                                 .Riff("test");
        // The extra bytes lie beyond the size that the RIFF header states, so they belong to no
        // chunk, and saving in place has to cut them off.
        RIFF::File file(directory.Write("same", bytes + "dropped"));
        file.Save();
        EXPECT_EQ(ReadFile(file.GetFileName()), bytes);
        file.Save(otherPath);
        EXPECT_EQ(ReadFile(otherPath), bytes);
    }
}

// A tree made in memory has no path, so a plain save fails until one save has named a file. From
// then on the tree works on that file.
TEST_F(RiffSave, NewFileNeedsAPathAndGoesOnWithIt) {
    RIFF::File file(FourCC("test"));
    // Only two of the three bytes are set. The third must reach the file as zero, as the expected
    // image shows.
    std::memcpy(file.AddSubChunk(FourCC("one "), 3)->LoadChunkData(), "ab", 2);
    RIFF::Chunk* later = file.AddSubList(FourCC("list"))->AddSubChunk(FourCC("two "), 4);
    EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { file.Save(); }),
              "Could not open file \"\" in read+write mode");

    // Without a mask the new file shows the exact mode that was asked for. A mask of 077, for
    // instance, would turn 0640 into 0600 and fail the check below.
    const mode_t oldMask = umask(0);
    file.Save(otherPath);
    umask(oldMask);
    uint16_t word = 7;
    // The pointer dates from before the save and must still be good after it. The write reaches
    // the file without another save: 07 00 replaces the first two of four zero bytes.
    later->WriteUint16(&word);

    EXPECT_EQ(file.GetFileName(), otherPath);
    EXPECT_EQ(std::filesystem::status(otherPath).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(ReadFile(otherPath), TwoChunks(Bytes().Raw("ab").U8(0), Bytes().U16(7, 0)));
}

// The target starts with 50000 bytes of other noise but must end with 30046, so the save has to
// shorten it. The 10000 bytes by which the second chunk grows must be zeros, not leftovers of the
// target.
TEST_F(RiffSave, SaveAsLeavesTheSourceAndNothingOfTheTarget) {
    directory.Write("other", Noise(50000, 2));
    Two()->Resize(30000);
    riff.Save(otherPath);

    EXPECT_EQ(ReadFile(path), TwoChunks(one, two));
    EXPECT_EQ(ReadFile(otherPath), TwoChunks(one, Bytes().Raw(two).PadTo(30000)));
    EXPECT_FALSE(Two()->HasChunkData());
}

// The order affects the file's id, its size fields and words written later. Chunk bodies are plain
// bytes to the save and are copied unchanged.
TEST_F(RiffSave, ChangingTheByteOrderKeepsTheContents) {
    riff.SetByteOrder(RIFF::big_endian);
    riff.Save();
    EXPECT_EQ(ReadFile(path), TwoChunks(one, two, std::endian::big));

    uint16_t word = 0x0102;
    One()->WriteUint16(&word);
    // On a little-endian machine the write swaps the caller's variable in place and leaves it
    // swapped. Its bytes in memory are then 01 02, which is what replaces "ab" in the file.
    EXPECT_EQ(word, 0x0201);
    EXPECT_EQ(ReadFile(path), TwoChunks("\1\2cde", two, std::endian::big));
}

TEST_F(RiffSave, RefusesWritesAndSizesThatCannotWork) {
    char bytes[6] = {};
    const auto errorOfWrite = [&](size_t count) {
        return ErrorOf<RIFF::Exception>([&] { One()->Write(bytes, count, 1); });
    };
    EXPECT_EQ(errorOfWrite(1),
              "Cannot write data to chunk, file has to be opened in read+write mode first");
    riff.SetMode(RIFF::stream_mode_read_write);
    // A resize takes effect on disk only with the next save. Until then a write can reach just the
    // five bytes that the file holds, so six are refused in spite of the new size of 100.
    One()->Resize(100);
    EXPECT_EQ(errorOfWrite(6), "End of chunk reached while trying to write data");
    EXPECT_EQ(errorOfWrite(0), "POSIX IO Error while trying to write chunk data");

    EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { Two()->Resize(0); }),
              "There is at least one empty chunk (zero size): ->'RIFF'->'list'->'two '");
    EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { riff.AddSubChunk(FourCC("none"), 0); }),
              "Chunk body size must be at least 1 byte");

    // The two bodies add up to 4294967294 bytes, one less than a 32-bit size field can state. Each
    // would fit alone, but headers and pad bytes take the sum over the limit.
    One()->Resize(INT32_MAX);
    Two()->Resize(INT32_MAX);
    EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { riff.Save(); }), "File too large for the RIFF format");
    // The size has to be checked before the first byte is written, or the refused save would have
    // damaged the file.
    EXPECT_EQ(ReadFile(path), TwoChunks(one, two));
}

TEST_F(RiffSave, FullDiskChangesNothingAndTheSaveCanBeRepeated) {
    // The file ends up as long as it was, but needs room to move its contents.
    One()->Resize(5005);
    // 5005 bytes need a pad byte as well, so the new length is 12 + 5014 + 15020 = 20046, the same
    // as before.
    Two()->Resize(15000);
    // Without a chunk to go before, this one moves to the end, behind the list. Both bodies then
    // land where other contents are stored now.
    riff.MoveSubChunk(One(), nullptr);
    const String original = ReadFile(path);
    // The limit lasts for this one call, so the checks after it run without the limit.
    const auto errorOnFullDisk = [](rlim_t limit, auto save) {
        const FullDisk disk(limit);
        return ErrorOf<RIFF::Exception>(save);
    };

    directory.Write("other", "precious");
    // The new contents need 20046 bytes and do not fit. The target existed before, so it must keep
    // its old bytes, and the tree must keep its own path and mode.
    EXPECT_EQ(errorOnFullDisk(10000, [&] { riff.Save(otherPath); }),
              "Could not resize file \"" + otherPath + "\"");
    EXPECT_EQ(ReadFile(otherPath), "precious");
    EXPECT_EQ(riff.GetFileName(), path);
    EXPECT_EQ(riff.GetMode(), RIFF::stream_mode_read);

    // With the limit at the present length, existing bytes could still be overwritten and only
    // growth fails. The unchanged file thus shows that the room is claimed before anything moves.
    EXPECT_EQ(errorOnFullDisk(original.size(), [&] { riff.Save(); }),
              "Could not resize file \"" + path + "\"");
    EXPECT_EQ(ReadFile(path), original);

    // The failed attempts must not have used up the pending resizes and the move, because this
    // save has to carry them out.
    riff.Save();
    EXPECT_EQ(ReadFile(path), Bytes()
                                  .List("list", Bytes().Chunk("two ", two.substr(0, 15000)))
                                  .Chunk("one ", Bytes().Raw(one).PadTo(5005))
                                  .Riff("test"));
}

// Here the target does not exist beforehand, so the failed save has to remove what it made. One
// tree has a source file to copy from, the other exists only in memory.
TEST_F(RiffSave, FailedSaveAsTakesAwayTheFileItCreated) {
    RIFF::File unsaved(FourCC("test"));
    unsaved.AddSubChunk(FourCC("one "), 20000);
    const String newPath = directory.Path("new");
    // The reference matters: the cases are const, but the trees they refer to can still be saved,
    // and the tree that fails is the one that is saved again.
    const struct {
        RIFF::File& file;
        String bytes;
    } cases[] = {
        {riff, TwoChunks(one, two)},
        {unsaved, Bytes().Chunk("one ", String(20000, 0)).Riff("test")},
    };
    for (const auto& [file, bytes] : cases) {
        {
            // The inner braces end the limit before the second save, which needs the room.
            const FullDisk disk(10000);
            EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { file.Save(newPath); }),
                      "Could not resize file \"" + newPath + "\"");
        }
        EXPECT_FALSE(std::filesystem::exists(newPath));
        file.Save(newPath);
        EXPECT_EQ(ReadFile(newPath), bytes);
        // The next case must find no file here, or its save would count as overwriting an existing
        // one.
        std::filesystem::remove(newPath);
    }
}

TEST_F(RiffSave, SaveAsThroughALinkToNothingMakesItsTargetAndTakesOnlyThatAway) {
    namespace fs = std::filesystem;
    fs::create_directory(directory.Path("sub"));
    const String link = directory.Path("link");
    // A relative link counts from the directory that holds it, not from the working directory. In
    // the last case "link" leads to "sub/next", whose "../new" starts in "sub" and so means "new"
    // at the top.
    const struct {
        std::vector<std::pair<String, String>> links;  ///< Each link's name and what it holds.
        String target;
    } cases[] = {
        {{{"link", directory.Path("new")}}, "new"},
        {{{"link", "new"}}, "new"},
        {{{"link", "sub/new"}}, "sub/new"},
        {{{"link", "sub/next"}, {"sub/next", "../new"}}, "new"},
    };
    for (const auto& [links, name] : cases) {
        for (const auto& [at, to] : links) fs::create_symlink(to, directory.Path(at));
        const String target = directory.Path(name);
        // Each case opens the source afresh, because a successful save moves the tree to the
        // target, and that is deleted at the end of the round.
        RIFF::File file(path);
        {
            const FullDisk disk(10000);
            EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { file.Save(link); }),
                      "Could not resize file \"" + link + "\"")
                << name;
        }
        EXPECT_FALSE(fs::exists(target)) << name;

        file.Save(link);
        EXPECT_EQ(ReadFile(target), TwoChunks(one, two)) << name;
        for (const auto& [at, to] : links) {
            // Neither the failed nor the successful save may replace a link with a regular file or
            // change where it points.
            EXPECT_EQ(fs::read_symlink(directory.Path(at)), to) << name;
            fs::remove(directory.Path(at));
        }
        fs::remove(target);
    }

    // The link's target lies in a directory that does not exist. The save must give up rather than
    // create it.
    fs::create_symlink("missing/new", link);
    EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { riff.Save(link); }),
              "Could not open file \"" + link + "\" for writing");
    EXPECT_FALSE(fs::exists(directory.Path("missing")));
}

TEST_F(RiffSave, SaveAsThatFailsHalfwayLeavesTheTreeOnTheSource) {
    // The target has all its space already, so the limit only strikes in the middle of the copy.
    directory.Write("other", Noise(50000, 2));
    One()->Resize(1000);
    // The lambda is called on the spot, so the limit is gone again before the checks and the later
    // saves.
    const String error = [&] {
        const FullDisk disk(10000);
        return ErrorOf<RIFF::Exception>([&] { riff.Save(otherPath); });
    }();
    // The test does not depend on which step hits the limit, the copy or a resize, so either
    // message will do.
    EXPECT_THAT(error, testing::AnyOf("Writing Chunk data (from file) failed",
                                      "Could not resize file \"" + otherPath + "\""));
    const String nowhere = directory.Path("no/such");
    EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { riff.Save(nowhere); }),
              "Could not open file \"" + nowhere + "\" for writing");

    // This save works only if the tree still reads its bodies from the source. Had it gone over to
    // the half-written target, the second chunk would come out wrong.
    riff.Save();
    EXPECT_EQ(ReadFile(path), TwoChunks(Bytes().Raw(one).PadTo(1000), two));
}

TEST_F(RiffSave, SourceThatHasLostItsEndIsNotSavedAsZeros) {
    // The structure is read while the file is still whole. The cut at 10000 then falls inside the
    // second chunk, whose body starts at byte 46, so 9954 of its 20000 bytes remain.
    riff.LoadSubChunksRecursively();
    std::filesystem::resize_file(path, 10000);
    EXPECT_EQ(ErrorOf<RIFF::Exception>([&] { riff.Save(); }),
              "Writing Chunk data (from file) failed");
    // The failed save must not have grown the file back to its old length either, since that would
    // fill the lost part with zeros.
    EXPECT_EQ(std::filesystem::file_size(path), 10000);
}

/// Makes the same random edits to a file and to a plain model of it.
class Editor {
public:
    Editor(unsigned seed, const TempDirectory& directory) : random(seed), directory(directory) {}

    // Goes down from the top with an even chance at each level and stops early when it picks a
    // plain chunk. At the place it reaches, it adds, deletes, moves or changes one child.
    void Edit() {
        Node* parent = &top;
        while (!parent->children.empty() && Below(2)) {
            Node& child = *AnyChild(*parent);
            if (!child.List()) break;
            parent = &child;
        }
        // An empty list leaves nothing but adding, and AnyChild must not be asked about it: it
        // would take a remainder by zero.
        if (parent->children.empty() || Below(3) == 0) return Add(*parent);

        const auto child = AnyChild(*parent);
        switch (Below(6)) {
            case 0:
                // The library goes first, because erasing the node would destroy the pointer that
                // this call needs.
                parent->List()->DeleteSubChunk(child->chunk);
                parent->children.erase(child);
                break;
            case 1:
            case 2: {
                // This can be the very child that moves, or the one after it. The splice then
                // changes nothing, and the library has to agree.
                const auto before = AnyChild(*parent);
                parent->List()->MoveSubChunk(child->chunk, before->chunk);
                parent->children.splice(before, parent->children, child);
                break;
            }
            default:
                if (!child->List()) Change(*child);
        }
    }

    /// Saves in one of the ways there are, and returns what the file must hold now.
    String Save() {
        // Now and then the file is closed beforehand, so the save has to open it again by itself.
        if (Below(4) == 0) file.SetMode(RIFF::stream_mode_closed);
        if (file.GetFileName().empty() || Below(3) == 0) {
            // Half the time this is the open file, under its own name or another.
            file.Save(directory.Path(String(Below(2) ? "./" : "") + (Below(2) ? "a" : "b")));
        } else {
            file.Save();
        }
        // The model drops its tails only now, after the save, because until then a growing chunk
        // could bring them back.
        return Settle(top).Riff("test");
    }

    // It must be declared before `top`, which takes its address.
    RIFF::File file{FourCC("test")};

private:
    struct Node {
        RIFF::List* List() const { return chunk->AsList(); }

        RIFF::Chunk* chunk;
        // The size after the next save. What the chunk reports as its size is the one on disk
        // until then.
        size_t size = 0;
        String data{};  ///< A chunk that shrinks keeps its tail until the save.
        // A std::list lets a move relink a node with all its children without copying them, and
        // the other nodes stay where they are.
        std::list<Node> children{};
    };

    size_t Below(size_t limit) { return random() % limit; }
    // Half the sizes are at most 10 and the rest go up to 10000, odd and even alike. Zero is left
    // out because the library refuses empty chunks.
    size_t AnySize() { return 1 + Below(Below(2) ? 10 : 10000); }
    std::list<Node>::iterator AnyChild(Node& node) {
        return std::next(node.children.begin(), Below(node.children.size()));
    }

    void Add(Node& parent) {
        if (Below(4) == 0) {
            parent.children.push_back({parent.List()->AddSubList(FourCC("list"))});
        } else {
            const size_t size = AnySize();
            parent.children.push_back({parent.List()->AddSubChunk(FourCC("data"), size), size});
            Fill(parent.children.back());
        }
    }

    void Change(Node& node) {
        // This is zero for a chunk added since the last save. It has no place in the file yet, so
        // it can only be resized or filled in memory.
        const size_t sizeOnDisk = node.chunk->GetSize();
        if (Below(2)) {
            node.size = AnySize();
            node.chunk->Resize(node.size);
        } else if (Below(2) && sizeOnDisk > 0) {
            String bytes = Noise(sizeOnDisk, random());
            // The write covers the size on disk even if a smaller size is pending: with 100 bytes
            // on disk and 40 wanted, the model takes over all 100.
            node.data.replace(0, sizeOnDisk, bytes);
            // An earlier write leaves the position at its end, where the next one would be
            // refused.
            node.chunk->SetPos(0);
            node.chunk->Write(bytes.data(), bytes.size(), 1);
        } else {
            Fill(node);
        }
    }

    void Fill(Node& node) {
        const String bytes = Noise(node.size, random());
        node.data.replace(0, node.size, bytes);
        // The buffer has to offer the new size at once, even if the resize behind it has not been
        // saved.
        std::memcpy(node.chunk->LoadChunkData(), bytes.data(), bytes.size());
    }

    Bytes Settle(Node& list) {
        Bytes bytes;
        for (Node& node : list.children) {
            if (node.List()) {
                bytes.List("list", Settle(node));
                continue;
            }
            // What the save does to a body happens here to the model: a chunk resized from 3 to 5
            // bytes gains two zeros, and one that shrank loses its tail.
            node.data.resize(node.size);
            bytes.Chunk("data", node.data);
            // About a third of the bodies stay in memory, so later edits and saves meet loaded and
            // unloaded chunks side by side.
            if (Below(3) > 0) node.chunk->ReleaseChunkData();
        }
        return bytes;
    }

    std::mt19937 random;
    const TempDirectory& directory;
    Node top{&file};
};

TEST_F(RiffSave, AnySequenceOfEditsKeepsEveryByte) {
    for (unsigned seed = 0; seed < 20; ++seed) {
        // Each seed starts with a new tree, but the directory stays, so its first save may well
        // overwrite a file of an earlier seed.
        Editor editor(seed, directory);
        for (int save = 0; save < 15; ++save) {
            for (int edit = 0; edit < 6; ++edit) editor.Edit();
            const String expected = editor.Save();
            // Comparing to a bool keeps a failure to the seed and the save, instead of printing
            // two whole files.
            ASSERT_TRUE(ReadFile(editor.file.GetFileName()) == expected)
                << "seed " << seed << ", save " << save;
        }
    }
}

}  // namespace
}  // namespace Varnox::test
