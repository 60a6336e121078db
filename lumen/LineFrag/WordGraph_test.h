// Helpers of the word-graph tests: pieces of rendered lines, the oracle's glyphs tied to their
// lines, the alphabet that reads them, a line read in its own session, and word contexts
// installed for one scope. Test code only.
#pragma once

#include <string>
#include <vector>

#include "lumen/LineFrag/FragmentHypothesis.h"
#include "lumen/LineFrag/LineFragmentRender_test.h"
#include "lumen/LineFrag/LineFragmentSession_test.h"
#include "lumen/LineFrag/OracleRecognizer_test.h"
#include "lumen/LineFrag/SegmentFragment.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/public/RecognizerContext.h"

namespace wordtest {

using fragtest::SRenderedLine;

inline CQueuedPiece PieceOf(CRasterLine& line, int segment)
{
    CQueuedPiece p;
    p.line = Mrw::CPtr<CLine>(&line);
    p.segment = segment;
    int dx = 0;
    p.image = line.GetSegmentImage(segment, segment, dx);
    p.originX = dx;
    return p;
}

inline std::vector<oracle::SGlyph> GlyphsOf(const SRenderedLine& s)
{
    std::vector<oracle::SGlyph> glyphs = oracle::GlyphsOf(s.truth);
    for (oracle::SGlyph& g : glyphs) g.line = s.line.Get();
    return glyphs;
}

inline CContextGraphemeSet AlphabetOf(const std::vector<oracle::SGlyph>& glyphs)
{
    CContextGraphemeSet set;
    for (const oracle::SGlyph& g : glyphs) set.Add(g.grapheme);
    set.Add(GetGraphemeByName("NewLine"));
    return set;
}

// Installs a word context for one scope.
class CInstalledContext {
public:
    explicit CInstalledContext(LineFrag::IWordContext& context) : m_old(LineFrag::SetWordContext(&context)) {}
    ~CInstalledContext() { LineFrag::SetWordContext(m_old); }

private:
    LineFrag::IWordContext* m_old;
};

// Words may be hyphenated across line ends.
class CHyphenatingContext : public LineFrag::CWordContextStandIn {
public:
    bool IsMarkedLanguage() const override { return true; }
};

// A rendered line read by the oracle in a session whose alphabet holds its glyphs; joined, it is
// one segment.
class CReadLine {
public:
    explicit CReadLine(const std::string& text, bool joined = true)
        : line(fragtest::RenderLine(text)), glyphs(GlyphsOf(line)), session(AlphabetOf(glyphs)), answers(glyphs)
    {
        LineFrag::InstallSegmentFragmentCreatorForTest();
        if (joined) fragtest::JoinSegments(*line.line);
    }
    CQueuedPiece Piece(int segment = 0) const { return PieceOf(*line.line, segment); }

    SRenderedLine line;
    std::vector<oracle::SGlyph> glyphs;
    fragtest::CSession session;
    oracle::COracle answers;
};

}  // namespace wordtest
