/*
 * Tests the scoring, running, lookup and file format of differential patterns. The fixture builds
 * programs for the three pairs of three graphemes and gives their code base to the set under test,
 * so that codes and assembly hash agree. Tests that run programs first set what each pair's
 * program does in g_behaviours. Score tests build patterns from weights directly, while file tests
 * go through the writer and Load. Two tests pass a temporary file to a python3 script and compare
 * its output, so they need python3 and a POSIX system.
 */
#include "lumen/Spl/StructPatternSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>

#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/StructDiff_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace StructDiffTest;

constexpr int32_t kUndefined = CDiffFeaturesVector::kUndefinedFeature;

// Three graphemes in ascending order and the codes (a, b), (a, c), (b, c).
struct CThree {
    int16_t a, b, c;
    CThree() {
        int16_t g[3] = {G(u"a"), G(u"b"), G(u"c")};
        // Identifiers need not follow the alphabet. Sorting makes each of the three pairs valid,
        // since a pair in descending order is refused.
        std::sort(g, g + 3);
        a = g[0], b = g[1], c = g[2];
    }
};

// Members are initialised in the order declared: the programs need the graphemes, the code base
// needs the programs, and set, declared last, needs the code base.
class StructDiffPatterns : public testing::Test {
protected:
    CThree g;
    // Listed in ascending key order, so that Code(0), Code(1) and Code(2) are (a, b), (a, c) and
    // (b, c).
    CDiffPrograms programs{{{g.a, g.b}, {g.a, g.c}, {g.b, g.c}}};
    Mrw::CPtr<IPatternSet> code = programs.Code();
    CCalligraphAnalyzerContext context{{}, u"Normal", nullptr, nullptr, nullptr};

    const CStructDiffPatternCode& Code(int i) const {
        return dynamic_cast<const CStructCode&>(*code->GetBody()).GetDiffCode(i);
    }
    // Goes round Load and its checks, so tests can also give weights that no file could bring in.
    CStructDiffPattern Pattern(CStructDiffWeights w) { return CStructDiffPattern(set, Code(0), std::move(w)); }
    static CStructDiffWeights Weights(int32_t bias, std::vector<int32_t> coefficients, int32_t divisor,
                                      std::optional<std::vector<double>> defaults = std::nullopt) {
        CStructDiffWeights w;
        w.bias = bias;
        w.coefficients = std::move(coefficients);
        w.divisor = divisor;
        // Left null without defaults; an empty list would be a different case.
        if (defaults) w.defaults = std::make_shared<std::vector<double>>(*defaults);
        return w;
    }
    // Sets neither variants nor context. That is enough for Score, which reads only the features
    // and the forced decision, but Compute would raise.
    static CDiffFeaturesVector Features(std::vector<int32_t> values, int32_t forced = 0) {
        CDiffFeaturesVector v;
        for (int32_t f : values) v.features.Add(f);
        v.forcedDecision = forced;
        return v;
    }
    // One record for each shape the format allows: defaults with negative bias and divisor, no
    // defaults, and no coefficients with an empty default list. The keys ascend, as Load demands.
    std::vector<CStructDiffRecord> Records() const {
        std::vector<CStructDiffRecord> r = {Record(g.a, g.b, {3, -5}), Record(g.a, g.c), Record(g.b, g.c, {})};
        r[0].defaults = std::vector<double>{0.25, -1e10};
        r[0].bias = -7;
        r[0].divisor = -3;
        // Present but empty, written as count 0 and not -1. It needs the record's empty
        // coefficient list, because the two counts must match.
        r[2].defaults = std::vector<double>{};
        return r;
    }
    // The error id a file gives, "" when it loads; every refusal names the file.
    std::string Refusal(const Bytes& bytes) {
        // A new set for each file, so the count of 0 expected below shows that no record read
        // before the refusal was kept.
        CStructPatternSet fresh(u"Normal", code);
        try {
            LoadSet(fresh, bytes);
            return "";
        } catch (const Mrw::CErrorException& e) {
            EXPECT_NE(e.GetMessageText().View().find(u"test.str"), std::u16string_view::npos);
            EXPECT_EQ(fresh.GetPatternCount(), 0);
            return SplTest::Narrow(e.Id());
        }
    }

