// The raster front end over a small omnifont base written from rendered glyphs, for the tests
// that read rendered lines with the real recognizers; and the best path of a grown graph.
// Test code only.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lumen/LineFrag/RasterFrontEnd.h"
#include "lumen/LineFrag/RasterImageRecognizer.h"
#include "lumen/LineFrag/RasterImageSplitterFixture_test.h"
#include "lumen/VidOvide/classifiers/AccentRecognizerSetup.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/OmnifontTestUtil_test.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/results/StandardSubstitutions.h"
#include "lumen/public/PatternsManager.h"

namespace FrontEndFixture {

using classifiers_test::CScratchFolder;
using classifiers_test::U;

inline const char* const kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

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

// The glyphs of text in one font at 12 pt, each separated by spaces: the letters as omnifont
// pattern records, and of accented letters the marks cut from them (a mark that touches its
// letter is left out).
inline void AddGlyphRecords(int font, const std::string& text, omnifont_test::CRenderedBaseWriter& writer)
{
    std::string spaced;
    for (size_t i = 0; i < text.size();) {
        const size_t n = (uint8_t(text[i]) & 0x80) == 0 ? 1 : (uint8_t(text[i]) & 0xE0) == 0xC0 ? 2 : 3;
        (spaced += text.substr(i, n)) += "  ";
        i += n;
    }
    const RasterFixture::SRendered s = RasterFixture::RenderLine(spaced, "Normal", font, 12, false);
    const CRLEImage page = LumenRender::ToRLEImage(s.out.bits);
    for (const auto& cluster : s.truth.clusters) {
        if (cluster.ink.IsRectEmpty() || !cluster.hasGrapheme) continue;
        const Mrw::CRect& ink = cluster.ink;
        const int kind = GetAccentTable()[cluster.grapheme].kind;
        if (kind == 0) {
            Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(
                CMetricImage(ink, page.CropToRect(ink), s.truth.baseline - ink.top, s.truth.baseline - s.truth.top),
                nullptr));
            writer.Add(cluster.grapheme, *image);
            continue;
        }
        const CMetricImage glyph(page.CropToRect(ink), s.truth.baseline - ink.top, s.truth.baseline - s.truth.top, ink,
                                 CMetricImage::kNoLowerLimit, 1, CMetricImage::kNoUpperLimit, false);
        CMetricImage mark;
        if (!omnifont_test::CutAccentMark(glyph, IsAccentAbove(kind), mark)) continue;
        Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(mark, nullptr));
        writer.Add(FindAccentMarkByKind(kind).grapheme, *image);
    }
}

// An omnifont base of the glyphs of text in the first two fonts, written as folder's
// Omnifont.pat.
inline void WriteTwoFontBase(const CScratchFolder& folder, const std::string& text)
{
    omnifont_test::CRenderedBaseWriter writer;
    for (int font : {0, 1}) AddGlyphRecords(font, text, writer);
    writer.Write(U(folder / "Omnifont.pat"));
}

// The first grapheme of every arc on the path of highest summed first weight.
inline std::vector<CRasterImageRecognizer*> BestPath(CGLD& graph)
{
    std::map<const CGLDVertex*, std::pair<int, CGLDArc*>> best;  // score, arc in
    best[graph.First()] = {0, nullptr};
    const CGLDVertex* last = graph.First();
    for (CGLDVertex* v = graph.First(); v != nullptr; v = v->Next()) {
        last = v;
        const auto here = best.find(v);
        if (here == best.end()) continue;
        for (int i = 0; i < v->ArcCount(); ++i) {
            auto& arc = static_cast<CImageRecognizer&>(v->Arc(i));
            const int score = here->second.first + arc.GetQuality();
            auto [it, fresh] = best.try_emplace(arc.Target, score, &arc);
            if (!fresh && it->second.first < score) it->second = {score, &arc};
        }
    }
    std::vector<CRasterImageRecognizer*> path;
    for (auto it = best.find(last); it != best.end() && it->second.second != nullptr;) {
        auto* arc = static_cast<CRasterImageRecognizer*>(it->second.second);
        path.insert(path.begin(), arc);
        it = best.find(arc->GetSource());
    }
    return path;
}

// The arc of the graph cut exactly as each rendered glyph (its ink columns within a pixel, as
// the truth knows them), or null for a glyph the graph holds no such arc for.
inline std::vector<std::pair<CRasterImageRecognizer*, int>> TruthArcs(CGLD& graph, const RasterFixture::SRendered& s)
{
    std::vector<std::pair<CRasterImageRecognizer*, int>> arcs;
    for (const auto& c : s.truth.clusters) {
        if (!c.hasGrapheme || c.ink.IsRectEmpty()) continue;
        CRasterImageRecognizer* found = nullptr;
        for (CGLDVertex* v = graph.First(); v != nullptr && found == nullptr; v = v->Next())
            for (int i = 0; i < v->ArcCount() && found == nullptr; ++i) {
                auto& arc = static_cast<CRasterImageRecognizer&>(v->Arc(i));
                const Mrw::CRect& r = arc.GetImage().GetRect();
                if (arc.HasPicture() && std::abs(r.left - c.ink.left) <= 1 && std::abs(r.right - c.ink.right) <= 1)
                    found = &arc;
            }
        arcs.emplace_back(found, c.grapheme);
    }
    return arcs;
}

}  // namespace FrontEndFixture
