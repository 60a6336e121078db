// The raster image recognizer's front end over the omnifont and accent recognizers: without
// pattern sets it answers nothing; over a small omnifont base written from glyphs of two fonts
// and loaded through the patterns manager, the best path of a line of a third font, split by
// the real raster splitters, reads the rendered letters.
#include "lumen/LineFrag/RasterFrontEnd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lumen/LineFrag/PassSplitter.h"
#include "lumen/LineFrag/RasterImageSplitterFixture_test.h"
#include "lumen/VidOvide/classifiers/AccentRecognizerSetup.h"
#include "lumen/VidOvide/classifiers/OmnifontTestUtil_test.h"
#include "lumen/VidOvide/results/StandardSubstitutions.h"
#include "lumen/public/PatternsManager.h"

namespace {

using namespace SplitterFixture;
using classifiers_test::CScratchFolder;
using classifiers_test::U;

const char* const kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Installs the front end and the accent recognizer over the session's sets for one scope.
class CScopedFrontEnd {
public:
    explicit CScopedFrontEnd(const Mrw::CUnicodeString& folder)
    {
        CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
        manager.SetPatternsFolder(folder);
        CContextGraphemeSet all;
        for (const char* p = kLetters; *p; ++p) all.Add(GetGraphemeByName(std::string(1, *p).c_str()));
        manager.Update(all);
        LineFrag::SetRasterFrontEnd(&LineFrag::ModuleRasterFrontEnd());
        InstallAccentsRecognizer(&CreateAccentPartsFromSets);
        m_tables = !SubstitutionTablesBuilt();
        if (m_tables) BuildSubstitutionTables();
    }
    ~CScopedFrontEnd()
    {
        if (m_tables) DestroySubstitutionTables();
        InstallAccentsRecognizer(nullptr);
        LineFrag::SetRasterFrontEnd(nullptr);
        CRecognizerPatternsManager::Instance().Empty();
    }
    CScopedFrontEnd(const CScopedFrontEnd&) = delete;
    CScopedFrontEnd& operator=(const CScopedFrontEnd&) = delete;

private:
    bool m_tables = false;
};

// The glyphs of kLetters in one font, each separated by spaces, as omnifont pattern records.
void AddGlyphRecords(int font, std::vector<CPatternRecord>& records, std::map<int, int>& numbers,
                     std::map<int, COmnifontRangeRecord>& ranges)
{
    std::string text;
    for (const char* p = kLetters; *p; ++p) (text += *p) += "  ";
    const RasterFixture::SRendered s = RasterFixture::RenderLine(text, "Normal", font, 12, false);
    const CRLEImage page = LumenRender::ToRLEImage(s.out.bits);
    for (const auto& cluster : s.truth.clusters) {
        if (cluster.ink.IsRectEmpty() || !cluster.hasGrapheme) continue;
        const Mrw::CRect& ink = cluster.ink;
        Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(
            CMetricImage(ink, page.CropToRect(ink), s.truth.baseline - ink.top, s.truth.baseline - s.truth.top), nullptr));
        const CImageFeatures& f = image->GetFeatures();
        uint8_t coded[73];
        for (int k = 0; k < 73; ++k) coded[k] = CodePatternValue(std::min<int>(f.Values[k], 31), k >= 70 ? 7 : 3);
        records.push_back(COmnifontPatterns::MakeRecord(cluster.grapheme, numbers[cluster.grapheme]++, coded));
        // The grapheme's size and place against the line, widened over the fonts: what tells
        // a small letter from its capital.
        const CGraphicImage& graph = image->GetGraphicImage();
        const int64_t gh = graph.Image.GetHeight(), gy = graph.ReferenceRow, gH = graph.ReferenceHeight;
        const int64_t q[4] = {100 * gh / gH, 100 * ((2 * gy - gh) / 2) / gH, 100 * gy / gH, 100 * (gh - gy) / gH};
        auto [it, fresh] = ranges.try_emplace(cluster.grapheme);
        for (size_t k = 0; k < 4; ++k) {
            auto& range = it->second.q[k];
            if (fresh) range = {int32_t(q[k]), int32_t(q[k])};
            range.minimum = std::min<int32_t>(range.minimum, int32_t(q[k]));
            range.maximum = std::max<int32_t>(range.maximum, int32_t(q[k]));
        }
    }
}