    CStructPatternSet set{u"Normal", code};
};

// The undefined-feature row comes to 7.5 / 1.414 x 4 x 256 / 1024 = 5.30, which goes up to 6; its
// second default, 9.0, is not used because that feature was measured. The row with forced decision
// 1, one feature and two coefficients still gives 80, since the counts are not compared after a
// forced decision.
TEST_F(StructDiffPatterns, ScoresFollowTheWeightedSum) {
    const struct {
        CStructDiffWeights weights;
        std::vector<int32_t> features;
        int32_t forced;
        int32_t score;
    } cases[] = {
        {Weights(0, {1}, 256), {1024}, 0, 4},
        {Weights(0, {1}, 256), {-1}, 0, -1},  // a tiny negative sum goes to -1, not 0
        {Weights(0, {1}, 256), {0}, 0, 0},
        {Weights(0, {1}, 256), {}, 0, 0x7FFFFFFF},
        {Weights(0, {1}, 256), {}, 1, 80},     // whatever the weights
        {Weights(5, {9, 9}, 1), {}, 2, -80},
        {Weights(5, {9, 9}, 1), {1024}, 1, 80},
        // Undefined features take their default: (2 + 3 x 0.5 + 4 x 1) / sqrt 2 x 4 x 256 / 1024.
        {Weights(2, {3, 4}, 1024, std::vector<double>{0.5, 9.0}), {kUndefined, 1024}, 0, 6},
        // A negative divisor turns the sign; the rounding direction follows the sum, so a tiny
        // negative sum now goes to 0.
        {Weights(0, {1}, -256), {1024}, 0, -4},
        {Weights(0, {1}, -256), {-1}, 0, 0},
        {Weights(0, {1}, -256), {1}, 0, 0},
        // Beyond 32 bits the score is held just inside them.
        {Weights(INT32_MAX, {INT32_MAX}, 1), {INT32_MAX}, 0, 2147483646},
        {Weights(INT32_MIN, {INT32_MAX}, 1), {INT32_MIN + 1}, 0, -2147483646},
        // Defaults of opposite infinite products cancel to no preference, not to garbage.
        {Weights(0, {INT32_MAX, INT32_MAX}, 1, std::vector<double>{1e308, -1e308}), {kUndefined, kUndefined}, 0, 0},
    };
    for (const auto& c : cases) {
        const CStructDiffPattern pattern = Pattern(c.weights);
        EXPECT_EQ(pattern.Score(Features(c.features, c.forced)), c.score)
            << c.weights.bias << " " << c.features.size() << " " << c.forced;
    }
}

TEST_F(StructDiffPatterns, BrokenInvariantsAreInternalErrors) {
    const CStructDiffPattern plain = Pattern(Weights(0, {1}, 256));
    const CStructDiffPattern defaults = Pattern(Weights(0, {1}, 256, std::vector<double>{1.0}));
    const CStructDiffPattern twoDefaults = Pattern(Weights(0, {1}, 256, std::vector<double>{1.0, 2.0}));
    EXPECT_THROW(plain.Score(Features({kUndefined})), Mrw::CInternalError);  // no defaults
    // An undefined feature alone is no error: the default 1.0 weighs as a feature of 1024, and 1 x
    // 4 x 256 / 256 is 4.
    EXPECT_EQ(defaults.Score(Features({kUndefined})), 4);
    EXPECT_THROW(plain.Score(Features({1, 2})), Mrw::CInternalError);          // two features, one weight
    // The feature is defined, so the error comes from comparing the counts, not from using a
    // default.
    EXPECT_THROW(twoDefaults.Score(Features({1})), Mrw::CInternalError);       // defaults unlike the weights
    // An empty vector would give 0x7FFFFFFF, but the forced decision is checked first and 3 is not
    // known.
    EXPECT_THROW(plain.Score(Features({}, 3)), Mrw::CInternalError);           // no such winner
    EXPECT_THROW(plain.Score(Features({}, -1)), Mrw::CInternalError);
}

