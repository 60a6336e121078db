/*
 * Checks the structural code base by writing small files in memory, loading them back and
 * comparing lookups, bytes and refusals with what Tables() put in. Write runs the writer over an
 * assembly, by default the three-module one, Read loads the bytes under the name test.spt, and
 * Refusal turns a failed load into its error identifier. The damage tests patch bytes at offsets
 * counted from TablesOffset, so they depend on the entry counts in Tables() and on the field
 * widths of the format. Two further tests run a Python reader as a separate process and load a
 * real file through the patterns manager.
 */
#include "lumen/Spl/StructCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <string>
#include <vector>

#include "lumen/Spl/Programs_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryFile.h"
#include "platform/Spl/ProgramAssembly.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The factory of "Spl.Assembly" while a test runs, as the program companion registers it.
class StructCode : public testing::Test {
protected:
    // Has to precede the first CStructCode of a test, whose constructor makes its assembly through
    // this factory. The test body's locals are gone before TearDown withdraws it.
    void SetUp() override { Spl::RegisterProgramAssembly(); }
    void TearDown() override { Spl::UnregisterProgramAssembly(); }
};

int G(const char16_t* text) { return GetGraphemeByText(text); }
// Three defined graphemes in ascending order.
std::array<int16_t, 3> Three() {
    // Narrowed because identifiers hold 16-bit graphemes, and sorted because the file's tables
    // ascend by grapheme number, which need not follow the alphabet. In the tests a, b and c thus
    // mean lowest, middle and highest number, not the letters.
    std::array<int16_t, 3> g{int16_t(G(u"a")), int16_t(G(u"b")), int16_t(G(u"c"))};
    std::sort(g.begin(), g.end());
    return g;
}

// Modules m0..m2, each one function answering its number.
Mrw::CPtr<Spl::CProgramAssembly> ThreeModules() {
    std::vector<std::vector<SplTest::CFunctionSpec>> modules;
    for (int m = 0; m < 3; ++m) {
        Spl::CCodeBuilder b;
        b.Declare(2).Assign(2).Int(m).Operand(0);
        modules.push_back({{u"f", 2, {}, b.Code()}});
    }
    return SplTest::MakeAssembly(modules, false);
}

// Tables that keep every order rule: patterns ascend as (a,0), (a,1), (b,-1), and the first two
// codes share (a,-1), so their second identifiers decide, b before c. Grapheme c occurs in codes
// but has no pattern. The damage tests count on three patterns, three codes and two listed
// modules.
CStructCodeTables Tables() {
    CStructCodeTables t;
    const auto [a, b, c] = Three();
    t.patterns = {{{a, 0}, true, 0}, {{a, 1}, false, 1}, {{b, -1}, true, 2}};
    t.diffCodes = {{{a, -1}, {b, -1}, 1}, {{a, -1}, {c, 0}, 2}, {{b, 0}, {c, -1}, 0}};
    t.modules = {2, 0};
    return t;
}

Bytes Write(const CStructCodeTables& tables, Spl::IAssembly& assembly) {
    Mrw::CMemoryFile file;
    {
        Mrw::CArchive archive(file, Mrw::CArchive::store);
        CStructCode::Write(archive, assembly, tables);
        // Closed before the bytes are taken, so that whatever the archive still buffers has
        // reached the file.
        archive.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetSize());
}

Bytes Write(const CStructCodeTables& tables) { return Write(tables, *ThreeModules()); }

std::unique_ptr<CStructCode> Read(const Bytes& bytes) {
    Mrw::CMemoryFile file(bytes.data(), bytes.size());
    // Gives the memory file a name for the error messages; Refusal looks for it in each one.
    file.SetFileName(u"test.spt");
    Mrw::CArchive archive(file, Mrw::CArchive::load);
    auto code = std::make_unique<CStructCode>(u"Normal");
    code->LoadFrom(archive);
    return code;
}

// The error a file gives, "" when it loads; every refusal names the file.
std::string Refusal(const Bytes& bytes) {
    try {
        Read(bytes);
        return "";
    } catch (const Mrw::CErrorException& e) {
        EXPECT_NE(e.GetMessageText().View().find(u"test.spt"), std::u16string_view::npos);
        return SplTest::Narrow(e.Id());
    }
}

// Where the tables begin: just after the flags word, found by writing a file without them.
size_t TablesOffset() {
    CStructCodeTables none;
    // With bit 0 clear the file ends at the flags word, so its size is the wanted offset. It fits
    // the files of the one-argument Write, which hold the same assembly.
    none.flags = 0;
    return Write(none).size();
}

