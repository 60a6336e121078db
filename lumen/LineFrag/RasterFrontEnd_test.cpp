// The raster image recognizer's front end over the omnifont and accent recognizers: without
// pattern sets it answers nothing; over a small omnifont base written from glyphs of two fonts
// and loaded through the patterns manager, the best path of a line of a third font, split by
// the real raster splitters, reads the rendered letters, accented ones included. What the
// recognizer's requests carry bounds the readings: plain recognition hands over no raster
// patterns and no alphabet to the accent pass, and the session's alphabet and accent sets
// keep what they leave out out of every reading.
#include "lumen/LineFrag/RasterFrontEnd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lumen/LineFrag/PassSplitter.h"
#include "lumen/LineFrag/RasterFrontEndFixture_test.h"
#include "lumen/LineFrag/RasterImageSplitterFixture_test.h"
#include "lumen/LineFrag/Cache.h"
#include "lumen/LineFrag/CacheSession.h"
#include "lumen/LineFrag/SessionRecognitionParameters.h"
#include "lumen/LineFrag/UserPatternCacheEntry.h"
#include "lumen/VidOvide/classifiers/AccentRecognizerSetup.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/OmnifontTestUtil_test.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/results/StandardSubstitutions.h"
#include "lumen/public/PatternsManager.h"