// The formula again, computed by Python's IEEE doubles on random weights and features.
TEST_F(StructDiffPatterns, RandomScoresAgreeWithPython) {
    // The fixed seed repeats the same cases on each run with one standard library. Another library
    // may map the engine's numbers differently, which does no harm: Python gets the very numbers
    // used here.
    std::mt19937 random(20261231);
    auto any = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    std::string input;
    std::vector<int32_t> ours;
    for (int k = 0; k < 300; ++k) {
        const int n = any(1, 12);
        const bool withDefaults = any(0, 1);
        CStructDiffWeights w;
        // Three biases in four are moderate and one is drawn from the full 32-bit range; the
        // coefficients below are mixed the same way. This covers both ordinary scores and those
        // held at the limits.
        w.bias = any(0, 3) ? any(-100000, 100000) : any(INT32_MIN, INT32_MAX);
        // Both branches start at 1, so the divisor has either sign but is never 0.
        w.divisor = any(0, 1) ? any(1, 4096) : -any(1, 4096);
        std::vector<double> defaults;
        std::vector<int32_t> features;
        input += std::to_string(w.bias) + " " + std::to_string(w.divisor);
        for (int i = 0; i < n; ++i) {
            const int32_t c = any(0, 3) ? any(-3000, 3000) : any(INT32_MIN, INT32_MAX);
            // An integer of at most 2^20 in size times a power of two is exact in a double.
            const double d = std::ldexp(double(any(-1 << 20, 1 << 20)), -any(0, 30));
            // Undefined only when defaults exist, otherwise Score would raise an internal error.
            // With defaults, about one feature in four is undefined.
            const int32_t f = withDefaults && any(0, 3) == 0 ? kUndefined : any(-1 << 22, 1 << 22);
            w.coefficients.push_back(c);
            defaults.push_back(d);
            features.push_back(f);
            char term[96];
            // Seventeen significant digits bring a double back exactly, so Python computes with
            // the same default. Without defaults the 0.0 only fills the field.
            std::snprintf(term, sizeof term, " %d,%d,%.17g", c, f, withDefaults ? d : 0.0);
            input += term;
        }
        // One case per line, so the line number of an answer is its index in ours.
        input += "\n";
        if (withDefaults) w.defaults = std::make_shared<std::vector<double>>(defaults);
        ours.push_back(Pattern(std::move(w)).Score(Features(features)));
    }
    char path[] = "/tmp/struct-scores-XXXXXX";
    // mkstemp writes the chosen name over the X characters, so path must be a writable array.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, input.data(), input.size()), ssize_t(input.size()));
    close(fd);
    // LUMEN_STR_READER must be a string literal, as it is joined with its neighbours when
    // compiled.
    FILE* pipe = popen(("python3 " LUMEN_STR_READER " --score " + std::string(path)).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<int32_t> python;
    char line[64];
    while (fgets(line, sizeof line, pipe)) python.push_back(int32_t(std::stoll(line)));
    // Waits for the script to end and checks its exit status, so a script that failed is reported
    // as such and not only as differing scores.
    EXPECT_EQ(pclose(pipe), 0);
    unlink(path);
    // Comparing the vectors also catches a missing or extra line.
    EXPECT_EQ(python, ours);
}

TEST_F(StructDiffPatterns, ComputeRunsTheProgramOfTheCode) {
    // The pair (a, c) is left out, so (b, c) has position 1 here while its code has position 2.
    // Looking up by identifiers finds the right one.
    LoadSet(set, WriteSet(programs.Hash(), {Record(g.a, g.b), Record(g.b, g.c)}));
    CRecVariant first, second;
    first.grapheme = g.a;
    second.grapheme = g.b;
    CDiffFeaturesVector features;
    features.firstVariant = &first;
    features.secondVariant = &second;
    features.context = &context;
    // The three parts are the features the program leaves, its forced decision and whether it
    // fails.
    g_behaviours[{g.a, g.b}] = {{FeatureFor(37)}, 0, false};
    const CStructDiffPattern& pattern = set.GetPattern(set.FindDiffPattern(g.a, -1, g.b, -1));
    EXPECT_EQ(pattern.Compute(features), 37);
    EXPECT_EQ(g_runs, 1);

    CDiffFeaturesVector forced = features;
    // The copy is made after the first run and may hold the feature it left, so it is emptied
    // before the program runs again.
    forced.features.SetSize(0);
    g_behaviours[{g.a, g.b}] = {{}, 1, false};
    EXPECT_EQ(pattern.Compute(forced), 80);

    // A failing program's error names the pattern and its module.
    second.grapheme = g.c;
    first.grapheme = g.b;
    g_behaviours[{g.b, g.c}] = {{}, 0, true};
    CDiffFeaturesVector failing;
    failing.firstVariant = &first;
    failing.secondVariant = &second;
    failing.context = &context;
    const CStructDiffPattern& other = set.GetPattern(set.FindDiffPattern(g.b, -1, g.c, -1));
    try {
        other.Compute(failing);
        ADD_FAILURE() << "no error";
    } catch (const CInterpreterError& e) {
        EXPECT_EQ(e.GetFirstPatternId(), (CInterpreterError::SPatternId{g.b, -1}));
        EXPECT_EQ(e.GetSecondPatternId(), (CInterpreterError::SPatternId{g.c, -1}));
        // Compares addresses: the error must carry the very module of the code, not an equal one.
        EXPECT_EQ(e.GetModule().Get(), static_cast<Mrw::IObject*>(other.GetCode().module.Get()));
        EXPECT_EQ(e.GetMessageText(), Mrw::CUnicodeString(u"Division by zero."));
    }
    // The count of running programs came back: a later run clears the comparison cache.
    g_behaviours[{g.b, g.c}] = {{FeatureFor(-2)}, 0, false};
    // The same vector serves again after the failed run; the score of -2 shows that run left no
    // feature behind in it.
    EXPECT_EQ(other.Compute(failing), -2);
    EXPECT_FALSE(CRecognizerImage::HasPairCacheEntry());
    // Without a context there is nothing to run on.
    CDiffFeaturesVector bare;
    // The context is checked before the program is called, so this error does not come from the
    // program.
    EXPECT_THROW(other.Compute(bare), Mrw::CInternalError);
}

TEST_F(StructDiffPatterns, LoadsWhatTheWriterWroteAndWritesItAgain) {
    const Bytes bytes = WriteSet(programs.Hash(), Records());
    LoadSet(set, bytes);
    ASSERT_EQ(set.GetPatternCount(), 3);
    EXPECT_EQ(set.FindDiffPattern(g.a, -1, g.b, -1), 0);
    EXPECT_EQ(set.FindDiffPattern(g.a, -1, g.c, -1), 1);
    EXPECT_EQ(set.FindDiffPattern(g.b, -1, g.c, -1), 2);
    // The variant is part of the key, so the same graphemes with variant 0 are another pair. It is
    // valid but not held, which gives -1 and no error.
    EXPECT_EQ(set.FindDiffPattern(g.a, 0, g.b, -1), -1);
    EXPECT_EQ(set.FindDiffPattern(0, -1, 0, -1), -1);
    EXPECT_THROW(set.FindDiffPattern(g.b, -1, g.a, -1), Mrw::CInternalError);
    // 40000 does not fit the 16 bits of an identifier.
    EXPECT_THROW(set.FindDiffPattern(g.a, -1, 40000, -1), Mrw::CInternalError);
    // -1 defaults: none; 0 defaults: an empty array.
    EXPECT_NE(set.GetPattern(0).GetWeights().defaults, nullptr);
    EXPECT_EQ(set.GetPattern(1).GetWeights().defaults, nullptr);
    ASSERT_NE(set.GetPattern(2).GetWeights().defaults, nullptr);
    EXPECT_TRUE(set.GetPattern(2).GetWeights().defaults->empty());
    // Positions in set and code base agree here only because the file has a record for each code.
    EXPECT_EQ(&set.GetPattern(1).GetCode(), &Code(1));
    EXPECT_EQ(&set.GetPattern(0).GetOwner(), &set);
    // Equal bytes show that nothing is lost on the way: order, the difference between absent and
    // empty defaults, and each bit of the doubles.
    EXPECT_EQ(WriteSet(programs.Hash(), set.Describe()), bytes);
    // Loading again replaces what was held.
    LoadSet(set, WriteSet(programs.Hash(), {Record(g.b, g.c)}));
    // The second file holds one record, so the old ones are gone and (a, b) is no longer found.
    EXPECT_EQ(set.GetPatternCount(), 1);
    EXPECT_EQ(set.FindDiffPattern(g.a, -1, g.b, -1), -1);
}

TEST_F(StructDiffPatterns, AnIndependentReaderAgrees) {
    const std::vector<CStructDiffRecord> records = Records();
    // The hash need not match any assembly, because Load never sees these bytes.
    const Bytes bytes = WriteSet(0x1234ABCD, records);
    char path[] = "/tmp/struct-set-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    std::string out;
    FILE* pipe = popen(("python3 " LUMEN_STR_READER " " + std::string(path)).c_str(), "r");
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // A pipe that did not open counts as -1, so the test fails here without calling pclose on
    // null.
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0);
    unlink(path);
    std::string expected = "version 29\nhash 1234abcd\n";
    for (const CStructDiffRecord& r : records) {
        expected += "pattern " + std::to_string(r.first.grapheme) + " -1 " + std::to_string(r.second.grapheme) +
                    " -1 bias " + std::to_string(r.bias) + " divisor " + std::to_string(r.divisor) + "\n";
        expected += "coefficients";
        for (int32_t c : r.coefficients) expected += " " + std::to_string(c);
        expected += "\ndefaults";
        if (!r.defaults) expected += " none";
        // Absent defaults add no numbers after " none"; an empty list leaves the bare word
        // "defaults".
        for (double d : r.defaults.value_or(std::vector<double>{})) {
            char text[32];
            std::snprintf(text, sizeof text, " %.17g", d);
            // The script's form of -1e10 ends in ".0", which %.17g would leave out, so this value
            // is spelled out.
            expected += d == 0.25 ? " 0.25" : d == -1e10 ? " -10000000000.0" : text;
        }
        expected += "\n";
    }
    EXPECT_EQ(out, expected);
}