// Stores the value lowest byte first: 0x10000000 becomes 00 00 00 10. The caller must leave four
// bytes from the offset on.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void Put16(Bytes& b, size_t at, int16_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(uint16_t(v) >> 8); }

TEST_F(StructCode, LoadsWhatTheWriterWrote) {
    const auto code = Read(Write(Tables()));
    const auto [a, b, c] = Three();
    ASSERT_EQ(code->GetPatternCount(), 3);
    EXPECT_EQ(code->FindPattern(a, 0), 0);
    EXPECT_EQ(code->FindPattern(a, 1), 1);
    EXPECT_EQ(code->FindPattern(a, 2), -1);
    // Variant -1 is looked up literally, not as a wildcard: a has variants 0 and 1 but no entry
    // (a,-1).
    EXPECT_EQ(code->FindPattern(a, -1), -1);
    EXPECT_EQ(code->FindPattern(b, -1), 2);
    EXPECT_EQ(code->FindPattern(c, -1), -1);
    EXPECT_FALSE(code->GetPattern(1).enabled);
    EXPECT_EQ(code->GetPattern(2).module->GetIndex(), 2);
    EXPECT_EQ(code->FindDiffPatternCode(a, -1, b, -1), 0);
    EXPECT_EQ(code->FindDiffPatternCode(a, -1, c, 0), 1);
    EXPECT_EQ(code->FindDiffPatternCode(b, 0, c, -1), 2);
    // The stored code (a,-1)-(b,-1) does not answer for the single variant (a,0) either.
    EXPECT_EQ(code->FindDiffPatternCode(a, 0, b, -1), -1);
    // Two empty identifiers form a valid pair, so the answer is "not found" and not an internal
    // error.
    EXPECT_EQ(code->FindDiffPatternCode(0, -1, 0, -1), -1);
    ASSERT_EQ(code->GetModuleCount(), 2);
    EXPECT_EQ(code->GetModule(0).module->GetIndex(), 2);
    // Only what passed the verifier is read.
    EXPECT_TRUE(code->GetPattern(0).module->IsRunnable());
    EXPECT_EQ(code->GetLibrary().signature, Spl::kFirstLibrarySignature);
    CGridSet graphemes;
    code->GetGraphemes(graphemes);
    // The set is made from the patterns alone, so c, present just in the codes, is missing.
    EXPECT_TRUE(graphemes.Has(a) && graphemes.Has(b) && !graphemes.Has(c));

    // These two values lie directly outside the accepted range 0..131071, one on each side.
    EXPECT_THROW(code->FindPattern(-1, 0), Mrw::CInternalError);
    EXPECT_THROW(code->FindPattern(131072, 0), Mrw::CInternalError);
    EXPECT_THROW(code->FindDiffPatternCode(b, -1, a, -1), Mrw::CInternalError);
    EXPECT_THROW(code->CloneForGridSet(graphemes), Mrw::CInternalError);
}

TEST_F(StructCode, WritingWhatWasReadKeepsTheBytes) {
    for (bool second : {false, true}) {
        CStructCodeTables tables = Tables();
        tables.secondTableSet = second;
        const Bytes first = Write(tables);
        const auto code = Read(first);
        EXPECT_EQ(code->GetLibrary().signature, second ? Spl::kSecondLibrarySignature : Spl::kFirstLibrarySignature);
        // Comparing whole files also catches what the lookups would miss, such as an enabled flag
        // or the table set lost between LoadFrom and Describe.
        EXPECT_EQ(Write(code->Describe(), code->Assembly()), first);
    }
}

// What tools/read_spt.py, which knows the format from its own reading, prints for a file.
std::string ReadWithPython(const Bytes& bytes) {
    // A writable array, because mkstemp replaces the six X characters in place.
    char path[] = "/tmp/structcode-XXXXXX";
    const int fd = mkstemp(path);
    // EXPECT and not ASSERT here: gtest's ASSERT returns without a value and so needs a void
    // function.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    std::string out;
    // LUMEN_SPT_READER must be defined by the build as a string literal, since it is joined to its
    // neighbours at compile time.
    FILE* pipe = popen(("python3 " LUMEN_SPT_READER " " + std::string(path)).c_str(), "r");
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // A script that exits with an error fails the test even if its output looks right; a pipe that
    // did not open counts as -1 and fails too.
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0);
    unlink(path);
    return out;
}