namespace {

using namespace SplitterFixture;
using namespace FrontEndFixture;
using classifiers_test::CScratchFolder;
using classifiers_test::U;

// The graph of a rendered line, grown by the second-pass splitter over the whole line.
struct SGrownLine {
    explicit SGrownLine(const RasterFixture::SRendered& s) : fragment(*s.line, s.line->GetRaster().GetWidth())
    {
        graph.Start(new CSecondPassSplitter(CutAt(*s.line, 0), s.line->GetBaseLineRow(), fragment));
    }
    CScriptFragment fragment;
    CGLD graph;
};

TEST(RasterFrontEnd, WithoutPatternSetsNothingIsAnswered)
{
    CScratchFolder empty("raster_front_empty");
    CScopedFrontEnd frontEnd(U(empty / ""));
    Mrw::CPtr<CTypesetLine> line = ThreeLetters();
    CScriptFragment fragment(*line, 70);
    CGLD graph;
    graph.Start(new CSecondPassSplitter(CutAt(*line, 0), 25, fragment));
    int arcs = 0;
    for (CGLDVertex* v = graph.First(); v != nullptr; v = v->Next())
        for (int i = 0; i < v->ArcCount(); ++i, ++arcs) EXPECT_TRUE(static_cast<CImageRecognizer&>(v->Arc(i)).GetResult().IsEmpty());
    EXPECT_GT(arcs, 0);
}

// What the best path of a rendered line reads: every letter arc's first grapheme against the
// rendered letter whose ink centre lies in the arc's image (line coordinates), and what the
// quick and the accent pass each read on their own over the arc's working image.
struct SPathReading {
    std::string read;
    int letters = 0, right = 0, passRight[2] = {0, 0};
    int accented = 0, accentedRight = 0;  // letters the accent tables compose
    int alternatives = 0;                 // offered by the accent pass on accented letters
};

SPathReading ReadBestPath(const RasterFixture::SRendered& s)
{
    SGrownLine grown(s);
    CGLD& graph = grown.graph;
    SPathReading reading;
    for (CRasterImageRecognizer* arc : BestPath(graph)) {
        const Mrw::CRect& r = arc->GetImage().GetRect();
        int expected = -1;
        for (const auto& c : s.truth.clusters)
            if (c.hasGrapheme && !c.ink.IsRectEmpty()) {
                const int x = (c.ink.left + c.ink.right) / 2;
                if (r.left <= x && x < r.right) expected = c.grapheme;
            }
        const int got = arc->GetResult().IsEmpty() ? -1 : arc->GetResult()[0].grapheme;
        reading.read += got >= 0 ? GetGraphemeName(got).ToUtf8() : std::string("?");
        if (expected < 0) continue;
        ++reading.letters;
        reading.right += got == expected;
        // Each pass on its own, asked as the recognizer asks it.
        for (int pass = 0; pass < 2; ++pass) {
            const LineFrag::SFrontEndAnswer a = pass == 0 ? LineFrag::ModuleRasterFrontEnd().Quick(arc->QuickRequest())
                                                          : LineFrag::ModuleRasterFrontEnd().Accents(arc->AccentRequest());
            reading.passRight[pass] += !a.variants.empty() && a.variants[0].grapheme == expected;
            if (pass == 1 && GetAccentTable()[expected].kind != 0) reading.alternatives += int(a.alternatives.size());
        }
        if (GetAccentTable()[expected].kind != 0) {
            ++reading.accented;
            reading.accentedRight += got == expected;
        }
    }
    std::printf("best path reads \"%s\": %d of %d letter arcs first (quick pass %d, accent pass %d)\n",
                reading.read.c_str(), reading.right, reading.letters, reading.passRight[0], reading.passRight[1]);
    return reading;
}

TEST(RasterFrontEnd, RenderedLineReadsOnTheBestPath)
{
    CScratchFolder folder("raster_front");
    WriteTwoFontBase(folder, kLetters);
    // No raster file: the omnifont base has no raster companion, and differential sorting is
    // skipped rather than failing.
    CScopedFrontEnd frontEnd(U(folder / ""));

    const SPathReading reading =
        ReadBestPath(RasterFixture::RenderLine("sphinx of black quartz judge my vow", "Normal", 2, 12, false));
    ASSERT_GT(reading.letters, 0);
    // The accent pass reads the arc's own metric image: the line's base line and letter height
    // keep small letters and capitals of one shape apart, as in the quick pass.
    EXPECT_GE(reading.right * 100, reading.letters * 40) << reading.read;
    EXPECT_GE(reading.passRight[1], reading.passRight[0]) << reading.read;
}

TEST(RasterFrontEnd, AccentedLettersOfALineCompose)
{
    CScratchFolder folder("raster_front_accents");
    WriteTwoFontBase(folder, std::string(kLetters) + "\u00e9\u00e8\u00ea\u00e0\u00fc\u00f4");
    CScopedFrontEnd frontEnd(U(folder / ""));

    const SPathReading reading = ReadBestPath(
        RasterFixture::RenderLine("\u00e9l\u00e8ve \u00e0 c\u00f4t\u00e9 du p\u00e8re s\u00fbr", "Normal", 2, 12, false));
    std::printf("accented letters on the best path: %d of %d first; %d alternatives offered\n", reading.accentedRight,
                reading.accented, reading.alternatives);
    ASSERT_GT(reading.accented, 0);
    // Letters whose marks stand apart compose in the accent pass; the quick pass cannot.
    EXPECT_GE(reading.accentedRight * 100, reading.accented * 40) << reading.read;
    EXPECT_GT(reading.passRight[1], reading.passRight[0]) << reading.read;
}

// Puts parameters of the session in place for one scope.
struct SSessionOverride {
    explicit SSessionOverride(const LineFrag::SSessionRecognitionParameters& p) : parameters(p)
    {
        LineFrag::OverrideSessionRecognitionParameters(&parameters);
    }
    ~SSessionOverride() { LineFrag::OverrideSessionRecognitionParameters(nullptr); }
    LineFrag::SSessionRecognitionParameters parameters;
};

CContextGraphemeSet Letters(const std::string& leaveOut = "")
{
    CContextGraphemeSet set;
    for (const char* p = kLetters; *p; ++p)
        if (leaveOut.find(*p) == std::string::npos) set.Add(GetGraphemeByName(std::string(1, *p).c_str()));
    return set;
}

// A raster base of two graphemes with blank templates: every image lies at distance -1000
// from both, so the raster classification reads them in any image it is given.
void WriteBlankRasterBase(const Mrw::CUnicodeString& path)
{
    CRasterBaseContents raster;
    raster.params = {4, 4, 0, 0};
    CNormalizedWeightsTable weights;
    CNormalizedWeights w;
    w.noWeights = false;
    for (int k = 0; k < 20; ++k) w.thresholds[size_t(k)] = int16_t(100 * (k + 1));
    weights.SetDefault(w);
    raster.weights = &weights;
    for (const char* name : {"o", "x"}) {
        CRasterPatternSource p;
        p.grapheme = GetGraphemeByName(name);
        p.scale = 1 << 20;
        p.base = 2000;
        p.patternByte = 7;
        p.values.assign(16, 0);
        p.thresholds.assign(4, int16_t(-1));
        raster.patterns.push_back(p);
    }
    CRasterPatterns::Write(path, raster);
}

TEST(RasterFrontEnd, PlainRecognitionHandsOverNoRasterPatternsNorAlphabet)
{
    CScratchFolder folder("raster_front_plain");
    WriteTwoFontBase(folder, kLetters);
    WriteBlankRasterBase(U(folder / "Raster.pts"));
    CScopedFrontEnd frontEnd(U(folder / ""));

    const RasterFixture::SRendered s = RasterFixture::RenderLine("sphinx of black quartz", "Normal", 2, 12, false);
    SGrownLine grown(s);
    CGLD& graph = grown.graph;
    const std::vector<CRasterImageRecognizer*> path = BestPath(graph);
    ASSERT_FALSE(path.empty());
    const CContextGraphemeSet letters = Letters();
    LineFrag::CRasterFrontEnd& module = LineFrag::ModuleRasterFrontEnd();
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain" : "normal");
        LineFrag::SSessionRecognitionParameters p;
        p.options = plain ? LineFrag::SSessionRecognitionParameters::PlainRecognition : 0;
        p.alphabet = &letters;
        SSessionOverride session(p);
        int rasterReadings = 0, accentReadings = 0;
        for (CRasterImageRecognizer* arc : path) {
            const LineFrag::SFrontEndRequest quick = arc->QuickRequest();
            EXPECT_EQ(quick.raster == nullptr, plain);
            for (const CRecVariant& v : module.Quick(quick).variants) rasterReadings += (v.flags & RVF_REstimate) != 0;
            const LineFrag::SFrontEndRequest accents = arc->AccentRequest();
            ASSERT_NE(accents.alphabet, nullptr);
            EXPECT_EQ(accents.alphabet->IsEmpty(), plain);
            accentReadings += int(module.Accents(accents).variants.size());
        }
        // The raster base reads both its graphemes wherever it is asked.
        EXPECT_EQ(rasterReadings > 0, !plain) << rasterReadings;
        EXPECT_EQ(accentReadings > 0, !plain) << accentReadings;
    }
}

