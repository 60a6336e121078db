/*
 * Takes program text through assembling, verifying, writing, loading and running, and checks the
 * outcome against expected bytes, expected results or a second round of the same steps. Assemble
 * gives an assembly, Spt verifies it and turns it into file bytes, and an archive over those bytes
 * fills a CStructCode, whose modules are then found by name or by table key. CProgramRun wraps
 * that path to call entries over drawn blocks of ink. The last tests start the command in a child
 * process through Shell and keep their files in a CTempDir. Module numbers follow the order of the
 * source files, so file lists are sorted where bytes are compared.
 */
#include "data/spl/Assembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "lumen/Spl/CallInterface.h"
#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/OperationTable.h"
#include "lumen/Spl/Programs_test.h"
#include "lumen/Spl/StructCode.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryFile.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Registration brackets each test, so whatever assembles or loads programs, CProgramRun included,
// has to be made inside a test body and not as a static object.
class SplAssembler : public testing::Test {
protected:
    void SetUp() override { Spl::RegisterProgramAssembly(); }
    void TearDown() override { Spl::UnregisterProgramAssembly(); }
};

// Binary mode keeps every byte as stored, which the comparison of built files needs. A file that
// can't be opened gives an empty string, not an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped programs, named by file name alone. The directory iterator promises no order, so the
// paths are sorted to give the modules the same numbers in each run.
std::vector<SplAsm::CSourceFile> Programs() {
    std::vector<fs::path> paths;
    for (const auto& e : fs::directory_iterator(LUMEN_SPL_PROGRAMS_DIR))
        if (e.path().extension() == ".spl") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    std::vector<SplAsm::CSourceFile> files;
    for (const fs::path& p : paths) files.push_back({p.filename().string(), ReadText(p)});
    return files;
}

// Uses every operand form: headers, nested statements, calls across modules and forward,
// texts, integers in both operand widths, numbers, typed loads and spelled-out entries.
const char* const kFeatures = R"(; leading comment
module m_helpers
function twice int (int n)
    var int r = (Add:E2,E2 n n)
end
function quote text ()
    var text t = "a \"q\" \\ \u00e9 \n end"
end

module m_main
function main bool (context ctx)
    var bool ok
    var int big = 300
    var int small = -7
    var number ratio = 0.1
    var length h = (ContextRasterHeight ctx)
    set big (m_helpers:twice (Conditional (Less:E2,E2 small 0) (Negate:E2 small) big))
    (BlockStatement (set small 254) (Discard:E2 (later small)))
    Discard:E4 (Block (set ratio 1.5) ratio)
    Condition (Equal:E1,E1 (m_helpers:quote) "x")
    Trace:E3 true
    TraceZero
    set ok (Or (Not false) (GreaterOrEqual:E5,E5 h (Multiply:E5,E4 h ratio)))
end
function later int (int k)
    var int r = (MaxOfThree:E2,E2,E2 k 255 (Block EmptyStatement k))
end
)";

// Also serves as the verifier check: WriteStructCode throws when a function is refused, so
// wrapping this call in a no-throw assertion is enough. The name is the one such an error carries.
Bytes Spt(Spl::CProgramAssembly& a) { return SplAsm::WriteStructCode(a, u"test.spt"); }

// Every function's code, module by module.
std::vector<Bytes> Codes(Spl::CProgramAssembly& a) {
    // Leaves out names, sources and source maps, so two assemblies made from different texts can
    // still compare equal. The order is by module and then by function, which makes a moved
    // function show up as a difference.
    std::vector<Bytes> out;
    for (int m = 0; m < a.GetModuleCount(); ++m)
        for (int f = 0; f < a.GetFunctionCount(m); ++f) out.push_back(a.GetFunction(m, f).code);
    return out;
}

