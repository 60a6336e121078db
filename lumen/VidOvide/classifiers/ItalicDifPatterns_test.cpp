/*
 * Checks CItalicDiffPatterns against italic difference files built byte by byte in memory.
 * ValidFile supplies a good two-record file, and Mutations damages copies of it at fixed offsets,
 * so both depend on the layout that Header, Body and Descriptor lay down. LoadError feeds such
 * bytes to LoadFrom and reports the error's name, or an empty string on success. The tests then
 * compare stored bytes, scores worked out by hand, filtering, insertion order and a first lookup
 * shared by several threads.
 */
#include "lumen/VidOvide/classifiers/ItalicDifPatterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "lumen/VidOvide/classifiers/ClassifierTestUtil_test.h"
#include "lumen/VidOvide/classifiers/OmnifontTestUtil_test.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/MemoryFile.h"

using namespace classifiers_test;

namespace {

using omnifont_test::Bytes;
using omnifont_test::Stored;
using omnifont_test::CMutation;
using omnifont_test::WriteFuzzSeeds;

// Little-endian pieces of a hand-made file.
struct CBytesBuilder {
    Bytes b;
    CBytesBuilder& I32(int32_t v) { return Raw(&v, 4); }
    CBytesBuilder& I16(int16_t v) { return Raw(&v, 2); }
    CBytesBuilder& U8(uint8_t v) { return Raw(&v, 1); }
    CBytesBuilder& Raw(const void* p, size_t n) {
        b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
    CBytesBuilder& Zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
};

// Writes eleven int32 words, so the first record starts at offset 44. The words that the loader
// does not interpret get the distinct values 7 and 1 to 4, so that a lost or swapped word shows up
// in a byte comparison.
CBytesBuilder Header(int32_t count, int32_t descriptors, int32_t version = 1, int32_t layout = 30, int32_t word20 = 0) {
    CBytesBuilder f;
    f.I32(int32_t(CItalicDiffPatterns::kMagic)).I32(version).I32(layout).I32(count).I32(7).I32(word20);
    f.I32(1).I32(2).I32(3).I32(4).I32(descriptors);
    return f;
}

// A body: bias, norm, four carried bytes, the disabled flag and 73 weights of value w.
void Body(CBytesBuilder& f, int16_t bias, int16_t norm, uint8_t disabled, int8_t w) {
    // The offsets used by the mutations follow from this order: bias at 0, norm at 2, carried
    // bytes at 4 to 7, disabled flag at 8 and weights from 9, which makes 9 + 73 = 82 bytes.
    f.I16(bias).I16(norm).U8(9).U8(8).U8(7).U8(6).U8(disabled);
    for (int k = 0; k < 73; ++k) f.U8(uint8_t(w));
}

// A descriptor of kind 0 over the whole frame.
void Descriptor(CBytesBuilder& f, int16_t weight, int8_t kind = 0) {
    f.U8(0).U8(0).U8(255).U8(255).I16(weight).U8(uint8_t(kind)).U8(0).I16(0).I16(0).U8(11).U8(0);
}

// A record stores its grapheme as int16, so the search stays within the positive values of that
// type. The answer is -1 if every value tried is defined.
int UndefinedGrapheme() {
    for (int g = 1; g < 32767; ++g)
        if (!IsDefinedGrapheme(g)) return g;
    return -1;
}

std::string LoadError(const Bytes& bytes, CItalicDiffPatterns& base) {
    return ErrorOf([&] {
        Mrw::CMemoryFile file(bytes.data(), bytes.size());
        file.SetFileName(u"italic.dat");
        Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
        base.LoadFrom(archive, nullptr);
    });
}


// Two patterns: "a" with a descriptor and "b" without.
Bytes ValidFile() {
    // The record of "a" has to come first, because graphemes must ascend strictly. The file has 44
    // + 100 + 86 = 230 bytes.
    CBytesBuilder f = Header(2, 1);
    Body(f, 100, 50, 0, 1);
    f.I16(int16_t(GetGraphemeByName("a"))).I16(1);
    Descriptor(f, 3);
    Body(f, -7, 2, 0, -1);
    f.I16(int16_t(GetGraphemeByName("b"))).I16(0);
    return f.b;
}

CGraphicImage Image() {
    CGraphicImageSource source;
    source.ReferenceRow = 8;
    source.ReferenceHeight = 8;
    return CGraphicImage(MakeImage({"..##..", ".#..#.", "#....#", "######", "#....#", "#....#", "#....#", "#....#"}),
                         source);
}

// Damaged copies of the valid file, each with the error it must raise.
std::vector<CMutation> Mutations(const Bytes& valid) {
    const int a = GetGraphemeByName("a");
    auto put = [&](size_t at, int32_t v) {
        Bytes b = valid;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    auto put16 = [&](size_t at, int16_t v) {
        Bytes b = valid;
        std::memcpy(&b[at], &v, 2);
        return b;
    };
    // The second record starts at 44 + 100 = 144, so its grapheme lies at 226. Within a record the
    // descriptor count is at 84 and the descriptors start at 86.
    const size_t first = 44, second = first + 82 + 4 + 14;
    Bytes descending = valid;
    // Copies the low two bytes of the int. Equal neighbours are enough to break the strictly
    // ascending order.
    std::memcpy(&descending[second + 82], &a, 2);  // "a" again after "a"
    Bytes badKind = valid;
    // Byte 6 of a descriptor is its kind.
    badKind[first + 86 + 6] = 11;
    return {
        {"magic", put(0, 0x53B46), "ERR_BAD_ARCHIVE"},
        {"version 2", put(4, 2), "ERR_BAD_ARCHIVE_VERSION"},
        {"layout", put(8, 29), "ERR_BAD_ARCHIVE_VERSION"},
        {"negative count", put(12, -1), "ERR_BAD_ARCHIVE"},
        {"count past the end", put(12, 3), "ERR_BAD_ARCHIVE"},
        {"huge count", put(12, 0x7FFFFFFF), "ERR_BAD_ARCHIVE"},
        {"positive word 20", put(20, 1), "ERR_BAD_ARCHIVE_VERSION"},
        {"descriptor total past the end", put(40, 1000000), "ERR_BAD_ARCHIVE"},
        {"negative descriptor count", put16(first + 84, -1), "ERR_BAD_ARCHIVE"},
        {"descriptor count past the end", put16(first + 84, 30000), "ERR_BAD_ARCHIVE"},
        {"applied pattern with norm 0", put16(first + 2, 0), "ERR_BAD_ARCHIVE"},
        {"descending graphemes", descending, "ERR_BAD_ARCHIVE"},
        {"descriptor kind 11", badKind, "ERR_BAD_ARCHIVE"},
        {"truncated", Bytes(valid.begin(), valid.end() - 1), "ERR_BAD_ARCHIVE"},
        {"header only", Bytes(valid.begin(), valid.begin() + 30), "ERR_BAD_ARCHIVE"},
    };
}

}  // namespace

TEST(ItalicDifPatterns, WrittenFileReadsBackByteExact) {
    const Bytes valid = ValidFile();
    CItalicDiffPatterns base;
    ASSERT_EQ(LoadError(valid, base), "");
    ASSERT_EQ(base.Patterns().size(), 2u);
    EXPECT_EQ(base.Patterns()[0].grapheme, GetGraphemeByName("a"));
    EXPECT_EQ(base.Patterns()[0].descriptorCount, 1);
    EXPECT_EQ(base.Descriptors()[0].Weight, 3);
    // Equality also covers the kept header words, the carried body bytes and the descriptor total,
    // which the checks above do not look at.
    EXPECT_EQ(Stored(base), valid);

    // Through a file, and a clone of everything, again byte for byte.
    CScratchFolder folder("italic");
    base.Write(U(folder / "italic.dat"));
    EXPECT_EQ(ReadBytes(folder / "italic.dat"), valid);
    EXPECT_EQ(Stored(*CItalicDiffPatterns::Create(U(folder / "italic.dat"), nullptr)), valid);
    EXPECT_EQ(Stored(*base.Clone(nullptr)), valid);
}

TEST(ItalicDifPatterns, MutatedFilesAreRefusedAndKeepTheBase) {
    const Bytes valid = ValidFile();
    auto put16 = [&](size_t at, int16_t v) {
        Bytes b = valid;
        std::memcpy(&b[at], &v, 2);
        return b;
    };
    const size_t first = 44;
    for (const CMutation& c : Mutations(valid)) {
        // Each case starts from a fresh base holding the valid patterns, so a refused load that
        // had already cleared or partly filled it would show in the pattern count.
        CItalicDiffPatterns base;
        ASSERT_EQ(LoadError(valid, base), "");
        EXPECT_EQ(LoadError(c.bytes, base), c.error) << c.name;
        EXPECT_EQ(base.Patterns().size(), 2u) << c.name;
    }
    // A disabled pattern may carry any norm.
    Bytes disabled = put16(first + 2, 0);
    // Offset 8 of the body is the disabled flag. With it set, the norm of 0 that the mutation list
    // expects to be refused must load.
    disabled[first + 8] = 1;
    CItalicDiffPatterns base;
    EXPECT_EQ(LoadError(disabled, base), "");
}

TEST(ItalicDifPatterns, UndefinedGraphemeRecordIsSkippedWhole) {
    // 82 + 2 + 2 + 3 * 14 bytes of an undefined grapheme, then a record of "b".
    CBytesBuilder f = Header(2, 3);
    // The descriptors of the skipped record must be passed over too, otherwise the reader would
    // take their bytes for the body of "b".
    Body(f, 1, 1, 0, 0);
    f.I16(int16_t(UndefinedGrapheme())).I16(3);
    for (int i = 0; i < 3; ++i) Descriptor(f, 5);
    Body(f, 100, 50, 0, 0);
    f.I16(int16_t(GetGraphemeByName("b"))).I16(0);
    CItalicDiffPatterns base;
    ASSERT_EQ(LoadError(f.b, base), "");
    ASSERT_EQ(base.Patterns().size(), 1u);
    EXPECT_EQ(base.Patterns()[0].grapheme, GetGraphemeByName("b"));
    EXPECT_TRUE(base.Descriptors().empty());
    uint8_t features[73] = {};
    // The weights are 0 and there are no descriptors, so the score is 100 * 100 / 50 = 200.
    EXPECT_EQ(base.Evaluate(GetGraphemeByName("b"), features, Image()), 200);
}

TEST(ItalicDifPatterns, EvaluateScalesByNormAndAddsDescriptors) {
    CItalicDiffPatterns base;
    ASSERT_EQ(LoadError(ValidFile(), base), "");
    const CGraphicImage image = Image();
    uint8_t features[73];
    // The features run through 0 to 30 twice and then 0 to 10, so their sum is 2 * 465 + 55 = 985.
    for (int k = 0; k < 73; ++k) features[k] = uint8_t(k % 31);
    int sum = 0;
    for (int k = 0; k < 73; ++k) sum += features[k];
    // "a": bias 100, weights 1, one descriptor of weight 3; norm 50.
    CFeatureDescriptor d = base.Descriptors()[0];
    // Measuring the descriptor separately keeps the expectation free of assumptions about the
    // image: with value v the score of "a" is (100 + 985 + 3v) * 2 = 2170 + 6v.
    const int v = CalculateDescriptorFeature(d, image);
    EXPECT_EQ(base.Evaluate(GetGraphemeByName("a"), features, image), (100 + sum + 3 * v) * 100 / 50);
    // "b": bias -7, weights -1, norm 2: truncation toward zero.
    EXPECT_EQ(base.Evaluate(GetGraphemeByName("b"), features, image), (-7 - sum) * 100 / 2);
    // Besides a grapheme without a pattern, the lookup must cope with a negative number and with
    // one far beyond the int16 range of the file.
    EXPECT_EQ(base.Evaluate(GetGraphemeByName("c"), features, image), CItalicDiffPatterns::kNoScore);
    EXPECT_EQ(base.Evaluate(-1, features, image), CItalicDiffPatterns::kNoScore);
    EXPECT_EQ(base.Evaluate(200000, features, image), CItalicDiffPatterns::kNoScore);

    // A disabled pattern gives no score.
    Bytes disabled = ValidFile();
    disabled[44 + 8] = 1;
    ASSERT_EQ(LoadError(disabled, base), "");
    EXPECT_EQ(base.Evaluate(GetGraphemeByName("a"), features, image), CItalicDiffPatterns::kNoScore);
}

TEST(ItalicDifPatterns, EvaluateSaturatesLargeDescriptorSums) {
    CItalicDiffPatterns base;
    // FindOrInsert gives an inactive pattern, so the body set below has to clear inactive and
    // bring a positive divisor before the pattern can score.
    const int k = base.FindOrInsert(GetGraphemeByName("a"));
    CDiffPatternBody body;
    body.inactive = 0;
    body.divisor = 1;
    CFeatureDescriptor d;
    d.Right = d.Bottom = 255;
    d.Weight = 32767;
    d.Default = 30;
    // At a feature value of 1 the descriptors add 3000 * 32767 = 98301000, which times 100 is
    // 9830100000, far above the int32 maximum of 2147483647.
    std::vector<CFeatureDescriptor> many(3000, d);
    base.SetPattern(k, body, many);
    uint8_t features[73] = {};
    const CGraphicImage image = Image();
    const int32_t score = base.Evaluate(GetGraphemeByName("a"), features, image);
    // The sum overflows only if the descriptor yields a positive value on this image. The result
    // then stops one below kNoScore, so that a huge score cannot be mistaken for a missing one.
    if (CalculateDescriptorFeature(d, image) > 0) {
        EXPECT_EQ(score, CItalicDiffPatterns::kNoScore - 1);
    }
    EXPECT_GE(score, 0);
}

TEST(ItalicDifPatterns, SlantNegligibleIsExact) {
    // The comparison is strict: 40 against 50 passes, 40 against 40 does not. The product 100000 *
    // 100000 wrapped to 32 bits would be 1410065408 and wrongly pass below 2147483647, so that
    // case demands wider arithmetic. 46340 * 46340 = 2147395600 lies just under the limit.
    struct Case {
        int height, numerator, denominator;
        bool negligible;
    } cases[] = {
        {40, 1, 50, true},          {40, 1, 40, false},         {40, -1, 50, true},
        {40, -1, 40, false},        {0, 5, 1, true},            {100000, 100000, 2147483647, false},
        {46340, 46340, 2147483647, true}, {1, 2147483647, 2147483647, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CItalicDiffPatterns::IsSlantNegligible(c.height, c.numerator, c.denominator), c.negligible)
            << c.height << " " << c.numerator << "/" << c.denominator;
    // A frame of height 40 repeats the first two cases through the overload that takes the height
    // from the image.
    const CMetricImage metric(Mrw::CRect(0, 0, 6, 40), MakeImage(std::vector<std::string>(40, "######")), 30, 30);
    EXPECT_TRUE(CItalicDiffPatterns::IsSlantNegligible(metric, 1, 50));
    EXPECT_FALSE(CItalicDiffPatterns::IsSlantNegligible(metric, 1, 40));
}

TEST(ItalicDifPatterns, FilterRestrictsLoadCloneAndGraphemes) {
    const int a = GetGraphemeByName("a"), b = GetGraphemeByName("b");
    CPatternList onlyB;
    onlyB.Graphemes().Add(b);
    CItalicDiffPatterns base;
    const Bytes valid = ValidFile();
    {
        Mrw::CMemoryFile f(valid.data(), valid.size());
        Mrw::CArchive archive(f, Mrw::CArchive::load, 4096);
        base.LoadFrom(archive, &onlyB);
    }
    ASSERT_EQ(base.Patterns().size(), 1u);
    EXPECT_EQ(base.Patterns()[0].grapheme, b);
    EXPECT_TRUE(base.Descriptors().empty());  // the descriptor of "a" went with it

    CItalicDiffPatterns full;
    ASSERT_EQ(LoadError(valid, full), "");
    CGraphemeSet set;
    full.GetGraphemes(set);
    EXPECT_TRUE(set.IsBuilt() && set.Has(a) && set.Has(b));
    CPatternList onlyA;
    onlyA.Graphemes().Add(a);
    const auto clone = full.Clone(&onlyA);
    ASSERT_EQ(clone->Patterns().size(), 1u);
    EXPECT_EQ(clone->Patterns()[0].grapheme, a);
    EXPECT_EQ(clone->Descriptors().size(), 1u);
    uint8_t features[73] = {};
    EXPECT_EQ(clone->Evaluate(a, features, Image()), full.Evaluate(a, features, Image()));
    // The set still holds "a" and "b" from the full base, so the next check passes only if
    // GetGraphemes clears it first.
    clone->GetGraphemes(set);
    EXPECT_FALSE(set.Has(b));
}

TEST(ItalicDifPatterns, InsertKeepsGraphemeOrderAndDescriptorRuns) {
    int ids[3] = {GetGraphemeByName("a"), GetGraphemeByName("b"), GetGraphemeByName("c")};
    std::sort(std::begin(ids), std::end(ids));
    const int a = ids[0], b = ids[1], c = ids[2];
    CItalicDiffPatterns base;
    CDiffPatternBody body;
    body.inactive = 0;
    body.divisor = 1;
    CFeatureDescriptor d;
    d.Weight = 1;
    // The highest grapheme goes in first, so the others must be placed before it, and its run of
    // two descriptors has to move up when the lowest one brings its own.
    base.SetPattern(base.FindOrInsert(c), body, {d, d});
    d.Weight = 2;
    base.SetPattern(base.FindOrInsert(a), body, {d});
    EXPECT_EQ(base.FindOrInsert(b), 1);
    EXPECT_EQ(base.FindOrInsert(a), 0);
    ASSERT_EQ(base.Patterns().size(), 3u);
    EXPECT_EQ(base.Patterns()[1].body.divisor, -1);
    EXPECT_EQ(base.Patterns()[1].body.inactive, 1);
    // The run of a takes index 0 and b has no descriptors, so the run of c starts at 1.
    EXPECT_EQ(base.Patterns()[2].firstDescriptor, 1);
    EXPECT_EQ(base.Descriptors()[0].Weight, 2);
    // Written and read again, the inserted pattern stays inactive and the runs stay.
    CItalicDiffPatterns again;
    ASSERT_EQ(LoadError(Stored(base), again), "");
    EXPECT_EQ(Stored(again), Stored(base));
}

TEST(ItalicDifPatterns, IndexIsBuiltOnceAcrossThreads) {
    CItalicDiffPatterns base;
    // This base has not been asked for a score yet, so the threads below compete to build the
    // index on first use.
    ASSERT_EQ(LoadError(ValidFile(), base), "");
    const CGraphicImage image = Image();
    uint8_t features[73] = {};
    std::vector<int32_t> scores(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { scores[size_t(t)] = base.Evaluate(GetGraphemeByName("b"), features, image); });
    for (std::thread& t : threads) t.join();
    // With zero features and no descriptors only the bias counts: -7 * 100 / 2 = -350.
    for (int32_t s : scores) EXPECT_EQ(s, -350);
}

TEST(ItalicDifPatterns, FuzzSeedsWrittenOnRequest) {
    const Bytes valid = ValidFile();
    // The seeds reuse the mutation list, so a damage case added there reaches them too. A false
    // answer marks the test as skipped instead of passed.
    if (!WriteFuzzSeeds("italic_dif", valid, Mutations(valid), {}))
        GTEST_SKIP() << "set LUMEN_WRITE_FUZZ_SEEDS to write the seeds";
}