// Every grapheme any arc of a graph grown over the line reads, with the composed ones apart.
struct SGraphReadings {
    std::set<int> read, composed;
};

SGraphReadings GrowAndRead(const RasterFixture::SRendered& s)
{
    SGrownLine grown(s);
    CGLD& graph = grown.graph;
    SGraphReadings out;
    for (CGLDVertex* v = graph.First(); v != nullptr; v = v->Next())
        for (int i = 0; i < v->ArcCount(); ++i) {
            const CShortRecResult& r = static_cast<CImageRecognizer&>(v->Arc(i)).GetResult();
            for (int n = 0; n < r.Count(); ++n) {
                out.read.insert(r[n].grapheme);
                if ((r[n].flags & kComposedVariantFlag) != 0) out.composed.insert(r[n].grapheme);
            }
        }
    return out;
}

TEST(RasterFrontEnd, TheSessionsSetsBoundTheReadings)
{
    CScratchFolder folder("raster_front_sets");
    WriteTwoFontBase(folder, std::string(kLetters) + "\u00e9\u00e8\u00ea\u00e0\u00fc\u00f4");
    CScopedFrontEnd frontEnd(U(folder / ""));
    const int a = GetGraphemeByName("a");
    {
        // A letter the alphabet leaves out is read nowhere, in no pass; without the alphabet
        // the line's two a's are read. (Its capital is a grapheme of its own.)
        const RasterFixture::SRendered s = RasterFixture::RenderLine("sphinx of black quartz judge my vow", "Normal", 2, 12, false);
        EXPECT_EQ(GrowAndRead(s).read.count(a), 1u);
        const CContextGraphemeSet withoutA = Letters("a");
        ASSERT_FALSE(withoutA.Has(a));
        LineFrag::SSessionRecognitionParameters p;
        p.alphabet = &withoutA;
        SSessionOverride session(p);
        const SGraphReadings bounded = GrowAndRead(s);
        EXPECT_EQ(bounded.read.count(a), 0u);
        EXPECT_FALSE(bounded.read.empty());
    }
    const RasterFixture::SRendered s =
        RasterFixture::RenderLine("\u00e9l\u00e8ve \u00e0 c\u00f4t\u00e9 du p\u00e8re s\u00fbr", "Normal", 2, 12, false);
    const SGraphReadings tables = GrowAndRead(s);
    ASSERT_FALSE(tables.composed.empty());
    bool otherBase = false;
    for (int g : tables.composed) otherBase = otherBase || GetAccentTable()[g].base != a;
    EXPECT_TRUE(otherBase);
    {
        // No upper accents: nothing composes with a mark above.
        const CContextGraphemeSet none;
        LineFrag::SSessionRecognitionParameters p;
        p.accentSets[0] = &none;
        SSessionOverride session(p);
        for (int g : GrowAndRead(s).composed) EXPECT_FALSE(IsAccentAbove(GetAccentTable()[g].kind)) << g;
    }
    {
        // Only "a" takes an upper accent.
        CContextGraphemeSet onlyA;
        onlyA.Add(a);
        LineFrag::SSessionRecognitionParameters p;
        p.accentSets[3] = &onlyA;
        SSessionOverride session(p);
        for (int g : GrowAndRead(s).composed)
            if (IsAccentAbove(GetAccentTable()[g].kind)) { EXPECT_EQ(GetAccentTable()[g].base, a) << g; }
    }
}

