/*
 * Checks CMappedBase against real files in a scratch folder: tests make, grow, close and damage a
 * base, then compare the file's length, bytes and times with exact numbers. Data starts at 92,
 * behind the header, and two bytes go before a reserved record, so the first one lies at 94. Bases
 * sit in braces or are closed by hand where the final file matters, because closing cuts the slack
 * of a grown file. Refusals are compared as the text ErrorOf gives, empty when nothing was thrown.
 */
#include "lumen/VidOvide/classifiers/MappedBase.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"

using namespace classifiers_test;

namespace {

// The word struct is needed here, since the function stat hides the structure of the same name.
struct stat Stat(const std::filesystem::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st;
}

// The header as Python's struct module reads it: "magic version level reserved start end root".
std::string PythonHeader(const std::filesystem::path& p) {
    // The format is little-endian without padding: version lies at 4, level at 8, start at 0x10,
    // end at 0x14 and root at 0x18. The file's length is printed first.
    const std::string command =
        "python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); "
        "print(len(d), *struct.unpack_from('<IIiIIII', d))\" '" + p.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    char line[256] = {};
    if (pipe) {
        if (!std::fgets(line, sizeof line, pipe)) line[0] = 0;
        ::pclose(pipe);
    }
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Overwrites four bytes in the machine's own byte order; offset + 4 must not exceed the file's
// length, as the copy does not check it.
void SetWord(const std::filesystem::path& p, size_t offset, uint32_t value) {
    std::vector<uint8_t> bytes = ReadBytes(p);
    std::memcpy(bytes.data() + offset, &value, 4);
    WriteBytes(p, bytes);
}

class MappedBaseFile : public testing::Test {
protected:
    CScratchFolder folder{"mapped"};
    std::filesystem::path path = folder / "base.mb";
};

TEST_F(MappedBaseFile, NewFileHasTheHeaderAlone) {
    { CMappedBase base(U(path), CMappedBase::CreateNew, false); }
    EXPECT_EQ(Stat(path).st_size, 92);
    EXPECT_EQ(PythonHeader(path), "92 1296189012 1 0 0 92 92 0");
}

TEST_F(MappedBaseFile, ReservingGrowsByTheLeastStepAndClosingCutsTheSlack) {
    {
        CMappedBase base(U(path), CMappedBase::CreateNew, false);
        // 92 + 2 = 94 is the record's place and 94 + 10 = 104 the new data end, while the file
        // itself grows by 524,288 bytes.
        EXPECT_EQ(base.ReserveSpace(10), 94u);
        EXPECT_EQ(base.DataEnd(), 104u);
        EXPECT_EQ(Stat(path).st_size, 92 + 524288);
    }
    EXPECT_EQ(Stat(path).st_size, 104);
    CMappedBase base(U(path), CMappedBase::OpenExisting, false);
    EXPECT_EQ(base.ReserveSpace(4), 106u);  // grows again: the file had no slack left
    EXPECT_EQ(Stat(path).st_size, 104 + 524288);
    std::memcpy(base.GetRecord(94), "0123456789", 10);
    base.SetRoot(94);
    base.Close();
    EXPECT_EQ(Stat(path).st_size, 110);
    EXPECT_EQ(PythonHeader(path), "110 1296189012 1 0 0 92 110 94");

    CMappedBase again(U(path), CMappedBase::OpenExisting, true);
    EXPECT_EQ(std::memcmp(again.GetRecord(94), "0123456789", 10), 0);
    EXPECT_EQ(again.GetRoot(), 94u);
}

TEST_F(MappedBaseFile, GrowthIsATenthOfALargeFile) {
    CMappedBase base(U(path), CMappedBase::CreateNew, false);
    // The need, 92 + 2 + 6,000,000 bytes, exceeds one step of 524,288, so the size becomes just
    // what is needed. The next reservation finds no slack, and a tenth, 600,009, is more than the
    // least step: 6,600,103 in all.
    base.ReserveSpace(6000000);
    const uint64_t size = base.MappedSize();
    EXPECT_EQ(size, 92u + 6000002u);
    base.ReserveSpace(1);
    EXPECT_EQ(base.MappedSize(), size + size / 10);
}

TEST_F(MappedBaseFile, OpenModes) {
    { CMappedBase base(U(path), CMappedBase::CreateNew, false); base.ReserveSpace(8); }
    // Taken after closing, at 102 bytes (92 + 2 + 8), so that a later cut or rewrite would show.
    const auto before = ReadBytes(path);
    EXPECT_EQ(ErrorOf([&] { CMappedBase b(U(path), CMappedBase::CreateNew, false); }),
              "ERR_LU_MB_FILE_ALREADY_EXISTS");
    EXPECT_EQ(ReadBytes(path), before);
    { CMappedBase b(U(path), CMappedBase::OpenOrCreate, false); EXPECT_EQ(b.DataEnd(), 102u); }
    EXPECT_EQ(ReadBytes(path), before);  // not modified: not cut, not rewritten
    { CMappedBase b(U(path), CMappedBase::CreateAlways, false); }
    EXPECT_EQ(Stat(path).st_size, 92);
    const auto fresh = folder / "fresh.mb";
    { CMappedBase b(U(fresh), CMappedBase::OpenOrCreate, false); }
    EXPECT_EQ(Stat(fresh).st_size, 92);
    EXPECT_EQ(ErrorOf([&] { CMappedBase b(U(folder / "none.mb"), CMappedBase::OpenExisting, true); }), "system");
    EXPECT_EQ(ErrorOf([&] { CMappedBase b(U(path), 4, false); }), "internal");
}

TEST_F(MappedBaseFile, BadHeadersAreRefused) {
    // Each case starts from a fresh file whose data end and length are both 102, so 104 lies past
    // the end, 103 past the file, and 91 one byte before the header ends.
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        const char* error;
    } cases[] = {
        {"magic", 0, 0x4D424655, "ERR_LU_MB_INVALID_FILE"},
        {"version 2", 4, 2, "ERR_LU_MB_INVALID_VERSION"},
        {"level 1", 8, 1, "ERR_LU_MB_INVALID_VERSION"},
        {"start inside the header", 0x10, 91, "ERR_LU_MB_INVALID_VERSION"},
        {"start past the end", 0x10, 104, "ERR_LU_MB_INVALID_VERSION"},
        {"end past the file", 0x14, 103, "ERR_LU_MB_INVALID_VERSION"},
    };
    for (const Case& c : cases) {
        { CMappedBase base(U(path), CMappedBase::CreateAlways, false); base.ReserveSpace(8); }
        SetWord(path, c.offset, c.value);
        EXPECT_EQ(ErrorOf([&] { CMappedBase b(U(path), CMappedBase::OpenExisting, true); }), c.error) << c.what;
    }
    { CMappedBase level(U(path), CMappedBase::CreateAlways, false); }
    SetWord(path, 8, uint32_t(-1));  // a level below 0 is accepted
    EXPECT_EQ(ErrorOf([&] { CMappedBase b(U(path), CMappedBase::OpenExisting, true); }), "");
    auto bytes = ReadBytes(path);
    // One byte less than the header is reported as an invalid file, not as a wrong version.
    bytes.resize(91);
    WriteBytes(path, bytes);
    EXPECT_EQ(ErrorOf([&] { CMappedBase b(U(path), CMappedBase::OpenExisting, true); }), "ERR_LU_MB_INVALID_FILE");
}

TEST_F(MappedBaseFile, RecordsAndLinks) {
    CMappedBase base(U(path), CMappedBase::CreateNew, false);
    // Sixteen bytes each with two in front: a = 94, b = 112, c = 130, and the list record follows
    // at 148.
    const uint32_t a = base.ReserveSpace(16), b = base.ReserveSpace(16), c = base.ReserveSpace(16);
    const uint32_t list = base.ReserveSpace(8);
    // Offsets are kept and turned into pointers at each use. The list record is used just as
    // reserved, so fresh space has to read as an empty list.
    auto L = [&]() -> CMappedBase::CList& { return *reinterpret_cast<CMappedBase::CList*>(base.GetRecord(list)); };
    auto next = [&](uint32_t o) { return reinterpret_cast<CMappedBase::CLinks*>(base.GetRecord(o))->next; };
    auto prev = [&](uint32_t o) { return reinterpret_cast<CMappedBase::CLinks*>(base.GetRecord(o))->previous; };
    base.AddTail(L(), b);
    base.AddHead(L(), a);
    base.InsertAfter(L(), b, c);
    EXPECT_EQ(L().first, a);
    EXPECT_EQ(L().last, c);
    EXPECT_EQ(next(a), b);
    EXPECT_EQ(next(b), c);
    EXPECT_EQ(prev(c), b);
    EXPECT_EQ(prev(b), a);
    EXPECT_EQ(ErrorOf([&] { base.AddTail(L(), a); }), "internal");  // linked already
    EXPECT_EQ(ErrorOf([&] { base.GetRecord(a + 1); }), "internal");
    EXPECT_EQ(ErrorOf([&] { base.GetRecord(base.DataEnd()); }), "internal");
    EXPECT_EQ(ErrorOf([&] { base.GetRecord(92); }), "internal");
}

TEST_F(MappedBaseFile, ReadOnlyBasesRefuseWritesAndKeepTheirWriteTime) {
    { CMappedBase base(U(path), CMappedBase::CreateNew, false); base.ReserveSpace(4); }
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // ASSERT, because without the backdated times the comparisons below would prove nothing.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    {
        CMappedBase base(U(path), CMappedBase::OpenExisting, true);
        EXPECT_EQ(ErrorOf([&] { base.ReserveSpace(4); }), "internal");
        EXPECT_EQ(ErrorOf([&] { base.SetRoot(94); }), "internal");
    }
    const struct stat st = Stat(path);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_GT(st.st_atim.tv_sec, 1000000000);
    { CMappedBase base(U(path), CMappedBase::OpenExisting, false); base.ReserveSpace(4); }
    EXPECT_GT(Stat(path).st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(ErrorOf([&] { CMappedBase b(U(path), CMappedBase::CreateAlways, true); }), "internal");
}

}  // namespace
