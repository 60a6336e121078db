// A scripted line for the splitter and recognizer tests: a drawn line image, a fragment over it,
// splitters at vertical cuts whose candidate arcs come from a script, and recognizers that
// answer the scripted variants of their two cuts.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/render/ModuleBridge.h"
#include "lumen/LineFrag/GraphFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/page/GraphBound.h"
#include "lumen/page/LineTestDrawing_test.h"
#include "lumen/page/TypesetLine.h"
#include "platform/Marrow/Exception.h"

namespace SplitterFixture {

using linedraw::Draw;
using linedraw::SBox;

// The request of a line standing on row 25 of its band, letter height 20, at 300 dpi and
// unit scale, of the given style.
inline CLineRequest LineRequest(uint32_t style = 0)
{
    CLineRequest r;
    r.baseInBand = 25;
    r.lineHeight = 20;
    r.resolution = Mrw::rational(300, 1);
    r.scale = Mrw::rational(1, 1);
    r.unit = Mrw::rational(1, 1);
    r.modeBits = 1;
    r.style = style;
    return r;
}

// A typeset line of boxes 20 rows high standing on row 25, letter height 20.
inline Mrw::CPtr<CTypesetLine> MakeLine(int width, const std::vector<SBox>& boxes, int originX = 0, int originY = 0,
                                        int strokeCorrection = 0)
{
    CLineRequest r = LineRequest();
    r.originX = originX;
    r.originY = originY;
    r.reserved1 = strokeCorrection;
    Mrw::CPtr<CTypesetLine> line(new CTypesetLine(Draw(width, 30, boxes), r, nullptr));
    line->BuildGapList();
    return line;
}

// Three letters: [10, 20), [30, 40), [50, 60); clean cuts at 0, 25, 45 and the end 70.
inline Mrw::CPtr<CTypesetLine> ThreeLetters()
{
    return MakeLine(70, {{10, 5, 20, 25}, {30, 5, 40, 25}, {50, 5, 60, 25}});
}

inline CGraphBound CutAt(const CLine& line, int x)
{
    CGraphBound cut(line);
    if (x > 0) cut.SetVertical(x);
    return cut;
}

class CScriptFragment : public LineFrag::IGraphFragment {
public:
    CScriptFragment(const CLine& line, int endX) : m_line(line), m_end(CutAt(line, endX)) {}

    int64_t WorkCounter() const override { return Work; }
    void AddWork(int64_t units) override { Work += units; }
    bool HasLargeWorkLimit() const override { return Large; }
    bool IsCutShort() const override { return CutShortMarks > 0; }
    void MarkCutShort(bool lastWasOpen) override
    {
        ++CutShortMarks;
        LastWasOpen = lastWasOpen;
    }
    const CLine& GetLine() const override { return m_line; }
    const CGraphBound& GetEndCut() const override { return m_end; }
    uint32_t GetModeFlags() const override { return Mode; }
    LineFrag::SFragmentSettings& GetSettings() override { return Settings; }
    const LineFrag::SFragmentSettings& GetSettings() const override { return Settings; }
    void GetAspectLimit(int pair, int32_t& n, int32_t& d) const override
    {
        n = pair == 0 ? 23 : 7;
        d = pair == 0 ? 10 : 4;
    }
    int32_t GetWidthSum() const override { return WidthSum; }
    int32_t GetWidthCount() const override { return WidthCount; }
    int32_t GetMinimalCharWidth() const override { return 3; }

    int64_t Work = 0;
    bool Large = false;
    int CutShortMarks = 0;
    bool LastWasOpen = false;
    uint32_t Mode = 0;
    LineFrag::SFragmentSettings Settings;
    int32_t WidthSum = 0, WidthCount = 0;

private:
    const CLine& m_line;
    CGraphBound m_end;
};

// The variants of one arc, best first, with what else the recognizer answers.
struct SArcScript {
    std::vector<std::pair<std::string, int>> variants;
    int reserveWeight = 0;     // the reserve names the best grapheme
    bool fixesBaseLine = false;
    int baseLineOffset = 0;
    bool rejected = false;     // the splitter's IsArcRejected answer
};

// What the splitters and recognizers were asked, in order.
struct SLog {
    std::vector<std::string> calls;
    int recognized = 0, completed = 0, finished = 0;
};

struct SLineScript {
    std::map<int, std::vector<int>> targets;              // cut x -> candidate cut xs
    std::map<std::pair<int, int>, SArcScript> arcs;        // (from x, to x) -> the arc's answer
    std::map<int, int> strengths;                          // cut x -> strength other than the cut's
    SLog log;
};

class CScriptRecognizer : public CImageRecognizer {
public:
    CScriptRecognizer(const CMetricImage& image, const CLine& line, LineFrag::IGraphFragment& fragment,
                      const SArcScript& script, SLog& log)
        : CImageRecognizer(image, line, fragment), Script(script), Log(&log)
    {
    }

    CScriptRecognizer(const CScriptRecognizer& other) = default;
    // The copy for another graph.
    CScriptRecognizer(const CScriptRecognizer& other, LineFrag::IGraphFragment& fragment)
        : CImageRecognizer(other, fragment), Script(other.Script), Log(other.Log), Spanned(other.Spanned)
    {
    }