// A user-pattern cache that reads one grapheme at weight 50 in every image, where allowed, and
// the session entry that offers it.
class CTestCache : public IOmnifontPatternCache, public LineFrag::IUserPatternCacheEntry,
                   public LineFrag::IUserPatternCacheLookup {
public:
    explicit CTestCache(const char* name) : m_grapheme(GetGraphemeByName(name)) { LineFrag::SetUserPatternCacheLookup(this); }
    ~CTestCache() override { LineFrag::SetUserPatternCacheLookup(nullptr); }
    std::unique_ptr<IPatternCacheImage> CreateImage(CRecognizerImage&, uint32_t, uint32_t) override
    {
        return std::make_unique<IPatternCacheImage>();
    }
    int Recognize(IPatternCacheImage&, std::vector<CRecVariant>& variants, const CGraphemeSet& allowed, uint32_t) override
    {
        ++Calls;
        if (!allowed.Has(m_grapheme)) return -1;
        CRecVariant v;
        v.grapheme = m_grapheme;
        v.weight = 50;
        v.flags = RVF_CEstimate;
        variants.push_back(v);
        return int(variants.size()) - 1;
    }
    IOmnifontPatternCache* Patterns() override { return this; }
    LineFrag::IUserPatternCacheEntry* GetCacheEntry(bool) override { return this; }

    int Calls = 0;

private:
    int m_grapheme;
};