// The first grapheme of every arc on the path of highest summed first weight.
std::vector<const CRasterImageRecognizer*> BestPath(const CGLD& graph)
{
    std::map<const CGLDVertex*, std::pair<int, const CGLDArc*>> best;  // score, arc in
    best[graph.First()] = {0, nullptr};
    const CGLDVertex* last = graph.First();
    for (const CGLDVertex* v = graph.First(); v != nullptr; v = v->Next()) {
        last = v;
        const auto here = best.find(v);
        if (here == best.end()) continue;
        for (int i = 0; i < v->ArcCount(); ++i) {
            const auto& arc = static_cast<const CImageRecognizer&>(v->Arc(i));
            const int score = here->second.first + arc.GetQuality();
            auto [it, fresh] = best.try_emplace(arc.Target, score, &arc);
            if (!fresh && it->second.first < score) it->second = {score, &arc};
        }
    }
    std::vector<const CRasterImageRecognizer*> path;
    for (auto it = best.find(last); it != best.end() && it->second.second != nullptr;) {
        const auto* arc = static_cast<const CRasterImageRecognizer*>(it->second.second);
        path.insert(path.begin(), arc);
        it = best.find(arc->GetSource());
    }
    return path;
}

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

TEST(RasterFrontEnd, RenderedLineReadsOnTheBestPath)
{
    CScratchFolder folder("raster_front");
    std::vector<CPatternRecord> records;
    std::map<int, int> numbers;
    std::map<int, COmnifontRangeRecord> ranges;
    for (int font : {0, 1}) AddGlyphRecords(font, records, numbers, ranges);
    COmnifontPatterns written(u"Normal");
    written.SetPatterns(records);
    for (auto& [grapheme, record] : ranges) {
        for (auto& r : record.q) r = {r.minimum - 6, r.maximum + 6};
        written.SetRangeRecord(grapheme, record);
    }
    written.Write(U(folder / "Omnifont.pat"));
    CScopedFrontEnd frontEnd(U(folder / ""));

    const RasterFixture::SRendered s = RasterFixture::RenderLine("sphinx of black quartz judge my vow", "Normal", 2, 12, false);
    CScriptFragment fragment(*s.line, s.line->GetRaster().GetWidth());
    CGLD graph;
    graph.Start(new CSecondPassSplitter(CutAt(*s.line, 0), s.line->GetBaseLineRow(), fragment));
    const std::vector<const CRasterImageRecognizer*> path = BestPath(graph);
    ASSERT_FALSE(path.empty());
    int letters = 0, right = 0, passRight[2] = {0, 0};
    std::string read;
    for (const CRasterImageRecognizer* arc : path) {
        const Mrw::CRect& r = arc->GetImage().GetRect();
        // The rendered letter whose ink centre lies in the arc's image (line coordinates).
        int expected = -1;
        for (const auto& c : s.truth.clusters)
            if (c.hasGrapheme && !c.ink.IsRectEmpty()) {
                const int x = (c.ink.left + c.ink.right) / 2;
                if (r.left <= x && x < r.right) expected = c.grapheme;
            }
        const int got = arc->GetResult().IsEmpty() ? -1 : arc->GetResult()[0].grapheme;
        read += got >= 0 ? GetGraphemeName(got).ToUtf8() : std::string("?");
        if (expected < 0) continue;
        ++letters;
        right += got == expected;
        // Each pass on its own over the arc's working image.
        LineFrag::SFrontEndRequest q;
        q.image = &arc->GetWorkingImage();
        q.line = s.line.Get();
        for (int pass = 0; pass < 2; ++pass) {
            const LineFrag::SFrontEndAnswer a =
                pass == 0 ? LineFrag::ModuleRasterFrontEnd().Quick(q) : LineFrag::ModuleRasterFrontEnd().Accents(q);
            passRight[pass] += !a.variants.empty() && a.variants[0].grapheme == expected;
        }
    }
    std::printf("best path reads \"%s\": %d of %d letter arcs first (quick pass %d, accent pass %d)\n", read.c_str(),
                right, letters, passRight[0], passRight[1]);
    ASSERT_GT(letters, 0);
    // The accent pass reads the arc's own metric image: the line's base line and letter height
    // keep small letters and capitals of one shape apart, as in the quick pass.
    EXPECT_GE(right * 100, letters * 40) << read;
    EXPECT_GE(passRight[1], passRight[0]) << read;
}

}  // namespace