// Three rounds are needed. The first assembly keeps the hand-written sources and the second keeps
// the disassembly, so only code can be compared between them. The second and third are both made
// from disassembled text, and there whole files must match, with sources and source maps.
TEST_F(SplAssembler, DisassemblyAssemblesToTheSameBytes) {
    std::vector<SplAsm::CSourceFile> files = Programs();
    // Added to the shipped programs so that the round trip doesn't depend on which operand forms
    // those happen to use.
    files.push_back({"features.spl", kFeatures});
    const auto first = SplAsm::Assemble(files);
    ASSERT_NO_THROW(Spt(*first));
    const std::string text = SplAsm::Disassemble(*first);
    const auto second = SplAsm::Assemble({{"dis.spl", text}});
    // The code is the same; the sources differ, so the files are compared from the second round on.
    EXPECT_EQ(Codes(*first), Codes(*second));
    // Printing must reach a fixed point at once: the text of the reassembled program is the text
    // it was assembled from.
    const std::string again = SplAsm::Disassemble(*second);
    EXPECT_EQ(text, again);
    const auto third = SplAsm::Assemble({{"dis.spl", again}});
    EXPECT_EQ(Spt(*second), Spt(*third));
    // The spelled-out forms come back where a name alone is ambiguous.
    for (const char* s : {"Less:E2,E2", "Trace:E3 true", "m_helpers:twice", "\\\"q\\\"", "300", "BlockStatement"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

// The five-byte operand form, the offset header and the text literal as the table defines them.
TEST_F(SplAssembler, WritesTheOperandForms) {
    // The value 255 is chosen because it equals the marker byte 0xFF and so can't be written as a
    // single byte. It takes the marker and then four bytes, low byte first.
    const auto a = SplAsm::Assemble({{"f.spl", "module m\nfunction f int ()\n var int x = (Block EmptyStatement 255)\n"
                                                "var text t = \"\\u00e9\"\nend\n"}});
    // The block's offsets can be checked by counting. The header is three four-byte numbers, so
    // the statement starts at 12; it takes one byte, so the value starts at 13; the value is an
    // operation byte, the marker and four bytes, 6 in all, so the end is 19. The text literal
    // holds UTF-16 units, low byte first, closed by a zero unit, and the final 1 is the slot of
    // the second local.
    const Bytes& code = a->GetFunction(0, 0).code;
    // Looks operation bytes up by group and name, so the expectation survives a renumbering of
    // those operations. The statement numbers written out as 19, 20, 22 and 23 don't have that
    // protection.
    const auto op = [](int group, const char* name) { return uint8_t(Spl::FindSlot(group, name)); };
    // The declaration and assignment of an int are statements 22 and 23, of a text 19 and 20.
    const Bytes expected = {22, 23, op(2, "Block"),
                            // end, statement and value offsets from the header's first byte
                            19, 0, 0, 0, 12, 0, 0, 0, 13, 0, 0, 0,
                            op(0, "EmptyStatement"), op(2, "IntLiteral"), 0xFF, 0xFF, 0, 0, 0,
                            // after the assignment's value, the slot
                            0,
                            19, 20, op(1, "TextLiteral"), 0xE9, 0x00, 0x00, 0x00, 1};
    EXPECT_EQ(code, expected);
}

TEST_F(SplAssembler, EveryProgramPassesTheVerifierAndOffersItsEntry) {
    // The result column holds type numbers: 3 for the entries that CProgramRun calls as bool, 4
    // for the one it calls as CFixedNumber. The single parameter, 26, is the context.
    struct {
        const char* module;
        const char16_t* entry;
        int result;
    } const entries[] = {{"check_comma", u"красивая_запятая", 3},
                         {"HelveticOne", u"красивая_единица", 3},
                         {"letter_or_digit", u"буква_или_цифра", 4},
                         {"check_merge_m", u"проверить_графему", 3}};
    // Each file is assembled alone first, so a shipped program can't rely on a module from another
    // file. The joint assembly afterwards also catches two files that define the same module.
    for (const SplAsm::CSourceFile& file : Programs()) {
        SCOPED_TRACE(file.name);
        const auto a = SplAsm::Assemble({file});
        EXPECT_NO_THROW(Spt(*a));
    }
    const auto all = SplAsm::Assemble(Programs());
    // Kept in a local because the memory file is given only a pointer and a size, and the archive
    // reads through it.
    Bytes bytes = Spt(*all);
    Mrw::CMemoryFile file(bytes.data(), bytes.size());
    file.SetFileName(u"test.spt");
    Mrw::CArchive archive(file, Mrw::CArchive::load);
    CStructCode code(u"Normal");
    code.LoadFrom(archive);
    for (const auto& e : entries) {
        SCOPED_TRACE(e.module);
        const auto module = code.Assembly().FindModule(Mrw::CUnicodeString::FromUtf8(e.module));
        // A fatal assertion, since the lines below dereference the module. The same holds for the
        // function index, which is used to ask for types.
        ASSERT_FALSE(module.IsNull());
        const int32_t f = module->FindFunction(e.entry);
        ASSERT_GE(f, 0);
        EXPECT_EQ(module->GetResultType(f), e.result);
        ASSERT_EQ(module->GetParameterCount(f), 1);
        EXPECT_EQ(module->GetParameterType(f, 0), 26);
    }
}

// The programs measured and left out of the shipped set (candidates/) stay ready to measure
// again: they assemble with the shipped ones, and the estimate of the glue rule (г, i, П) is
// the module and entry the merge walk looks up, taking the two fragments' images and the
// context.
TEST_F(SplAssembler, TheCandidateProgramsAssembleWithTheShippedOnes) {
    std::vector<SplAsm::CSourceFile> files = Programs();
    // The sibling of the programs directory. The configured path must not end in a slash, or
    // parent_path would only strip the slash and give the programs directory itself.
    const fs::path candidates = fs::path(LUMEN_SPL_PROGRAMS_DIR).parent_path() / "candidates";
    size_t added = 0;
    // These files are left in directory order. That does no harm here because the module is looked
    // up by name and no bytes are compared.
    for (const auto& e : fs::directory_iterator(candidates))
        if (e.path().extension() == ".spl") files.push_back({e.path().filename().string(), ReadText(e.path())}), ++added;
    // Without this an empty candidates directory would test nothing but the shipped programs.
    ASSERT_GT(added, 0u);
    Bytes bytes = Spt(*SplAsm::Assemble(files));
    Mrw::CMemoryFile file(bytes.data(), bytes.size());
    file.SetFileName(u"test.spt");
    Mrw::CArchive archive(file, Mrw::CArchive::load);
    CStructCode code(u"Normal");
    code.LoadFrom(archive);
    // The name the merge walk asks for: the rule's three graphemes by their names.
    const auto name = [](const char16_t* text) { return GetGraphemeName(GetGraphemeByText(text)); };
    // The module name is built from the grapheme names at run time, so renaming a grapheme without
    // renaming the module in its program makes this lookup fail.
    const auto module = code.Assembly().FindModule(Mrw::CUnicodeString(u"estimate_substitution_") + name(u"г") + u"_" +
                                                   name(u"i") + u"_for_" + name(u"П"));
    ASSERT_FALSE(module.IsNull());
    const int32_t f = module->FindFunction(u"оценить_подстановку");
    ASSERT_GE(f, 0);
    EXPECT_EQ(module->GetResultType(f), 4);
    ASSERT_EQ(module->GetParameterCount(f), 3);
    EXPECT_EQ(module->GetParameterType(f, 0), 27);
    EXPECT_EQ(module->GetParameterType(f, 1), 27);
    EXPECT_EQ(module->GetParameterType(f, 2), 26);
}

// The programs as the recognizer calls them: a context over an image of a w x h block of ink
// whose line has the given letter height.
class CProgramRun {
public:
    // Both members are ready before the body runs: the bytes are assembled and verified first,
    // then the empty code is made, and the body fills it. The file and archive end with the
    // constructor, while the code stays for any number of calls.
    CProgramRun() : m_bytes(Spt(*SplAsm::Assemble(Programs()))) {
        Mrw::CMemoryFile file(m_bytes.data(), m_bytes.size());
        file.SetFileName(u"test.spt");
        Mrw::CArchive archive(file, Mrw::CArchive::load);
        m_code.LoadFrom(archive);
    }

    // R has to fit the entry's declared result type. The module and entry must exist, since the
    // lookups are used unchecked here; the test of the entries covers the names passed in. A
    // negative baseLine means the last row of the block, h - 1, so a base line above the image
    // can't be asked for.
    template <class R>
    R Call(const char* module, const char16_t* entry, int w, int h, int letterHeight,
           Spl::IDebuggerCallback* tracer = nullptr, int baseLine = -1) {
        // Each of the h rows is w marks, so the image is solid ink and only its size and its place
        // on the line can affect a verdict.
        CRLEImage ink = ContourTest::FromRows(std::vector<std::string>(size_t(h), std::string(size_t(w), '#')));
        CMetricImage metric(Mrw::CRect(0, 0, w, h), ink, baseLine < 0 ? h - 1 : baseLine, letterHeight);
        Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(metric, nullptr));
        // Lives on the stack for this one call, so nothing is carried over from one call to the
        // next.
        CCalligraphAnalyzerContext context(image, u"Normal", nullptr, nullptr, nullptr);
        const auto m = Module(module);
        return Spl::CallFunction<R>(tracer, &m_code.GetLibrary(), m.Get(), m->FindFunction(entry), &context);
    }
    Mrw::CPtr<Spl::IModule> Module(const char* name) {
        return m_code.Assembly().FindModule(Mrw::CUnicodeString::FromUtf8(name));
    }

private:
    Bytes m_bytes;
    CStructCode m_code{u"Normal"};
};

TEST_F(SplAssembler, TheProgramsJudgeBlocksOfInk) {
    CProgramRun run;
    // Rows count from the top, so a block 8 high ends on row 7. With the base line at row 3 it
    // hangs 4 rows below, more than a tenth of a letter of 30, which is 3. With the base line at
    // row 5 it hangs only 2 and is refused. At row 20 it ends 13 rows above the line.
    const auto comma = [&](int w, int h, int letter, int base) {
        return run.Call<bool>("check_comma", u"красивая_запятая", w, h, letter, nullptr, base);
    };
    EXPECT_TRUE(comma(6, 8, 30, 3));    // hangs 4 rows below the base line
    EXPECT_FALSE(comma(6, 8, 9, 3));    // as tall as a letter
    EXPECT_FALSE(comma(6, 8, 30, 5));   // ends on the base line, less than a tenth of a letter below
    EXPECT_FALSE(comma(6, 8, 30, 20));  // high above the base line, as an apostrophe
    // The height stays at 20 and only the width changes, so the verdicts turn on the ratio of
    // width to height: 0.25 is accepted, 0.15 and 0.6 are not.
    const auto one = [&](int w, int h) { return run.Call<bool>("HelveticOne", u"красивая_единица", w, h, 30); };
    EXPECT_TRUE(one(5, 20));
    EXPECT_FALSE(one(3, 20));   // a bar
    EXPECT_FALSE(one(12, 20));  // too wide
    const auto digit = [&](int w, int h) {
        const CFixedNumber v = run.Call<CFixedNumber>("letter_or_digit", u"буква_или_цифра", w, h, 30);
        // Rounds a fixed-point number with ten fraction bits to the nearest integer: 1000 gives
        // 1512 >> 10 = 1, and 511 gives 1023 >> 10 = 0. The test thus allows an answer that is
        // slightly off a whole number.
        return (v.value + 512) >> 10;
    };
    EXPECT_EQ(digit(12, 20), 1);
    EXPECT_EQ(digit(17, 20), 0);
    // Twice as wide as high passes, 1.2 times doesn't.
    const auto merged = [&](int w) { return run.Call<bool>("check_merge_m", u"проверить_графему", w, 20, 20); };
    EXPECT_TRUE(merged(40));
    EXPECT_FALSE(merged(24));
}

// A traced run steps through the program lines: each step's source span is its statement.
TEST_F(SplAssembler, ATracedRunShowsTheProgramLines) {
    CProgramRun run;
    Mrw::CPtr<SplTest::CRecordingTracer> tracer(new SplTest::CRecordingTracer(1));
    EXPECT_TRUE(run.Call<bool>("HelveticOne", u"красивая_единица", 5, 20, 30, tracer.Get()));
    const auto module = run.Module("HelveticOne");
    const Mrw::CUnicodeString source = module->GetSourceText();
    std::vector<std::string> lines;
    for (const std::string& e : tracer->events) {
        // The tracer records other events too; only the steps carry a code position to look up.
        if (e.rfind("step ", 0) != 0) continue;
        // Skips the five characters of "step " and reads the number after them; stoi stops at the
        // first character that isn't a digit.
        const int pc = std::stoi(e.substr(5));
        // The spans are always asked of function 0, so this works only while the entry is the
        // module's first function and all recorded steps are its own.
        const int start = module->GetInstructionStart(0, pc), end = module->GetInstructionEnd(0, pc);
        lines.push_back(source.Mid(start, end - start).ToUtf8());
    }
    // A declaration with a value is two steps of one line.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "var bool verdict");
    EXPECT_EQ(lines[1], "var length height = (ContextRasterHeight ctx)");
    EXPECT_EQ(lines[2], lines[1]);
    EXPECT_EQ(lines[4], "var length width = (ContextRasterWidth ctx)");
    // The opening 16 characters and the closing parenthesis pin both ends of the span without
    // repeating the whole condition of the program.
    EXPECT_EQ(lines[5].substr(0, 16), "set verdict (And");
    EXPECT_EQ(lines[5].back(), ')');
}

// A traced step shows the program line: the source map gives each statement's own text.
TEST_F(SplAssembler, EachStatementMapsToItsSourceText) {
    const char* text = "; note\nmodule m\nfunction f int ()\n    var int x = 4\n    set x (Add:E2,E2 x 1)\nend\n";
    const auto a = SplAsm::Assemble({{"f.spl", text}});
    const auto module = a->GetModule(0);
    // An owned copy, so that the views cut from it in the loop below don't depend on the string
    // that GetSourceText returned.
    const std::u16string source(module->GetSourceText().View());
    // The module's source is the whole text, with the comment ahead of the module line and the
    // final newline; spans are offsets into it, so any trimming would shift them.
    EXPECT_EQ(Mrw::CUnicodeString(std::u16string_view(source)).ToUtf8(), text);
    std::vector<std::string> lines;
    for (const auto& span : a->GetFunction(0, 0).sourceMap)
        lines.push_back(Mrw::CUnicodeString(std::u16string_view(source).substr(size_t(span.start), size_t(span.end - span.start))).ToUtf8());
    // A declaration with a value is coded as two statements, and both map to the same text. The
    // spans leave out the indentation and the line end.
    EXPECT_EQ(lines, (std::vector<std::string>{"var int x = 4", "var int x = 4", "set x (Add:E2,E2 x 1)"}));
    // Spans count UTF-16 units: names in Cyrillic before a statement do not shift it.
    const auto c = SplAsm::Assemble({{"c.spl", "module m\nfunction функция int ()\n    var int x = 4\nend\n"}});
    // The statement starts at unit 37: 9 for the module line, 9 for "function ", 7 for the name, 8
    // for the rest of that line and 4 of indentation. The name takes 14 bytes in UTF-8, so
    // counting bytes would give 44.
    const auto& span = c->GetFunction(0, 0).sourceMap.at(0);
    EXPECT_EQ(c->GetModule(0)->GetSourceText().Mid(span.start, span.end - span.start).ToUtf8(), "var int x = 4");
}

TEST_F(SplAssembler, ReportsErrorsWithTheirLine) {
    struct {
        const char* text;
        int line;
        const char* message;
    } const cases[] = {
        {"function f int ()\nend\n", 1, "expected 'module'"},
        {"module m\nfunction f int ()\n  var int x = (Nonsense)\nend\n", 3, "no operation 'Nonsense'"},
        {"module m\nfunction f bool ()\n  var bool x = (Less 1 2)\nend\n", 3, "ambiguous"},
        {"module m\nfunction f int ()\n  var int x\n  set y 1\nend\n", 4, "unknown local 'y'"},
        {"module m\nfunction f int ()\n  var int x\n  var bool x\nend\n", 4, "declared twice"},
        {"module m\nfunction f int ()\n  var int x = \"a\"\nend\n", 3, "text literal"},
        {"module m\nfunction f int ()\n  var int x = 1\n", 4, "without 'end'"},
        {"module m\nfunction f wobble ()\nend\n", 2, "unknown type 'wobble'"},
        {"module m\nfunction f int ()\n  var int x = (m:g)\nend\n", 3, "no function 'g'"},
        {"module m\nfunction f int ()\n  var int x = (Add:E2,E2 1)\nend\n", 3, "expected a value"},
        {"module m\nfunction f int ()\n  var text x = \"open\nend\n", 3, "unterminated"},
        {"module m\nfunction f int ()\n  var int x = 99999999999\nend\n", 3, "bad integer"},
        {"module m\nmodule m\n", 2, "defined twice"},
        {"module m\nfunction f bool ()\n  var int x = 1\nend\n", 4, "'x' is not of type bool"},
        {"module m\nfunction f bool (int a)\nend\n", 3, "none declared"},
        {"module m\nfunction f int ()\n var int x = 1 ; \xff\nend\n", 3, "malformed UTF-8"},
        {"module m\npattern nosuchgrapheme\n", 2, "no grapheme 'nosuchgrapheme'"},
        {"module m\npattern a 40000\n", 2, "variant is -1"},
        {"module m\n\ndifferential b a\n", 3, "'differential a b'"},
        {"module m\ndifferential a a\n", 2, "two graphemes"},
        {"module m\npattern a\nmodule n\npattern a\n", 4, "a second pattern"},
        {"module m\ndifferential a b\nmodule n\ndifferential a b\n", 4, "a second differential"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // Any other kind of exception isn't caught below and fails the test, so every fault
            // must come out as a CSyntaxError.
            SplAsm::Assemble({{"bad.spl", c.text}});
            // Records the failure and goes on, so that one accepted text doesn't hide the results
            // of the remaining cases.
            ADD_FAILURE() << "assembled";
        } catch (const SplAsm::CSyntaxError& e) {
            EXPECT_EQ(e.File(), "bad.spl");
            EXPECT_EQ(e.Line(), c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The table lines bind modules to the file's tables; the writer sorts them as the base
// searches them, the base finds each module by its key, and the disassembly writes the lines
// back.
TEST_F(SplAssembler, TableLinesBindModulesToTheFilesTables) {
    // Three letters by their grapheme numbers: a below b below c.
    std::vector<std::pair<int16_t, std::string>> letters;
    // The test must not assume how the grapheme numbers run, so the three letters are sorted by
    // number and the placeholders in the text are filled from the sorted list.
    for (const char16_t* l : {u"p", u"q", u"r"}) letters.push_back({int16_t(GetGraphemeByText(l)), Mrw::CUnicodeString(l).ToUtf8()});
    std::sort(letters.begin(), letters.end());
    const int16_t a = letters[0].first, b = letters[1].first, c = letters[2].first;
    // The modules stand in the opposite order to their keys: judge_b is 0, judge_a 1, tell_b_c 2
    // and tell_a_b 3. A table left in file order would therefore fail the checks below.
    std::string text = R"(module judge_b
pattern {b}
pattern {b} 1 disabled
function f bool (context ctx decision d decision e)
    var bool v = true
    Discard:E25 (ApproveDecision d)
end

module judge_a
pattern {a}
function f bool (context ctx decision d decision e)
    var bool v = true
    Discard:E25 (RejectDecision e)
end

module tell_b_c
differential {b} {c}
listed
function f bool (context ctx features p features o)
    var bool v = true
    Discard:E25 (ForceSecond#5 p)
end

module tell_a_b
differential {a} {b}
function f bool (context ctx features p features o)
    var bool v = true
    FeatureOfInteger o 3
end
)";
    // Replaces until no placeholder is found. It ends because a letter put in never contains the
    // placeholder itself.
    for (size_t at; (at = text.find("{a}")) != std::string::npos;) text.replace(at, 3, letters[0].second);
    for (size_t at; (at = text.find("{b}")) != std::string::npos;) text.replace(at, 3, letters[1].second);
    for (size_t at; (at = text.find("{c}")) != std::string::npos;) text.replace(at, 3, letters[2].second);
    CStructCodeTables tables;
    const auto assembly = SplAsm::Assemble({{"tables.spl", text}}, &tables);
    // judge_b gives two lines and judge_a one. Sorted, they are a with variant -1, then b with -1,
    // then b with 1; a line that names no variant gets -1, which puts it ahead of the numbered
    // ones.
    ASSERT_EQ(tables.patterns.size(), 3u);
    EXPECT_EQ(tables.patterns[0].id, (CStructPatternId{a, -1}));
    EXPECT_EQ(tables.patterns[0].module, 1);
    EXPECT_EQ(tables.patterns[1].id, (CStructPatternId{b, -1}));
    EXPECT_EQ(tables.patterns[2].id, (CStructPatternId{b, 1}));
    EXPECT_FALSE(tables.patterns[2].enabled);
    ASSERT_EQ(tables.diffCodes.size(), 2u);
    // The pair a b comes from module 3 and sorts ahead of b c from module 2.
    EXPECT_EQ(tables.diffCodes[0].module, 3);
    EXPECT_EQ(tables.diffCodes[1].module, 2);
    EXPECT_EQ(tables.modules, std::vector<int32_t>{2});

    const Bytes bytes = SplAsm::WriteStructCode(*assembly, u"tables.spt", tables);
    Mrw::CMemoryFile in(bytes.data(), bytes.size());
    Mrw::CArchive archive(in, Mrw::CArchive::load);
    CStructCode code(u"Normal");
    code.LoadFrom(archive);
    // The find calls return a position in the table, not a module number: the key of a is at
    // position 0 and leads to module 1.
    EXPECT_EQ(code.GetPattern(code.FindPattern(a, -1)).module->GetIndex(), 1);
    EXPECT_EQ(code.GetPattern(code.FindPattern(b, 1)).module->GetIndex(), 0);
    // Naming c in a differential line doesn't give it a pattern, and below, the pairs a b and b c
    // don't make a pair a c.
    EXPECT_EQ(code.FindPattern(c, -1), -1);
    EXPECT_EQ(code.GetDiffCode(code.FindDiffPatternCode(b, -1, c, -1)).module->GetIndex(), 2);
    EXPECT_EQ(code.FindDiffPatternCode(a, -1, c, -1), -1);

    // The tables come from the loaded code and not from the assembler, so a loss in writing or
    // loading would show up in the printed lines.
    const std::string dis = SplAsm::Disassemble(*assembly, code.Describe());
    for (const std::string& line : {"pattern " + letters[1].second + " 1 disabled\n",
                                    "differential " + letters[1].second + " " + letters[2].second + "\nlisted\n",
                                    "differential " + letters[0].second + " " + letters[1].second + "\n"})
        EXPECT_NE(dis.find(line), std::string::npos) << line << "\n" << dis;
    CStructCodeTables again;
    const auto second = SplAsm::Assemble({{"dis.spl", dis}}, &again);
    const std::string dis2 = SplAsm::Disassemble(*second, again);
    EXPECT_EQ(dis2, dis);
    CStructCodeTables third;
    const auto thirdAssembly = SplAsm::Assemble({{"dis.spl", dis2}}, &third);
    // As with plain programs, whole files are compared only between assemblies whose sources are
    // both disassembled text.
    EXPECT_EQ(SplAsm::WriteStructCode(*second, u"t.spt", again), SplAsm::WriteStructCode(*thirdAssembly, u"t.spt", third));
}

// The status is the exit code, or -1 when the command couldn't be started or didn't exit normally,
// for instance when a signal ended it.
struct CRun {
    int status;
    std::string output;
};

// Error output is joined to the normal output, so messages can be searched in one string. The
// redirection is appended at the end, so pass a single command, and its paths must hold no spaces,
// as nothing is quoted.
CRun Shell(const std::string& command) {
    CRun r{-1, ""};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    // Reads to the end of the output before pclose, which waits for the child; a child blocked on
    // a full pipe would otherwise not finish.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct CTempDir {
    fs::path path;
    CTempDir() {
        // Must be a writable array, because mkdtemp puts the chosen name in place of the X
        // characters.
        char name[] = "/tmp/splasm_test_XXXXXX";
        path = mkdtemp(name);
    }
    // Removes the directory with everything in it, also when a fatal assertion leaves the test
    // early.
    ~CTempDir() { fs::remove_all(path); }
};

TEST_F(SplAssembler, CommandFailsOnBadSourcesAndRefusedCode) {
    CTempDir dir;
    const fs::path bad = dir.path / "bad.spl", loop = dir.path / "loop.spl", out = dir.path / "out.spt";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the command starts.
    std::ofstream(bad) << "module m\nfunction f int ()\n  var int x = (Nonsense)\nend\n";
    // Syntactically sound, but the verifier refuses a function that calls itself.
    std::ofstream(loop) << "module m\nfunction f int ()\n  var int x = (f)\nend\n";
    const CRun syntax = Shell(std::string(LUMEN_SPLASM_COMMAND) + " -o " + out.string() + " " + bad.string());
    EXPECT_NE(syntax.status, 0);
    // The command reports the path as it was given, followed by the line of the unknown operation.
    EXPECT_NE(syntax.output.find(bad.string() + ":3:"), std::string::npos) << syntax.output;
    const CRun refused = Shell(std::string(LUMEN_SPLASM_COMMAND) + " -o " + out.string() + " " + loop.string());
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("verifier refused"), std::string::npos) << refused.output;
    // A refusal is found while writing, after all sources have assembled, so it names the output
    // file and not a source.
    EXPECT_NE(refused.output.find("out.spt"), std::string::npos) << refused.output;
    // Neither failure may leave an output file behind, not even a partial one.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(Shell(LUMEN_SPLASM_COMMAND).status, 0);
}

// The build's file: the same bytes as another assembly of the programs, read by the
// independent reader, and printed back by the command.
TEST_F(SplAssembler, TheBuiltFileIsReproducibleAndReadable) {
    CTempDir dir;
    const fs::path again = dir.path / "again.spt";
    std::string command = std::string(LUMEN_SPLASM_COMMAND) + " -o " + again.string();
    std::vector<fs::path> sources;
    for (const auto& e : fs::directory_iterator(LUMEN_SPL_PROGRAMS_DIR))
        if (e.path().extension() == ".spl") sources.push_back(e.path());
    // The order has to match the one the build used, since it decides the module numbers and with
    // them the bytes.
    std::sort(sources.begin(), sources.end());
    for (const fs::path& p : sources) command += " " + p.string();
    ASSERT_EQ(Shell(command).status, 0);
    EXPECT_EQ(ReadText(again), ReadText(LUMEN_STRUCT_CODE));

    const CRun read = Shell(std::string("python3 ") + LUMEN_SPT_READER + " " + LUMEN_STRUCT_CODE);
    ASSERT_EQ(read.status, 0) << read.output;
    for (const char* line : {"module check_comma 1 1", "module HelveticOne 1 1", "module letter_or_digit 1 1",
                             "module check_merge_m 1 1", "module shape_features 1 1", "flags 1"})
        EXPECT_NE(read.output.find(line), std::string::npos) << line << "\n" << read.output;

    // Shell mixes error output into the text that is assembled next, so the command must print
    // nothing but the program when it succeeds.
    const CRun dis = Shell(std::string(LUMEN_SPLASM_COMMAND) + " --disassemble " + LUMEN_STRUCT_CODE);
    ASSERT_EQ(dis.status, 0) << dis.output;
    const auto fromFile = SplAsm::Assemble({{"dis.spl", dis.output}});
    // Only code is compared: the built file keeps the program sources, while this assembly keeps
    // the disassembled text.
    EXPECT_EQ(Codes(*fromFile), Codes(*SplAsm::Assemble(Programs())));
}

}  // namespace