TEST(RasterFrontEnd, CachePassesReadTheSessionsEntry)
{
    CScratchFolder folder("raster_front_cache");
    WriteTwoFontBase(folder, kLetters);
    CScopedFrontEnd frontEnd(U(folder / ""));
    const RasterFixture::SRendered s = RasterFixture::RenderLine("sphinx", "Normal", 2, 12, false);
    SGrownLine grown(s);
    CGLD& graph = grown.graph;
    const std::vector<CRasterImageRecognizer*> path = BestPath(graph);
    ASSERT_FALSE(path.empty());
    CRasterImageRecognizer& arc = *path.front();
    const int k = GetGraphemeByName("k");
    {
        // Without an entry the cache-only pass leaves the reading alone.
        const CShortRecResult before = arc.GetResult();
        arc.RecognizeByCache();
        ASSERT_EQ(arc.GetResult().Count(), before.Count());
        EXPECT_EQ(arc.GetResult().FindIndex(k), -1);
    }
    CTestCache cache("k");
    arc.RecognizeByCache();
    EXPECT_GT(cache.Calls, 0);
    ASSERT_FALSE(arc.GetResult().IsEmpty());
    EXPECT_EQ(arc.GetResult()[0].grapheme, k);
    EXPECT_NE(arc.GetResult()[0].flags & RVF_CEstimate, 0u);
    // The quick pass asks the cache beside the bases.
    const LineFrag::SFrontEndAnswer quick = LineFrag::ModuleRasterFrontEnd().Quick(arc.QuickRequest());
    bool fromCache = false;
    for (const CRecVariant& v : quick.variants) fromCache = fromCache || (v.grapheme == k && (v.flags & RVF_CEstimate) != 0);
    EXPECT_TRUE(fromCache);
    // So does the shortcut, on its own options and without stick image; the accent pass, whose
    // part recognizer is given no cache, has the cache read the whole image beside it, and its
    // answer keeps the cache's reading and mark.
    LineFrag::SFrontEndRequest shortcut = arc.QuickRequest();
    shortcut.options = LineFrag::CacheShortcutMask;
    shortcut.stick = nullptr;
    const LineFrag::SFrontEndAnswer quickest = LineFrag::ModuleRasterFrontEnd().CacheShortcut(shortcut);
    ASSERT_FALSE(quickest.variants.empty());
    EXPECT_EQ(quickest.variants[0].grapheme, k);
    const int calls = cache.Calls;
    const LineFrag::SFrontEndAnswer accents = LineFrag::ModuleRasterFrontEnd().Accents(arc.AccentRequest());
    EXPECT_GT(cache.Calls, calls);
    const int index = [&] {
        for (size_t n = 0; n < accents.variants.size(); ++n)
            if (accents.variants[n].grapheme == k) return int(n);
        return -1;
    }();
    ASSERT_GE(index, 0);
    EXPECT_NE(accents.variants[size_t(index)].flags & RVF_CEstimate, 0u);
    // The alphabet bounds the cache's readings as well.
    const CContextGraphemeSet withoutK = Letters("k");
    LineFrag::SSessionRecognitionParameters p;
    p.alphabet = &withoutK;
    SSessionOverride session(p);
    arc.RecognizeByCache();
    EXPECT_EQ(arc.GetResult().FindIndex(k), -1);
}


// The session's entry over a real pattern cache, installed for one scope.
struct SCacheSession : LineFrag::IUserPatternCacheLookup {
    SCacheSession() : cache(CCache::CreateCache()), entry(cache.Get()) { LineFrag::SetUserPatternCacheLookup(this); }
    ~SCacheSession() override { LineFrag::SetUserPatternCacheLookup(nullptr); }
    LineFrag::IUserPatternCacheEntry* GetCacheEntry(bool) override { return &entry; }
    Mrw::CPtr<CCache> cache;
    LineFrag::CCacheEntry entry;
};

// The rendered letter whose ink centre lies in the arc's image, or -1.
int LetterUnder(const RasterFixture::SRendered& s, const CRasterImageRecognizer& arc)
{
    const Mrw::CRect& r = arc.GetImage().GetRect();
    int expected = -1;
    for (const auto& c : s.truth.clusters)
        if (c.hasGrapheme && !c.ink.IsRectEmpty()) {
            const int x = (c.ink.left + c.ink.right) / 2;
            if (r.left <= x && x < r.right) expected = c.grapheme;
        }
    return expected;
}