TEST_F(StructCode, AnIndependentReaderAgrees) {
    CStructCodeTables tables = Tables();
    tables.secondTableSet = true;
    std::string expected = "version 33\ntable set 1\n";
    for (int m = 0; m < 3; ++m) expected += "module m" + std::to_string(m) + " 1 1\n";
    // The reader's hash of the assembly's bytes is the one a pattern-set file must name.
    char hash[32];
    std::snprintf(hash, sizeof hash, "hash %08x\n", Read(Write(tables))->Assembly().GetHash());
    expected += std::string(hash) + "flags 1\nidentifier 801032c1\n";
    // The lines follow the order of the file, with the enabled flag as 0 or 1; the first pattern
    // gives "pattern", the number of a, then "0 1 0".
    for (const auto& p : tables.patterns)
        expected += "pattern " + std::to_string(p.id.grapheme) + " " + std::to_string(p.id.variant) + " " +
                    std::to_string(int(p.enabled)) + " " + std::to_string(p.module) + "\n";
    for (const auto& d : tables.diffCodes)
        expected += "code " + std::to_string(d.first.grapheme) + " " + std::to_string(d.first.variant) + " " +
                    std::to_string(d.second.grapheme) + " " + std::to_string(d.second.variant) + " " +
                    std::to_string(d.module) + "\n";
    for (int32_t m : tables.modules) expected += "list " + std::to_string(m) + "\n";
    EXPECT_EQ(ReadWithPython(Write(tables)), expected);
}

TEST_F(StructCode, WithoutTablesNothingIsFound) {
    CStructCodeTables tables = Tables();
    // The tables are still filled in, so this shows that the flag and not their content decides
    // whether they are written.
    tables.flags = 0;
    const auto code = Read(Write(tables));
    EXPECT_EQ(code->GetPatternCount(), 0);
    EXPECT_EQ(code->GetDiffCodeCount(), 0);
    for (int16_t g : Three()) EXPECT_EQ(code->FindPattern(g, 0), -1);
}

