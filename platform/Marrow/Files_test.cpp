// Disk and memory files, archives, path helpers and the safe replacement of files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/File.h"
#include "platform/Marrow/FileSystem.h"
#include "platform/Marrow/MemoryFile.h"

using namespace Mrw;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A fresh folder for one test, removed afterwards.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        // mkdtemp replaces the six X characters inside this string, so after the call pattern
        // holds the real folder name. An unset or empty TMPDIR falls back to /tmp.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumen-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        // The error code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string PathOf(const std::string& name) const { return m_dir + "/" + name; }
    CUnicodeString NameOf(const std::string& name) const {
        return CUnicodeString::FromUtf8(PathOf(name));
    }
    void WriteBytes(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes ReadBytes(const std::string& name) const {
        // A file that cannot be opened gives an empty result, the same as an empty file. The
        // stream takes no flock, so it can read a file that a CFile holds locked.
        std::ifstream in(PathOf(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        // The directory iterator gives names in no fixed order, so they are sorted before tests
        // compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_dir;
};

// Runs f and answers the identifier of the CErrorException it raised; "" when it returned,
// "other" for any other exception.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const CErrorException& e) {
        return e.Id().ToUtf8();
    } catch (...) {
        return "other";
    }
    return "";
}

// One value of every primitive.
struct Sample {
    std::int8_t i8 = 0;
    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    std::vector<std::int32_t> smalls;
    CUnicodeString text;
    std::string narrow;
    CUnicodeString className;
    Bytes raw;
    // The comparison covers the members one by one, so a field added here takes part in the
    // round-trip checks as soon as MakeSample, Store and Load handle it.
    bool operator==(const Sample&) const = default;
};

// Fills the fields with limits and awkward values. With large set, the strings and the raw block
// grow past the small buffers used by the tests, while the short form keeps the tests that try
// every offset quick.
Sample MakeSample(bool large) {
    Sample s;
    s.i8 = -128;
    s.u8 = 0xFF;
    s.i16 = -2;
    s.u16 = 0xBEEF;
    s.i32 = INT32_MIN;
    s.u32 = 0xDEADBEEF;
    s.i64 = INT64_MIN + 5;
    s.u64 = 0x0102030405060708ull;
    // The values stand on both sides of the one-byte limit: 0, 1 and 254 take one byte each, the
    // other five take five bytes each, so the list fills 28 bytes after its count.
    s.smalls = {0, 1, 254, 255, 256, -1, INT32_MIN, INT32_MAX};
    // A surrogate pair, an unpaired surrogate and a zero unit survive as units.
    s.text = CUnicodeString(u"A\u00E9\u0416", 3) + CUnicodeString(u"\xD83D\xDE00\xDC00\0z", 5);
    // The length is given because the literal has a zero byte inside, at which a plain C string
    // would end after "nar".
    s.narrow = std::string("nar\0row\xFF", 8);
    s.className = u"Spl.Assembly";
    s.raw = {1, 2, 3, 0, 255, 7, 9};
    if (large) {
        // The text grows from 8 to 5008 units, which is 10016 bytes: more than a 4096-byte buffer
        // and less than a 100000-byte one.
        for (int i = 0; i < 5000; ++i) s.text += static_cast<char16_t>(0x0400 + i % 700);
        s.narrow.append(3000, 'q');
        s.raw.resize(10000);
        // The cast keeps the low eight bits, so the bytes run 0, 31, 62 and so on, with 9 * 31 =
        // 279 stored as 23. A shifted or repeated block would show up in the comparison.
        for (std::size_t i = 0; i < s.raw.size(); ++i) s.raw[i] = static_cast<std::uint8_t>(i * 31);
    }
    return s;
}

// The order of these calls is the format. The archive stores no field names or types, so Load has
// to read the same fields in the same order.
void Store(CArchive& ar, const Sample& s) {
    ar << s.i8 << s.u8 << s.i16 << s.u16 << s.i32 << s.u32 << s.i64 << s.u64;
    ar.WriteCount(s.smalls.size());
    for (std::int32_t v : s.smalls) ar.WriteSmallValue(v);
    ar << s.text << s.narrow;
    ar.WriteClassName(s.className);
    ar.WriteCount(s.raw.size());
    ar.Write(s.raw.data(), s.raw.size());
}

Sample Load(CArchive& ar) {
    Sample s;
    ar >> s.i8 >> s.u8 >> s.i16 >> s.u16 >> s.i32 >> s.u32 >> s.i64 >> s.u64;
    // The argument is the least number of bytes one element takes. A count that the rest of the
    // file cannot hold is refused before resize asks for memory, which the corruption tests depend
    // on.
    s.smalls.resize(ar.ReadCount(1));
    for (std::int32_t& v : s.smalls) v = ar.ReadSmallValue();
    ar >> s.text >> s.narrow;
    s.className = ar.ReadClassName();
    s.raw.resize(ar.ReadCount(1));
    ar.Read(s.raw.data(), s.raw.size());
    return s;
}

Bytes StoreToMemory(const Sample& s, int bufferSize = 4096) {
    Bytes blob;
    CMemoryFile file(blob);
    CArchive ar(file, CArchive::store, bufferSize);
    Store(ar, s);
    // Close moves the last buffered bytes into blob before the return statement uses it. Left to
    // the destructor, that write would come after the return value was formed.
    ar.Close();
    return blob;
}

// The separate size lets a caller offer only the first part of bytes, which is how the truncation
// test cuts an archive without copying it. The file name is there for error messages.
Sample LoadFromMemory(const Bytes& bytes, std::size_t size, int bufferSize = 4096) {
    CMemoryFile file(bytes.data(), size);
    file.SetFileName(u"sample");
    CArchive ar(file, CArchive::load, bufferSize);
    return Load(ar);
}

}  // namespace