// The user's teaching on a line read at a horizontal ratio also learns the picture stretched by
// it; other teaching learns the picture alone.
TEST(UserPatternCache, UsersTeachingCoversTheLinesHorizontalRatio)
{
    for (const int mode : {2, 1}) {
        SCacheSession session;
        const RasterFixture::SRendered s = RasterFixture::RenderLine("bad", "Normal", 2, 12, false, Mrw::rational(2, 1));
        SGrownLine grown(s);
        CRasterImageRecognizer* wide = nullptr;
        for (CGLDVertex* v = grown.graph.First(); v != nullptr && wide == nullptr; v = v->Next())
            for (int i = 0; i < v->ArcCount() && wide == nullptr; ++i) {
                auto& arc = static_cast<CRasterImageRecognizer&>(v->Arc(i));
                if (arc.GetWorkingImage().GetImage().GetWidth() >= 10) wide = &arc;
            }
        ASSERT_NE(wide, nullptr);
        const int w = wide->GetWorkingImage().GetImage().GetWidth();
        // Read as the first letter, well enough for teaching in either mode.
        CRecVariant b;
        b.grapheme = GetGraphemeByName("b");
        b.weight = 50;
        wide->GetResult().Insert(b);
        wide->Teach(b.grapheme, mode, 255);
        std::vector<int> widths;
        for (const CCachePattern* p : session.cache->Patterns()) widths.push_back(p->sourceWidth);
        const std::vector<int> expected = mode == 2 ? std::vector<int>{2 * w, w} : std::vector<int>{w};
        EXPECT_EQ(widths, expected) << mode;
    }
}

TEST(UserPatternCache, TrainedLineIsReadByTheCachePasses)
{
    CScratchFolder folder("cache_trained_line");
    WriteTwoFontBase(folder, kLetters);
    CScopedFrontEnd frontEnd(U(folder / ""));
    SCacheSession session;
    const std::string text = "sphinx of black quartz";
    const RasterFixture::SRendered first = RasterFixture::RenderLine(text, "Normal", 2, 12, false);
    SGrownLine taught(first);
    int trained = 0;
    for (CRasterImageRecognizer* arc : BestPath(taught.graph)) {
        const int letter = LetterUnder(first, *arc);
        if (letter < 0) continue;
        // Confirmed by the user, or taught in the training mode: both store the pattern.
        if (trained % 2 == 0) {
            CRecVariant v;
            v.grapheme = letter;
            arc->SetTrainedResult(v);
        } else {
            const int before = session.cache->CurrentStep();
            arc->Teach(letter, 2, 255);
            EXPECT_GT(session.cache->CurrentStep(), before);
            EXPECT_FALSE(arc->IsTeachable());
        }
        ++trained;
    }
    ASSERT_GT(trained, 10);
    EXPECT_GT(session.cache->PatternCount(), 10);
    EXPECT_TRUE(session.cache->HasUsedPatternOfTextType(0));
    EXPECT_EQ(session.cache->Scales(), (std::vector<int32_t>{300}));

    // The same words in another order: the cache-only pass and the shortcut name the letters.
    const RasterFixture::SRendered second = RasterFixture::RenderLine("quartz black of sphinx", "Normal", 2, 12, false);
    SGrownLine read(second);
    int letters = 0, byCache = 0, byShortcut = 0;
    for (CRasterImageRecognizer* arc : BestPath(read.graph)) {
        const int letter = LetterUnder(second, *arc);
        if (letter < 0) continue;
        ++letters;
        LineFrag::SFrontEndRequest shortcut = arc->QuickRequest();
        shortcut.options = LineFrag::CacheShortcutMask;
        shortcut.stick = nullptr;
        const LineFrag::SFrontEndAnswer quickest = LineFrag::ModuleRasterFrontEnd().CacheShortcut(shortcut);
        byShortcut += !quickest.variants.empty() && quickest.variants[0].grapheme == letter &&
                      (quickest.variants[0].flags & RVF_CEstimate) != 0;
        arc->RecognizeByCache();
        const CShortRecResult& r = arc->GetResult();
        byCache += !r.IsEmpty() && r[0].grapheme == letter && (r[0].flags & RVF_CEstimate) != 0;
    }
    std::printf("cache names %d of %d letters (shortcut %d), %d patterns\n", byCache, letters, byShortcut,
                session.cache->PatternCount());
    ASSERT_GT(letters, 10);
    // The arcs of the best path are not always cut as in the first rendering (a letter's arc
    // may take a neighbour's edge), and such an image has no pattern of its own.
    EXPECT_GE(byCache * 100, letters * 80);
    EXPECT_GE(byShortcut * 100, letters * 80);
}