    CGLDArc* Clone() const override { return new CScriptRecognizer(*this); }
    int CompareWithSourceCut(const CImageSplitter&) const override { return 0; }
    int GetSpannedCount() const override { return Spanned; }
    int GetLeftCutKind() const override { return 3; }
    int GetRightCutKind() const override { return 5; }
    void CompareBaseLines(const CImageRecognizer&, bool& a, bool& b) const override { a = b = false; }
    bool FixesBaseLine() const override { return Script.fixesBaseLine; }
    void Recognize(bool) override
    {
        ++Log->recognized;
        GetResult().RemoveAll();
        for (const auto& [name, weight] : Script.variants) {
            CRecVariant v;
            v.grapheme = GetGraphemeByName(name.c_str());
            v.weight = static_cast<int16_t>(weight);
            GetResult().Insert(v);
        }
        if (Script.reserveWeight > 0 && !GetResult().IsEmpty()) {
            GetReserve().grapheme = GetResult()[0].grapheme;
            GetReserve().weight = static_cast<int16_t>(Script.reserveWeight);
        }
        SetBaseLineOffset(Script.baseLineOffset);
    }
    void CompleteRecognition(bool) override { ++Log->completed; }
    void RecognizeByCache() override {}
    void FinishRecognition() override { ++Log->finished; }

    SArcScript Script;
    SLog* Log;
    int Spanned = 0;
};

class CScriptSplitter : public CImageSplitter {
public:
    CScriptSplitter(int x, CScriptFragment& fragment, SLineScript& script, int baseLine = 25)
        : CImageSplitter(CutAt(fragment.GetLine(), x), baseLine, fragment), X(x), m_fragment(fragment), m_script(script)
    {
    }

    void AddCandidateArcs() override
    {
        const auto it = m_script.targets.find(X);
        if (it == m_script.targets.end()) return;
        for (int to : it->second) {
            CImageSplitter* v = new CScriptSplitter(to, m_fragment, m_script, GetBaseLine());
            InsertVertexSorted(v);
            TryArcTo(*v, false);
        }
    }
    CImageRecognizer* CreateArc(CImageSplitter& target, bool allowEmpty, bool& mergeTarget) override
    {
        mergeTarget = false;
        const SExtractedPiece piece = CGraphBound::ExtractImage(GetCut(), target.GetCut(), true);
        if (piece.image.IsEmpty()) {
            if (!allowEmpty) MRW_INTERNAL_ERROR();
            return nullptr;
        }
        const CMetricImage image(piece.rect, piece.image, 25 - piece.rect.top, 20);
        const SArcScript& s = m_script.arcs[{X, static_cast<CScriptSplitter&>(target).X}];
        return new CScriptRecognizer(image, m_fragment.GetLine(), m_fragment, s, m_script.log);
    }
    CImageRecognizer* CopyArc(const CImageRecognizer& arc) override
    {
        return new CScriptRecognizer(static_cast<const CScriptRecognizer&>(arc), m_fragment);
    }
    CImageRecognizer* CreateArcForImage(const CMetricImage& image) override
    {
        return new CScriptRecognizer(image, m_fragment.GetLine(), m_fragment, SArcScript{}, m_script.log);
    }
    int GetCutStrength() const override
    {
        const auto it = m_script.strengths.find(X);
        return it != m_script.strengths.end() ? it->second : CImageSplitter::GetCutStrength();
    }
    bool IsArcRejected(CImageRecognizer& arc) override { return static_cast<CScriptRecognizer&>(arc).Script.rejected; }
    void OnGoodArc(CImageRecognizer&) override { Log("good"); }
    void OnGoodArcFallback(CImageRecognizer&) override { Log("fallback"); }
    void OnGoodArcPair(CImageRecognizer&, CImageRecognizer& second) override
    {
        Log("pair->" + std::to_string(static_cast<CScriptSplitter*>(second.GetTarget())->X));
    }
    void OnGoodArcToGoodVertex(CImageRecognizer&) override { Log("to-good-vertex"); }
    void OnGoodFinalArc(CImageRecognizer&) override { Log("final"); }

    // Raw access for tests that set the limits by hand.
    SLimits& Limits() { return m_limits; }

    const int X;

private:
    void Log(const std::string& what) { m_script.log.calls.push_back(std::to_string(X) + ":" + what); }

    CScriptFragment& m_fragment;
    SLineScript& m_script;
};

// The graph of a fragment: the vertices are script splitters.
class CScriptGraph : public CGLD {
public:
    std::vector<int> Cuts() const
    {
        std::vector<int> cuts;
        for (CGLDVertex* v = First(); v != nullptr; v = v->Next()) cuts.push_back(static_cast<CScriptSplitter*>(v)->X);
        return cuts;
    }
    CScriptSplitter* Find(int x) const
    {
        for (CGLDVertex* v = First(); v != nullptr; v = v->Next())
            if (static_cast<CScriptSplitter*>(v)->X == x) return static_cast<CScriptSplitter*>(v);
        return nullptr;
    }
};

}  // namespace SplitterFixture