TEST_F(StructDiffPatterns, DamagedFilesAreRefusedNamingTheFile) {
    const uint32_t hash = programs.Hash();
    const Bytes good = WriteSet(hash, {Record(g.a, g.b), Record(g.a, g.c)});
    // The undamaged file must load, otherwise the refusals below would prove nothing about the
    // damage.
    ASSERT_EQ(Refusal(good), "");
    // Overwrites bytes of a copy and keeps its length, so at plus the number of new bytes must
    // stay within the file.
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
        return b;
    };
    auto with = [&](std::vector<CStructDiffRecord> records) { return WriteSet(hash, records); };
    CStructDiffRecord zeroDivisor = Record(g.a, g.b);
    zeroDivisor.divisor = 0;
    CStructDiffRecord noDefaults = Record(g.a, g.b);
    noDefaults.defaults = std::vector<double>{};  // 0 defaults for one coefficient
    CStructDiffRecord twoDefaults = Record(g.a, g.b);
    twoDefaults.defaults = std::vector<double>{1.0, 2.0};
    CStructDiffRecord infinite = Record(g.a, g.b);
    infinite.defaults = std::vector<double>{INFINITY};
    // If the identifier of d lies above that of c, the pair (a, d) has no code and is refused.
    // Otherwise the case falls back to (a, c), which has one, and expects the file to load.
    const int16_t d = G(u"d");
    // Each record of the good file takes 28 bytes after a 14-byte header: 8 for the pair, then
    // coefficient count, one coefficient, default count, bias and divisor. So 14 + 8 is the first
    // coefficient count and 14 + 16 the first default count. The file cut by one byte still passes
    // the count check, as two records need at least 48 of the 55 bytes left, and fails while a
    // later field is read.
    const struct {
        const char* what;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"magic", patched(0, {0x65}), "ERR_BAD_ARCHIVE"},
        {"version", patched(4, {30}), "ERR_BAD_ARCHIVE_VERSION"},
        {"hash of another assembly", WriteSet(hash ^ 1, {Record(g.a, g.b)}), "ERR_BAD_ARCHIVE_VERSION"},
        {"negative count", patched(10, {0xFF, 0xFF, 0xFF, 0xFF}), "ERR_BAD_ARCHIVE"},
        {"count past the end", patched(10, {3}), "ERR_BAD_ARCHIVE"},
        {"truncated", Bytes(good.begin(), good.end() - 1), "ERR_BAD_ARCHIVE"},
        {"header only", Bytes(good.begin(), good.begin() + 8), "ERR_BAD_ARCHIVE"},
        {"coefficients past the end", patched(14 + 8, {0xFF, 0xFF, 0xFF, 0x0F}), "ERR_BAD_ARCHIVE"},
        {"negative coefficient count", patched(14 + 8, {0xFE, 0xFF, 0xFF, 0xFF}), "ERR_BAD_ARCHIVE"},
        {"default count -2", patched(14 + 16, {0xFE, 0xFF, 0xFF, 0xFF}), "ERR_BAD_ARCHIVE"},
        {"divisor 0", with({zeroDivisor}), "ERR_BAD_ARCHIVE"},
        {"no defaults for a coefficient", with({noDefaults}), "ERR_BAD_ARCHIVE"},
        {"more defaults than coefficients", with({twoDefaults}), "ERR_BAD_ARCHIVE"},
        {"an infinite default", with({infinite}), "ERR_BAD_ARCHIVE"},
        {"pair in the wrong order", with({Record(g.b, g.a)}), "ERR_BAD_ARCHIVE"},
        {"undefined grapheme", with({Record(g.a, 32000)}), "ERR_BAD_ARCHIVE"},
        {"pair without code", with({Record(g.a, d > g.c ? d : g.c)}), d > g.c ? "ERR_BAD_ARCHIVE" : ""},
        {"records out of order", with({Record(g.a, g.c), Record(g.a, g.b)}), "ERR_BAD_ARCHIVE"},
        {"a record twice", with({Record(g.a, g.b), Record(g.a, g.b)}), "ERR_BAD_ARCHIVE"},
    };
    for (const auto& c : cases) EXPECT_EQ(Refusal(c.bytes), c.error) << c.what;
    // No code base: the weights fit no assembly.
    CStructPatternSet orphan(u"Normal", nullptr);
    EXPECT_THROW(LoadSet(orphan, good), Mrw::CErrorException);
    // Only a loading archive will do.
    Mrw::CMemoryFile file;
    Mrw::CArchive store(file, Mrw::CArchive::store);
    // An archive opened for storing is a caller's mistake and not a bad file, hence an internal
    // error without an archive error id.
    EXPECT_THROW(set.Load(store), Mrw::CInternalError);
}

}  // namespace