// Teaches every teachable arc of line that the truth of rendered cuts its grapheme.
void TeachTruth(SGrownLine& line, const RasterFixture::SRendered& rendered)
{
    for (auto [arc, grapheme] : TruthArcs(line.graph, rendered)) {
        if (arc == nullptr || !arc->IsTeachable()) continue;
        CRecVariant v;
        v.grapheme = grapheme;
        arc->SetTrainedResult(v);
    }
}

// Taught on the glyphs of one rendering as the truth cuts them, the cache names the glyphs of
// another rendering of the words, cut the same way.
TEST(UserPatternCache, TaughtGlyphsAreNamedInASecondRendering)
{
    CScratchFolder folder("cache_second_rendering");
    WriteTwoFontBase(folder, kLetters);
    CScopedFrontEnd frontEnd(U(folder / ""));
    SCacheSession session;
    const RasterFixture::SRendered first = RasterFixture::RenderLine("sphinx of black quartz judge my vow", "Normal", 2, 12, false);
    SGrownLine taught(first);
    TeachTruth(taught, first);
    const RasterFixture::SRendered second =
        RasterFixture::RenderLine("my vow judge black quartz of sphinx", "Normal", 2, 12, false);
    SGrownLine read(second);
    int glyphs = 0, cut = 0, named = 0;
    std::string missed;
    for (auto [arc, grapheme] : TruthArcs(read.graph, second)) {
        ++glyphs;
        if (arc == nullptr) continue;
        ++cut;
        arc->RecognizeByCache();
        const CShortRecResult& r = arc->GetResult();
        if (!r.IsEmpty() && r[0].grapheme == grapheme && (r[0].flags & RVF_CEstimate) != 0) {
            ++named;
        } else {
            missed += GetGraphemeName(grapheme).ToUtf8() + " ";
        }
    }
    std::printf("cache names %d of %d glyphs (%d cut as the truth), missed: %s\n", named, glyphs, cut, missed.c_str());
    EXPECT_GE(named * 100, glyphs * 95) << missed;
}

// A glyph the cache alone read, taught again as its word confirms it (the arcs' confirming
// mode), strengthens the pattern that read it by the confirming step and adds none; a glyph
// outside the set that mode teaches leaves the pattern as it was.
TEST(UserPatternCache, ConfirmedCacheReadingStrengthensItsPattern)
{
    CScratchFolder folder("cache_confirmed_reading");
    WriteTwoFontBase(folder, kLetters);
    CScopedFrontEnd frontEnd(U(folder / ""));
    SCacheSession session;
    const RasterFixture::SRendered first = RasterFixture::RenderLine("bad dog 42", "Normal", 2, 12, false);
    SGrownLine taught(first);
    TeachTruth(taught, first);
    const int patterns = session.cache->PatternCount();
    const RasterFixture::SRendered second = RasterFixture::RenderLine("dog 42 bad", "Normal", 2, 12, false);
    SGrownLine read(second);
    int confirmed = 0, left = 0;
    for (auto [arc, grapheme] : TruthArcs(read.graph, second)) {
        if (arc == nullptr) continue;
        arc->RecognizeByCache();
        const CShortRecResult& r = arc->GetResult();
        if (r.IsEmpty() || r[0].grapheme != grapheme || (r[0].flags & RVF_CEstimate) == 0) continue;
        const CCachePattern* pattern = session.cache->FindPatternById(CacheMatchInfoOf(r[0]).patternId);
        ASSERT_NE(pattern, nullptr);
        const int before = pattern->weight;
        arc->Teach(grapheme, 1, 255);
        // The letter o and the capital share the grapheme "O", which that mode does not teach.
        const bool teachable = grapheme != GetGraphemeByName("O");
        EXPECT_EQ(pattern->weight, teachable ? before + 50 : before) << GetGraphemeName(grapheme).ToUtf8();
        (teachable ? confirmed : left) += 1;
    }
    EXPECT_EQ(session.cache->PatternCount(), patterns);
    EXPECT_GE(confirmed, 5);
    EXPECT_EQ(left, 1);
}

}  // namespace