TEST_F(StructCode, DamagedFilesAreRefused) {
    const Bytes good = Write(Tables());
    const size_t tables = TablesOffset();
    // After the flags come a 4-byte identifier and the 4-byte pattern count, hence 8. A pattern
    // takes 2+2+1+4 = 9 bytes and a code 4*2+4 = 12; the 4 added before diff0 is the code count.
    const size_t pattern0 = tables + 8, diff0 = pattern0 + 3 * 9 + 4, modules = diff0 + 3 * 12;
    // If the format or Tables() changes, this stops the test before patches land on the wrong
    // fields.
    ASSERT_EQ(good.size(), modules + 4 + 2 * 4);
    // The first byte that the other table set changes.
    CStructCodeTables second = Tables();
    second.secondTableSet = true;
    const Bytes other = Write(second);
    const size_t tableSetByte = size_t(std::mismatch(good.begin(), good.end(), other.begin()).first - good.begin());
    ASSERT_EQ(Refusal(good), "");
    struct SCase {
        const char* what;
        std::function<void(Bytes&)> change;
        const char* error;
    };
    const auto [a, b, c] = Three();
    // Finds the lowest positive number that is no defined grapheme, so the case does not rely on a
    // fixed gap in the numbering.
    int16_t undefined = 1;
    while (IsDefinedGrapheme(undefined)) ++undefined;
    // Each case damages one rule. Table set 2 is no legal value, whereas 1 is legal but no longer
    // matches the stored identifier, hence the version error. "Codes repeated" copies the 8
    // identifier bytes of code 0 over code 1, giving equal keys. "Codes out of order" turns the
    // third pair into (a,-1)-(c,-1), which sorts before the second, (a,-1)-(c,0).
    const SCase cases[] = {
        {"magic", [](Bytes& f) { f[0] = 'X'; }, "ERR_BAD_ARCHIVE"},
        {"version 32", [](Bytes& f) { f[4] = 32; }, "ERR_BAD_ARCHIVE_VERSION"},
        {"version 34", [](Bytes& f) { f[4] = 34; }, "ERR_BAD_ARCHIVE_VERSION"},
        {"table set 2", [&](Bytes& f) { f[tableSetByte] = 2; }, "ERR_BAD_ARCHIVE"},
        {"the other library's identifier", [&](Bytes& f) { f[tableSetByte] = 1; }, "ERR_BAD_ARCHIVE_VERSION"},
        {"negative pattern count", [&](Bytes& f) { Put32(f, tables + 4, 0xFFFFFFFF); }, "ERR_BAD_ARCHIVE"},
        {"pattern count past the end", [&](Bytes& f) { Put32(f, tables + 4, 0x10000000); }, "ERR_BAD_ARCHIVE"},
        {"diff count past the end", [&](Bytes& f) { Put32(f, diff0 - 4, 40); }, "ERR_BAD_ARCHIVE"},
        {"module count past the end", [&](Bytes& f) { Put32(f, modules, 3); }, "ERR_BAD_ARCHIVE"},
        {"module index -1", [&](Bytes& f) { Put32(f, pattern0 + 5, 0xFFFFFFFF); }, "ERR_BAD_ARCHIVE"},
        {"module index 3", [&](Bytes& f) { Put32(f, pattern0 + 5, 3); }, "ERR_BAD_ARCHIVE"},
        {"diff module -1", [&](Bytes& f) { Put32(f, diff0 + 8, 0xFFFFFFFF); }, "ERR_BAD_ARCHIVE"},
        {"list module -1", [&](Bytes& f) { Put32(f, modules + 4, 0xFFFFFFFF); }, "ERR_BAD_ARCHIVE"},
        {"enabled 2", [&](Bytes& f) { f[pattern0 + 4] = 2; }, "ERR_BAD_ARCHIVE"},
        {"variant -2", [&](Bytes& f) { Put16(f, pattern0 + 2, -2); }, "ERR_BAD_ARCHIVE"},
        {"undefined grapheme", [&](Bytes& f) { Put16(f, pattern0, undefined); }, "ERR_BAD_ARCHIVE"},
        {"negative grapheme", [&](Bytes& f) { Put16(f, pattern0, -3); }, "ERR_BAD_ARCHIVE"},
        {"patterns out of order", [&](Bytes& f) { Put16(f, pattern0, b); }, "ERR_BAD_ARCHIVE"},
        {"pair in the wrong order", [&](Bytes& f) { Put16(f, diff0, b), Put16(f, diff0 + 4, a); }, "ERR_BAD_ARCHIVE"},
        {"half-empty pair", [&](Bytes& f) { Put16(f, diff0, 0), Put16(f, diff0 + 2, -1); }, "ERR_BAD_ARCHIVE"},
        {"codes repeated", [&](Bytes& f) { std::copy_n(f.begin() + long(diff0), 8, f.begin() + long(diff0 + 12)); },
         "ERR_BAD_ARCHIVE"},
        {"codes out of order", [&](Bytes& f) { Put16(f, diff0 + 24, a), Put16(f, diff0 + 26, -1); }, "ERR_BAD_ARCHIVE"},
    };
    for (const SCase& c : cases) {
        // Starts from the intact bytes each time, so that no damage carries over into the next
        // case.
        Bytes f = good;
        c.change(f);
        EXPECT_EQ(Refusal(f), c.error) << c.what;
    }
    // Cuts the file at every length from empty to one byte short. Each cut has to end in the
    // archive error, wherever in the header, assembly or tables it falls.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(Refusal(Bytes(good.begin(), good.begin() + long(n))), "ERR_BAD_ARCHIVE") << n;
}

TEST_F(StructCode, CodeTheVerifierRefusesIsNotLoaded) {
    Mrw::CPtr<Spl::CProgramAssembly> assembly =
        SplTest::MakeAssembly({{{u"f", 2, {}, Spl::CCodeBuilder().Operand(256).Code()}}}, false);
    CStructCodeTables tables;
    tables.modules = {0};
    // Write runs outside Refusal's try block, so the error expected here can only come from
    // loading.
    EXPECT_EQ(Refusal(Write(tables, *assembly)), "ERR_BAD_ARCHIVE");
}

TEST_F(StructCode, TheManagerLoadsTheKindFromItsFile) {
    // The process number keeps test runs going on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("structcode-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const Bytes bytes = Write(Tables());
    // The stream is a temporary, so the file is closed at the end of this statement, before the
    // manager opens it. Its name has just the first eight letters of the kind "StructCode".
    std::ofstream(dir / "StructCo.spt", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  std::streamsize(bytes.size()));
    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    manager.SetPatternsFolder(Mrw::CUnicodeString::FromUtf8(dir.string()));
    {
        Mrw::CPtr<IPatternSet> set = manager.GetPatterns(0, u"StructCode");
        ASSERT_FALSE(set.IsNull());
        // A raw pointer that holds no reference; it is used only inside this block, while set
        // keeps the object alive.
        auto* code = dynamic_cast<CStructCode*>(set->GetBody().Get());
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->FindPattern(Three()[1], -1), 2);
    }
    // The block above has given up its reference by now, and the folder goes last, after the
    // manager has dropped its sets.
    manager.Empty();
    std::filesystem::remove_all(dir);
}

}  // namespace