// The byte layout of each primitive, as the table in Archive.h gives it, both ways.
TEST(ArchiveFormat, PrimitivesHaveTheDocumentedBytes) {
    struct Case {
        const char* what;
        std::function<void(CArchive&)> write;
        Bytes bytes;
        std::function<bool(CArchive&)> readBack;
    };
    // 0xFF marks the long form of a small value, so 254 is the last value to fit one byte and 255
    // becomes FF FF 00 00 00. 300 is 0x012C and is stored low byte first as FF 2C 01 00 00. A
    // string's prefix counts units, so three UTF-16 units are followed by six bytes.
    const Case cases[] = {
        {"int8 -2", [](CArchive& a) { a << std::int8_t(-2); }, {0xFE},
         [](CArchive& a) { return a.ReadInt<std::int8_t>() == -2; }},
        {"uint16", [](CArchive& a) { a << std::uint16_t(0x1234); }, {0x34, 0x12},
         [](CArchive& a) { return a.ReadInt<std::uint16_t>() == 0x1234; }},
        {"int32 -2", [](CArchive& a) { a << std::int32_t(-2); }, {0xFE, 0xFF, 0xFF, 0xFF},
         [](CArchive& a) { return a.ReadInt<std::int32_t>() == -2; }},
        {"uint64", [](CArchive& a) { a << std::uint64_t(0x0102030405060708ull); },
         {8, 7, 6, 5, 4, 3, 2, 1},
         [](CArchive& a) { return a.ReadInt<std::uint64_t>() == 0x0102030405060708ull; }},
        {"small 0", [](CArchive& a) { a.WriteSmallValue(0); }, {0x00},
         [](CArchive& a) { return a.ReadSmallValue() == 0; }},
        {"small 254", [](CArchive& a) { a.WriteSmallValue(254); }, {0xFE},
         [](CArchive& a) { return a.ReadSmallValue() == 254; }},
        {"small 255", [](CArchive& a) { a.WriteSmallValue(255); }, {0xFF, 0xFF, 0, 0, 0},
         [](CArchive& a) { return a.ReadSmallValue() == 255; }},
        {"small -1", [](CArchive& a) { a.WriteSmallValue(-1); }, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         [](CArchive& a) { return a.ReadSmallValue() == -1; }},
        {"small min", [](CArchive& a) { a.WriteSmallValue(INT32_MIN); }, {0xFF, 0, 0, 0, 0x80},
         [](CArchive& a) { return a.ReadSmallValue() == INT32_MIN; }},
        {"count 300", [](CArchive& a) { a.WriteCount(300); }, {0xFF, 0x2C, 0x01, 0, 0},
         [](CArchive& a) { return a.ReadCount(0) == 300; }},
        {"utf-16", [](CArchive& a) { a << CUnicodeString(u"A\u00E9\u0416"); },
         {3, 0x41, 0, 0xE9, 0, 0x16, 0x04},
         [](CArchive& a) { return a.ReadUnicodeString() == CUnicodeString(u"A\u00E9\u0416"); }},
        {"empty utf-16", [](CArchive& a) { a << CUnicodeString(); }, {0},
         [](CArchive& a) { return a.ReadUnicodeString().IsEmpty(); }},
        {"8-bit", [](CArchive& a) { a << std::string("a\0b", 3); }, {3, 'a', 0, 'b'},
         [](CArchive& a) { return a.ReadString() == std::string("a\0b", 3); }},
        {"class name", [](CArchive& a) { a.WriteClassName(u"Spl.Assembly"); },
         {12, 'S', 'p', 'l', '.', 'A', 's', 's', 'e', 'm', 'b', 'l', 'y'},
         [](CArchive& a) { return a.ReadClassName() == CUnicodeString(u"Spl.Assembly"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes blob;
        CMemoryFile out(blob);
        // A buffer of three bytes is shorter than an int32 or a long small value, so those values
        // are split over several buffer fills in both directions.
        CArchive store(out, CArchive::store, 3);
        c.write(store);
        store.Close();
        EXPECT_EQ(blob, c.bytes);

        // Reading starts from the expected bytes and not from blob, so a writer and a reader that
        // share one mistake cannot cover for each other.
        CMemoryFile in(c.bytes.data(), c.bytes.size());
        CArchive loadAr(in, CArchive::load, 3);
        EXPECT_TRUE(c.readBack(loadAr));
        // Nothing left over shows that the reader consumed exactly what belongs to the value.
        EXPECT_EQ(loadAr.GetBytesLeft(), 0u);
    }
    // The long form of a short value is read as well.
    const Bytes longZero = {0xFF, 7, 0, 0, 0};
    // The marker 0xFF is followed by 7, 0, 0, 0, which is 7 with the low byte first, though the
    // writer would store 7 as a single byte.
    CMemoryFile in(longZero.data(), longZero.size());
    CArchive ar(in, CArchive::load);
    EXPECT_EQ(ar.ReadSmallValue(), 7);
}

// Every primitive through memory and disk files, with buffers smaller and larger than the
// values, so that values straddle buffer ends and large blocks bypass the buffer.
TEST_F(FilesTest, EveryPrimitiveRoundTripsThroughMemoryAndDisk) {
    const Sample sample = MakeSample(true);
    // A size of 1 or 3 splits values, 512 and 4096 are smaller than the text and the raw block,
    // and 100000 holds the whole sample at once.
    for (int bufferSize : {1, 3, 512, 4096, 100000}) {
        SCOPED_TRACE(bufferSize);
        const Bytes blob = StoreToMemory(sample, bufferSize);
        EXPECT_EQ(LoadFromMemory(blob, blob.size(), bufferSize), sample);

        const CUnicodeString name = NameOf("sample.bin");
        {
            CFile file(name, CFile::openWrite | CFile::shareExclusive | CFile::openCreate);
            CArchive ar(file, CArchive::store, bufferSize);
            Store(ar, sample);
            // The archive has to be closed first, because its buffer goes out through the file and
            // a closed file refuses the write.
            ar.Close();
            file.Close();
        }
        EXPECT_EQ(ReadBytes("sample.bin"), blob);  // one encoding whatever the file
        // This shared lock is granted only because the writer's exclusive lock ended with its
        // block; with both files open the call would raise ERR_CANT_OPEN_FILE.
        CFile file(name, CFile::openRead | CFile::shareDenyWrite);
        CArchive ar(file, CArchive::load, bufferSize);
        EXPECT_EQ(Load(ar), sample);
        EXPECT_EQ(ar.GetBytesLeft(), 0u);
    }
}

// A valid archive cut at every length fails with ERR_BAD_ARCHIVE, on memory and on disk.
TEST_F(FilesTest, TruncationAtEveryOffsetIsABadArchive) {
    // The small sample keeps this affordable, since each offset means a file written, opened and
    // read again.
    const Bytes blob = StoreToMemory(MakeSample(false));
    ASSERT_GT(blob.size(), 50u);
    // The loop starts at an empty archive and stops one byte short of the full one, which would
    // load without an error.
    for (std::size_t cut = 0; cut < blob.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(ErrorOf([&] { LoadFromMemory(blob, cut, 7); }), "ERR_BAD_ARCHIVE");

        WriteBytes("cut.bin", Bytes(blob.begin(), blob.begin() + static_cast<long>(cut)));
        // The identifier stays empty when Load returns normally, so a cut that goes unnoticed
        // fails the comparison below.
        std::string id;
        CFile file(NameOf("cut.bin"), CFile::openRead);
        CArchive ar(file, CArchive::load, 16);
        try {
            Load(ar);
        } catch (const CErrorException& e) {
            id = e.Id().ToUtf8();
            EXPECT_EQ(e.Param(0), NameOf("cut.bin"));  // the archive names its file
        }
        EXPECT_EQ(id, "ERR_BAD_ARCHIVE");
    }
}

// Random byte changes of a valid archive either read or fail with ERR_BAD_ARCHIVE.
TEST(ArchiveCorruption, ChangedBytesReadOrFailCleanly) {
    const Bytes valid = StoreToMemory(MakeSample(false));
    // The seed is fixed and the standard defines the sequence of mt19937, so a round number from a
    // failure message leads to the same bytes again.
    std::mt19937 random(20240611);
    int failures = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = valid;
        const int changes = 1 + static_cast<int>(random() % 3);
        // Two changes may hit one byte, and a new value may equal the old one, so a round can
        // leave the archive valid. This is why reading without an error is accepted too.
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        const std::string id = ErrorOf([&] { LoadFromMemory(bytes, bytes.size(), 5); });
        // A crash aside, this is the check for the wrong kind of failure: memory exhaustion or an
        // internal error would come back as some other text. ASSERT stops at the first such round.
        ASSERT_TRUE(id.empty() || id == "ERR_BAD_ARCHIVE") << "round " << round << ": " << id;
        failures += !id.empty();
    }
    EXPECT_GT(failures, 0);  // the changes did reach the checks
}

// Hand-made bad streams, each refused by the reader named.
TEST(ArchiveCorruption, BadLengthsAndNamesAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(CArchive&)> read;
    };
    // Each row breaks one rule. Three records of at least 4 bytes need 12 bytes where 8 remain;
    // two UTF-16 units need 4 bytes where 3 remain; and FF 00 00 00 80 is INT32_MIN, which no
    // length can be.
    const Case cases[] = {
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, [](CArchive& a) { a.ReadCount(); }},
        {"negative string length", {0xFF, 0, 0, 0, 0x80}, [](CArchive& a) { a.ReadString(); }},
        {"string longer than the file", {5, 'a', 'b'}, [](CArchive& a) { a.ReadString(); }},
        {"odd utf-16 body", {2, 'a', 0, 'b'}, [](CArchive& a) { a.ReadUnicodeString(); }},
        {"count of records beyond the file", {3, 0, 0, 0, 0, 0, 0, 0, 0},
         [](CArchive& a) { a.ReadCount(4); }},
        {"empty class name", {0}, [](CArchive& a) { a.ReadClassName(); }},
        {"control byte in a class name", {2, 'A', 0x01}, [](CArchive& a) { a.ReadClassName(); }},
        {"high byte in a class name", {2, 'A', 0xC3}, [](CArchive& a) { a.ReadClassName(); }},
        {"short small value", {0xFF, 1, 0}, [](CArchive& a) { a.ReadSmallValue(); }},
        {"short int64", {1, 2, 3, 4, 5, 6, 7}, [](CArchive& a) { a.ReadInt<std::int64_t>(); }},
        {"empty file", {}, [](CArchive& a) { a.ReadInt<std::uint8_t>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMemoryFile file(c.bytes.data(), c.bytes.size());
        CArchive ar(file, CArchive::load);
        EXPECT_EQ(ErrorOf([&] { c.read(ar); }), "ERR_BAD_ARCHIVE");
    }
    // CheckCount for format readers that read their counts as fixed integers.
    const Bytes eight(8);
    CMemoryFile file(eight.data(), eight.size());
    CArchive ar(file, CArchive::load);
    // Two records of 4 bytes fill the eight bytes exactly, so the limit itself is allowed and one
    // record more is not.
    EXPECT_EQ(ErrorOf([&] { ar.CheckCount(2, 4); }), "");
    EXPECT_EQ(ErrorOf([&] { ar.CheckCount(3, 4); }), "ERR_BAD_ARCHIVE");
    // The product of this count and size does not fit 64 bits, and the call still has to refuse
    // it.
    EXPECT_EQ(ErrorOf([&] { ar.CheckCount(UINT64_MAX, 2); }), "ERR_BAD_ARCHIVE");
}

namespace {

// Bytes of the address space the process holds, from /proc.
std::uint64_t AddressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The text after the seven characters of "VmSize:" is a number in kB; stoull skips the blanks
    // before it and stops at the unit. A line with 2048 kB gives 2097152 bytes. Without such a
    // line the answer is 0, which the test below checks for.
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

}  // namespace

// A length prefix far beyond the file is refused before memory is taken: in a child whose
// address space may grow by 128 MB only, prefixes of 256 MB and 2 GB raise ERR_BAD_ARCHIVE
// instead of exhausting memory.
TEST(ArchiveLimits, HugeLengthPrefixDoesNotAllocate) {
    const std::uint64_t inUse = AddressSpaceInUse();
    ASSERT_GT(inUse, 0u);
    // Pending output is written before the fork, so that the child does not inherit a copy of it
    // and print it a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // The child works without test assertions, whose results would stay in its own memory, and
    // reports through its exit status. It leaves by _exit so that the parent's exit handlers and
    // static destructors do not run twice.
    if (child == 0) {
        rlimit limit;
        ::getrlimit(RLIMIT_AS, &limit);
        // Only the soft limit is changed, to the present use plus 134217728 bytes. The limit
        // belongs to the child's process, so the other tests keep theirs.
        limit.rlim_cur = inUse + (128u << 20);
        // 100 cannot be mistaken for a count of wrong answers, since two prefixes and three
        // readers give at most 6.
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(100);
        int wrong = 0;
        // The lengths are 0x7FFFFFFF and 0x10000000, low byte first after the marker. The second
        // is 256 MB, already twice the allowance.
        const Bytes prefixes[] = {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, {0xFF, 0, 0, 0, 0x10}};
        const std::function<void(CArchive&)> readers[] = {
            [](CArchive& a) { a.ReadString(); },
            [](CArchive& a) { a.ReadUnicodeString(); },
            [](CArchive& a) { a.ReadCount(8); },
        };
        for (const Bytes& prefix : prefixes) {
            for (const auto& read : readers) {
                Bytes bytes = prefix;
                // The bytes after the five of the prefix are filler, so 59 bytes stand where the
                // prefix promises at least 268435456.
                bytes.resize(64, 'x');
                CMemoryFile file(bytes.data(), bytes.size());
                CArchive ar(file, CArchive::load);
                // An attempt to allocate would raise std::bad_alloc, which ErrorOf turns into
                // "other", so it counts as wrong like a missing error does.
                wrong += ErrorOf([&] { read(ar); }) != "ERR_BAD_ARCHIVE";
            }
        }
        ::_exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit status exists only when the child ended by itself, so this is asserted before the
    // status is read; the signal number in the message is meaningful in the other case.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "readers that did not refuse the prefix";
}

namespace {

// A source of unknown length: the given bytes, then zeros without end.
class CEndlessFile : public CFileBase {
public:
    explicit CEndlessFile(Bytes head) : m_head(std::move(head)) {}
    // A request is filled completely every time, so the reader sees no end of file and has to stop
    // by its own limit.
    std::size_t Read(void* buffer, std::size_t count) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (std::size_t i = 0; i < count; ++i, ++m_pos)
            out[i] = m_pos < m_head.size() ? m_head[m_pos] : 0;
        m_read += count;
        return count;
    }
    // The tests use this source for loading only, so a write means the archive went the wrong way.
    void Write(const void*, std::size_t) override { ADD_FAILURE(); }
    std::uint64_t Seek(std::int64_t, SeekFrom) override { return m_pos; }
    std::uint64_t GetPosition() const override { return m_pos; }
    // The 0 says nothing about the data, and HasKnownLength below answers false to tell the
    // archive so. An archive that relied on it would refuse even the first byte.
    std::uint64_t GetLength() const override { return 0; }
    void SetLength(std::uint64_t) override {}
    void Flush() override {}
    void Close() override {}
    bool IsOpen() const override { return true; }
    bool HasKnownLength() const override { return false; }
    CUnicodeString GetFileName() const override { return u"pipe"; }
    // Total of the bytes handed out, public so that a test can tell whether a string's body was
    // read or refused beforehand.
    std::uint64_t m_read = 0;

private:
    Bytes m_head;
    std::uint64_t m_pos = 0;
};

}  // namespace

TEST(ArchiveLimits, UnknownLengthIsBoundedByTheCap) {
    // The prefix announces 0x7FFFFFFF bytes. The source would supply them all, so only the
    // archive's cap can refuse the length.
    CEndlessFile huge({0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    CArchive a(huge, CArchive::load, 64);
    EXPECT_EQ(ErrorOf([&] { a.ReadString(); }), "ERR_BAD_ARCHIVE");
    // 64 is the archive's buffer size, so at most a single buffer fill was taken, the one that
    // contained the prefix.
    EXPECT_LE(huge.m_read, 64u);  // refused before the body was read

    // The prefix is 0x03E8, low byte first. The body is longer than the buffer and consists of the
    // zeros that follow the head, so it proves that an unknown length does not stop ordinary
    // reads.
    CEndlessFile small({0xFF, 0xE8, 0x03, 0, 0});  // 1000 bytes
    CArchive b(small, CArchive::load, 64);
    EXPECT_EQ(b.ReadString(), std::string(1000, '\0'));
}

TEST(Archive, VersionAndFormatChecksNameTheFile) {
    const Bytes none;
    // The file holds no bytes, so the version checks cannot depend on data in it; the versions
    // come from the arguments.
    CMemoryFile file(none.data(), 0);
    file.SetFileName(u"patterns.spt");
    CArchive ar(file, CArchive::load);
    // The version comes first and then the lowest and highest accepted ones. Both ends belong to
    // the range, so 33 passes 33 to 33, while 34 is above 0 to 33 and -1 is below 0 to 6.
    EXPECT_EQ(ErrorOf([&] { ar.CheckVersion(33, 33, 33); }), "");
    EXPECT_EQ(ErrorOf([&] { ar.CheckVersion(34, 0, 33); }), "ERR_BAD_ARCHIVE_VERSION");
    EXPECT_EQ(ErrorOf([&] { ar.CheckVersion(-1, 0, 6); }), "ERR_BAD_ARCHIVE_VERSION");
    EXPECT_EQ(ErrorOf([&] { ar.Check(false); }), "ERR_BAD_ARCHIVE");
    try {
        ar.ThrowBadVersion();
    } catch (const CErrorException& e) {
        EXPECT_EQ(e.Param(0), CUnicodeString(u"patterns.spt"));
    }
}

TEST(Archive, DirectionAndLifetime) {
    Bytes blob;
    {
        CMemoryFile file(blob);
        // The archive is declared after the file and so destroyed before it, which lets its
        // destructor write to a file that still exists.
        CArchive ar(file, CArchive::store, 16);
        EXPECT_TRUE(ar.IsStoring());
        EXPECT_THROW(ar.ReadInt<int>(), CInternalError);
        ar << std::int32_t(5);
        // Not closed: the destructor writes the buffer out.
    }
    EXPECT_EQ(blob, (Bytes{5, 0, 0, 0}));

    // An exception passing by drops the buffered bytes instead of writing half a record.
    Bytes dropped;
    try {
        CMemoryFile file(dropped);
        CArchive ar(file, CArchive::store, 16);
        // Four bytes do not fill the 16-byte buffer, so nothing has reached the file when the
        // exception starts, and whatever appears in dropped would come from the destructor.
        ar << std::int32_t(5);
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(dropped.empty());

    CMemoryFile in(blob.data(), blob.size());
    CArchive ar(in, CArchive::load);
    EXPECT_TRUE(ar.IsLoading());
    EXPECT_THROW(ar.WriteSmallValue(1), CInternalError);
    // Closing ends the archive's use, so even a read in the right direction is an internal error
    // afterwards.
    ar.Close();
    EXPECT_THROW(ar.ReadInt<int>(), CInternalError);

    // Writing a name that a reader would refuse is the writer's fault.
    Bytes names;
    CMemoryFile out(names);
    CArchive store(out, CArchive::store);
    // These are the names that ReadClassName refuses: an empty one and one with a letter outside
    // ASCII. Stopping them at the writer keeps an unreadable archive from being made.
    EXPECT_THROW(store.WriteClassName(u""), CInternalError);
    EXPECT_THROW(store.WriteClassName(u"Ж"), CInternalError);
    EXPECT_THROW(CArchive(out, CArchive::store, 0), CInternalError);
}

TEST(MemoryFile, BlobsViewsAndBounds) {
    Bytes blob = {1, 2, 3};
    // The file works on blob itself, so the test can look at the vector after each call without
    // closing the file.
    CMemoryFile file(blob);
    EXPECT_EQ(file.GetLength(), 3u);
    file.Seek(2, CFileBase::begin);
    const std::uint8_t more[] = {9, 8, 7};
    // Writing three bytes at position 2 replaces the old 3 and appends two more, which makes the
    // length 5.
    file.Write(more, 3);  // past the end: the blob grows
    EXPECT_EQ(blob, (Bytes{1, 2, 9, 8, 7}));
    file.SetLength(2);
    EXPECT_EQ(blob, (Bytes{1, 2}));
    // The position was 5 and is drawn back to the new end. A disk file differs: it keeps a
    // position past its end after such a cut.
    EXPECT_EQ(file.GetPosition(), 2u);
    // A memory file allows no position outside its bytes, neither one past the end nor, as the
    // next line tries, 2 - 3 = -1. A disk file answers a position before the start with
    // ERR_FILE_IO.
    EXPECT_THROW(file.Seek(1, CFileBase::end), CInternalError);
    EXPECT_THROW(file.Seek(-3, CFileBase::current), CInternalError);
    file.Close();
    EXPECT_THROW(file.GetLength(), CInternalError);

    const std::uint8_t bytes[] = {4, 5};
    // Built from a pointer to constant bytes and a size, the file is a read-only view, so the
    // write below is refused.
    CMemoryFile view(bytes, sizeof bytes);
    std::uint8_t got[4] = {};
    EXPECT_EQ(view.Read(got, 4), 2u);  // a short read at the end
    EXPECT_EQ(got[1], 5);
    EXPECT_EQ(ErrorOf([&] { view.Write(bytes, 1); }), "ERR_FILE_IO");
}

// Open flags as stored callers use them, one row each.
TEST_F(FilesTest, OpenFlagsCreateTruncateAndRefuse) {
    struct Case {
        const char* what;
        bool exists;  // "old" holds the bytes "abc" before the open
        unsigned flags;
        const char* error;   // raised by Open, or ""
        int lengthAfter;     // -1: not checked
    };
    // The flags are sums of the values in File.h. 0x2091 is write, unshared, not inherited and no
    // truncation, with no create flag, so a missing file stays an error. 0x1012 is read and write,
    // unshared, create; 0x3012 adds the flag that keeps the contents.
    const Case cases[] = {
        {"read, missing", false, 0x20, "ERR_CANT_OPEN_FILE", -1},
        {"write without create, missing", false, 0x2091, "ERR_CANT_OPEN_FILE", -1},
        {"write without create keeps the contents", true, 0x2091, "", 3},
        {"create empties", true, 0x1012, "", 0},
        {"create without truncating keeps", true, 0x3012, "", 3},
        {"create without truncating, missing", false, 0x3012, "", 0},
        {"read-only open", true, 0x20 | 0x80, "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a known state, since the rows before it may have created, emptied
        // or kept the file.
        std::filesystem::remove(PathOf("old"));
        if (c.exists) WriteBytes("old", {'a', 'b', 'c'});
        CFile file;
        EXPECT_EQ(ErrorOf([&] { file.Open(NameOf("old"), c.flags); }), c.error);
        // An empty error text means that the row expects the open to succeed; after a refused open
        // the object has to be closed.
        EXPECT_EQ(file.IsOpen(), *c.error == 0);
        if (c.lengthAfter >= 0) {
            // The length is asked both through the descriptor and by path, to show that the opened
            // file is the one in the folder.
            EXPECT_EQ(file.GetLength(), static_cast<std::uint64_t>(c.lengthAfter));
            EXPECT_EQ(std::filesystem::file_size(PathOf("old")), static_cast<std::uintmax_t>(c.lengthAfter));
        }
        // This also runs for rows whose open failed, where closing a closed file does nothing.
        file.Close();
        EXPECT_EQ(file.GetHandle(), -1);
    }
}

TEST_F(FilesTest, ErrorsCarryTheNameAndTheSystemReason) {
    try {
        CFile file(NameOf("missing"), CFile::openRead);
        ADD_FAILURE();
    } catch (const CErrorException& e) {
        EXPECT_EQ(e.Id(), CUnicodeString(u"ERR_CANT_OPEN_FILE"));
        EXPECT_EQ(e.Param(0), NameOf("missing"));
        // The second parameter is the system's own text for the error number, with nothing added.
        EXPECT_EQ(e.Param(1).ToUtf8(), std::strerror(ENOENT));
    }
    // A folder is not a file, though the system would open it for reading.
    EXPECT_EQ(ErrorOf([&] { CFile f(CUnicodeString::FromUtf8(m_dir), CFile::openRead); }),
              "ERR_CANT_OPEN_FILE");

    WriteBytes("data", {'a', 'b', 'c'});
    CFile file(NameOf("data"), CFile::openRead | CFile::shareDenyWrite);
    // Write refuses this by the open flags, before any system call, so the contents checked at the
    // end cannot have changed.
    EXPECT_EQ(ErrorOf([&] { file.Write("x", 1); }), "ERR_FILE_IO");
    EXPECT_EQ(ErrorOf([&] { file.Seek(-1, CFileBase::begin); }), "ERR_FILE_IO");
    EXPECT_EQ(ReadBytes("data"), (Bytes{'a', 'b', 'c'}));
}

TEST_F(FilesTest, ReadWriteSeekAndLength) {
    CFile file(NameOf("f"), CFile::openReadWrite | CFile::openCreate);
    // The position is 5 after this, and the following steps build on it: the extension to 8 leaves
    // it there, and so does the later cut to 2.
    file.Write("hello", 5);
    EXPECT_EQ(file.GetPosition(), 5u);
    file.SetLength(8);  // extends with zeros; the position stays
    EXPECT_EQ(file.GetPosition(), 5u);
    file.SeekToBegin();
    char got[16] = {};
    EXPECT_EQ(file.Read(got, sizeof got), 8u);  // a short read at the end
    EXPECT_EQ(std::string(got, 8), std::string("hello\0\0\0", 8));
    // Three bytes back from the end at 8 is 5, the same place that the first write left.
    EXPECT_EQ(file.Seek(-3, CFileBase::end), 5u);
    file.SetLength(2);
    EXPECT_EQ(file.GetLength(), 2u);
    EXPECT_EQ(file.Read(got, 4), 0u);  // the position is past the new end
    file.Flush();
    file.Close();
    file.Close();  // closing twice does nothing
    EXPECT_EQ(ReadBytes("f"), (Bytes{'h', 'e'}));
}

TEST_F(FilesTest, NoInheritSetsCloseOnExec) {
    WriteBytes("f", {});
    CFile inherited(NameOf("f"), CFile::openRead);
    CFile private_(NameOf("f"), CFile::openRead | CFile::openNoInherit);
    // Both files are opened on one path, so the flag is the only difference; close-on-exec belongs
    // to the descriptor and not to the file on disk.
    EXPECT_EQ(::fcntl(inherited.GetHandle(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(private_.GetHandle(), F_GETFD) & FD_CLOEXEC, 0);
}

// Sharing: readers that let others read coexist; a file held unshared refuses other openers
// that ask for a sharing rule, and a refused create does not empty the held file.
TEST_F(FilesTest, SharingModes) {
    WriteBytes("f", {'a', 'b', 'c'});
    const CUnicodeString name = NameOf("f");
    {
        // flock locks belong to the single open, not to the process, so two CFile objects in one
        // test conflict or coexist as two programs would. Here both hold a shared lock.
        CFile a(name, 0x20), b(name, 0x20);
        // 0x12 asks for an exclusive lock, which cannot be had beside the two shared ones.
        EXPECT_EQ(ErrorOf([&] { CFile c(name, 0x12); }), "ERR_CANT_OPEN_FILE");
        // shareDenyNone asks for no lock, so the open succeeds for writing even while the readers
        // hold theirs.
        CFile free(name, CFile::openReadWrite | CFile::shareDenyNone);
    }
    {
        CFile held(name, 0x12 | 0x80);
        EXPECT_EQ(ErrorOf([&] { CFile c(name, 0x20); }), "ERR_CANT_OPEN_FILE");
        // The create flag would empty the file, but Open truncates only after the lock is granted,
        // so the holder still sees three bytes.
        EXPECT_EQ(ErrorOf([&] { CFile c(name, 0x1012); }), "ERR_CANT_OPEN_FILE");
        EXPECT_EQ(held.GetLength(), 3u);
    }
    CFile again(name, 0x12);  // released by the close
}

TEST_F(FilesTest, ReplaceFileSwapsInWholeFilesOnly) {
    WriteBytes("store.dat", {'o', 'l', 'd'});
    // Mode 0640 is set explicitly because a newly created file would get 0666 less the umask; the
    // later comparison then shows that the mode was carried over.
    ASSERT_EQ(::chmod(PathOf("store.dat").c_str(), 0640), 0);
    const CUnicodeString target = NameOf("store.dat");

    // A writer that fails half way leaves the old file and no stray file.
    EXPECT_EQ(ErrorOf([&] {
                  FileSystem::ReplaceFile(target, [](CFile& file) {
                      CArchive ar(file, CArchive::store, 4);
                      ar << std::string("partial new contents");
                      // The flush puts part of the text into the new file, so the failure comes
                      // when there really is something half written to throw away.
                      ar.Flush();
                      GenerateCheck(ERR_FILE_IO, file.GetFileName(), u"disk full");
                  });
              }),
              "ERR_FILE_IO");
    EXPECT_EQ(ReadBytes("store.dat"), (Bytes{'o', 'l', 'd'}));
    // The single entry shows that the temporary file beside the target was removed after the
    // failure.
    EXPECT_EQ(Entries(), std::vector<std::string>{"store.dat"});

    // A writer that succeeds replaces the file, keeping its permissions.
    FileSystem::ReplaceFile(target, [](CFile& file) {
        CArchive ar(file, CArchive::store);
        ar << std::string("new");
        ar.Close();
    });
    // The leading 3 is the length prefix that the archive writes before the string.
    EXPECT_EQ(ReadBytes("store.dat"), (Bytes{3, 'n', 'e', 'w'}));
    struct stat st;
    ASSERT_EQ(::stat(PathOf("store.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"store.dat"});

    // Through a symbolic link the named file is replaced and the link stays.
    ASSERT_EQ(::symlink("store.dat", PathOf("link").c_str()), 0);
    // The new file is made beside the file that the link names and renamed over that one. Renaming
    // over the link's own path would have turned the link into a regular file.
    FileSystem::ReplaceFile(NameOf("link"), [](CFile& file) { file.Write("L", 1); });
    EXPECT_TRUE(std::filesystem::is_symlink(PathOf("link")));
    EXPECT_EQ(ReadBytes("store.dat"), (Bytes{'L'}));

    // A missing target is created.
    FileSystem::ReplaceFile(NameOf("fresh"), [](CFile& file) { file.Write("x", 1); });
    EXPECT_EQ(ReadBytes("fresh"), (Bytes{'x'}));
    // A name near the system's limit of 255 bytes still finds room for the new file.
    const std::string longName(250, 'n');
    // The usual temporary name repeats the target's name and adds a suffix, which would exceed 255
    // bytes here. Above 200 bytes a short fixed stem is used, so 250 takes that path.
    FileSystem::ReplaceFile(NameOf(longName), [](CFile& file) { file.Write("y", 1); });
    EXPECT_EQ(ReadBytes(longName), (Bytes{'y'}));
    // A folder that does not exist: nothing is written.
    EXPECT_EQ(ErrorOf([&] {
                  // Creating the temporary file fails first, so the writer must not be called; its
                  // ADD_FAILURE reports it if it is.
                  FileSystem::ReplaceFile(NameOf("no/such"), [](CFile&) { ADD_FAILURE(); });
              }),
              "ERR_CANT_OPEN_FILE");
}

TEST(FileSystemPaths, TextHelpers) {
    struct Case {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* fileName;
        const char16_t* name;
    };
    // The rows cover the edges of the split. Only the last dot counts, so "file.tar.gz" gives
    // "file.tar"; a leading dot starts no extension; and the dot in "a.b/c" belongs to the folder,
    // because GetName takes the file name first.
    const Case cases[] = {
        {u"/usr/lib/Morphology.so", u"/usr/lib/", u"Morphology.so", u"Morphology"},
        {u"rel/dir/file.tar.gz", u"rel/dir/", u"file.tar.gz", u"file.tar"},
        {u"plain", u"", u"plain", u"plain"},
        {u"/", u"/", u"", u""},
        {u"dir/", u"dir/", u"", u""},
        {u"/home/.profile", u"/home/", u".profile", u".profile"},
        {u"a.b/c", u"a.b/", u"c", u"c"},
        {u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CUnicodeString(c.path).ToUtf8());
        EXPECT_EQ(FileSystem::GetFolder(c.path), CUnicodeString(c.folder));
        EXPECT_EQ(FileSystem::GetDrivePath(c.path), CUnicodeString(c.folder));
        EXPECT_TRUE(FileSystem::GetDrive(c.path).IsEmpty());
        EXPECT_EQ(FileSystem::GetFileName(c.path), CUnicodeString(c.fileName));
        EXPECT_EQ(FileSystem::GetName(c.path), CUnicodeString(c.name));
        // The parts put back together give the path.
        EXPECT_EQ(FileSystem::GetDrivePath(c.path) + FileSystem::GetFileName(c.path), CUnicodeString(c.path));
    }
    struct MergeCase {
        const char16_t* folder;
        const char16_t* name;
        const char16_t* merged;
    };
    // The separator is added only when the folder lacks one. An empty folder adds none, which
    // would otherwise turn a relative name into an absolute one, and an absolute name replaces the
    // folder.
    const MergeCase merges[] = {
        {u"/opt/lumen", u"Spl.so", u"/opt/lumen/Spl.so"},
        {u"/opt/lumen/", u"Spl.so", u"/opt/lumen/Spl.so"},
        {u"", u"Spl.so", u"Spl.so"},
        {u"/opt/lumen", u"/etc/shared", u"/etc/shared"},
        {u"base", u"sub/x.ini", u"base/sub/x.ini"},
    };
    for (const MergeCase& m : merges) {
        EXPECT_EQ(FileSystem::Merge(m.folder, m.name), CUnicodeString(m.merged));
        EXPECT_EQ(FileSystem::MergePath(m.folder, m.name), CUnicodeString(m.merged));
    }
}

// Canonical names agree with the system's realpath for existing files and keep a missing
// tail as written.
TEST_F(FilesTest, CanonicalizeAndAccess) {
    std::filesystem::create_directory(PathOf("sub"));
    WriteBytes("sub/file.txt", {'x'});
    ASSERT_EQ(::symlink("sub", PathOf("link").c_str()), 0);
    // The expected text comes from realpath and not from PathOf, because the temporary folder may
    // itself be reached through a symbolic link.
    char* real = ::realpath(PathOf("sub/file.txt").c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string expected = real;
    std::free(real);

    // The four spellings lead to one file. In the last one, the parent of the link's target "sub"
    // is the test folder, so the path comes back to the same place.
    const std::string names[] = {"link/file.txt", "sub/./file.txt", "sub//../sub/file.txt",
                                 "link/../sub/file.txt"};
    for (const std::string& n : names)
        EXPECT_EQ(FileSystem::CanonicalizePath(NameOf(n)).ToUtf8(), expected) << n;

    const std::string folder = expected.substr(0, expected.rfind('/'));
    // "missing" does not exist, so nothing can be resolved there and the ".." simply cancels it.
    // The link before it does exist and is resolved to "sub".
    EXPECT_EQ(FileSystem::CanonicalizePath(NameOf("link/missing/../new.dat")).ToUtf8(),
              folder + "/new.dat");
    EXPECT_EQ(FileSystem::CanonicalizePath(NameOf("sub/")).ToUtf8(), folder);
    EXPECT_TRUE(FileSystem::CanonicalizePath(u"").IsEmpty());

    // A relative name is taken from the current folder.
    char cwd[PATH_MAX];
    // The current folder belongs to the whole process, so it is saved here and set back below;
    // otherwise later tests would run inside a folder that the teardown removes.
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(PathOf("sub").c_str()), 0);
    EXPECT_EQ(FileSystem::CanonicalizePath(u"file.txt").ToUtf8(), expected);
    ASSERT_EQ(::chdir(cwd), 0);

    EXPECT_TRUE(FileSystem::AccessFile(NameOf("sub/file.txt")));
    EXPECT_TRUE(FileSystem::AccessFile(NameOf("sub/file.txt"), FileSystem::accessRead));
    // A folder counts as existing too, although CFile refuses to open one.
    EXPECT_TRUE(FileSystem::Exists(NameOf("sub")));
    EXPECT_FALSE(FileSystem::AccessFile(NameOf("sub/missing")));
    EXPECT_FALSE(FileSystem::Exists(u""));
}
