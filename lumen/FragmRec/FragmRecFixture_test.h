// Helpers of the fragment recognition tests: a rendered line read by the oracle in its own
// session, copies of it as lines of any number and text type, and a text recognizer that
// records its runs. Test code only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lumen/FragmRec/TextRecognizer.h"
#include "lumen/LineFrag/LineFragmentRender_test.h"
#include "lumen/LineFrag/LineFragmentSession_test.h"
#include "lumen/LineFrag/OracleRecognizer_test.h"
#include "lumen/LineFrag/SegmentFragment.h"
#include "lumen/LineFrag/WordGraph_test.h"
#include "platform/Marrow/Setup.h"

namespace fragrectest {

// A rendered line whose glyphs the oracle reads on every copy of it.
class CReadText {
public:
    explicit CReadText(const std::string& text)
        : rendered(fragtest::RenderLine(text)), glyphs(oracle::GlyphsOf(rendered.truth)),
          session(wordtest::AlphabetOf(glyphs)), answers(glyphs)
    {
        LineFrag::InstallSegmentFragmentCreatorForTest();
    }

    // A prepared copy numbered lineNumber with text-type flags style; pieces > 0 keeps only the
    // first pieces segments.
    Mrw::CPtr<CTypesetLine> Line(int lineNumber, uint32_t style = 0, int pieces = 0) const
    {
        CLineRequest q = rendered.line->GetRequest();
        q.lineNumber = lineNumber;
        q.style = style;
        Mrw::CPtr<CTypesetLine> line(new CTypesetLine(rendered.line->GetRaster(), q, nullptr));
        EXPECT_TRUE(line->Prepare());
        if (pieces > 0 && int(line->GetSegments().size()) > pieces) {
            std::vector<SLineSegment> s(line->GetSegments().begin(), line->GetSegments().begin() + pieces);
            line->SetSegmentsForTest(std::move(s));
        }
        return line;
    }

    fragtest::SRenderedLine rendered;
    std::vector<oracle::SGlyph> glyphs;
    fragtest::CSession session;
    oracle::COracle answers;
};

// One run as the recognizer saw it: each entry as (line number, piece, flags), and how many the
// hypothesis covered.
struct SRecordedRun {
    std::vector<std::pair<int, int>> entries;
    std::vector<uint32_t> flags;
    int covered = 0;
};

inline SRecordedRun Record(const FragmRec::SRunHypothesis& h)
{
    SRecordedRun r;
    for (const CQueuedPiece& p : *h.pieces) {
        r.entries.emplace_back(p.line->GetRequest().lineNumber, p.segment);
        r.flags.push_back(p.flags);
    }
    r.covered = h.hypothesis->coveredPieces;
    return r;
}

class CRecordingRecognizer : public FragmRec::CTextRecognizer {
public:
    explicit CRecordingRecognizer(int32_t flags = 0) : CTextRecognizer(flags) {}
    bool AcceptHypothesis(FragmRec::SRunHypothesis h) override
    {
        runs.push_back(Record(h));
        return int(runs.size()) != refuseRun;
    }
    const CLeftContext* GetEnclosingHypothesis() const override { return nullptr; }

    std::vector<SRecordedRun> runs;
    int refuseRun = -1;  // the 1-based run that is refused
};

// Answers of context analysis set by the test, for one scope.
class CTestTextContext : public FragmRec::CTextContextStandIn {
public:
    CTestTextContext() : m_old(FragmRec::SetTextContext(this)) {}
    ~CTestTextContext() override { FragmRec::SetTextContext(m_old); }
    bool DefersLines() const override { return defers; }
    bool AllowsCrossLineJoin() const override { return joins; }

    bool defers = false, joins = false;

private:
    FragmRec::ITextContext* m_old;
};

// A configuration value of "Lumen\Control" held in memory for one scope, so that test programs
// running side by side do not see it.
class CControlSetting {
public:
    CControlSetting(const char16_t* name, bool value) : m_name(name)
    {
        Mrw::SetConfigurationOverride(u"Lumen\\Control", m_name, value ? u"true" : u"false");
    }
    ~CControlSetting() { Mrw::RemoveConfigurationOverride(u"Lumen\\Control", m_name); }
    CControlSetting(const CControlSetting&) = delete;
    CControlSetting& operator=(const CControlSetting&) = delete;

private:
    Mrw::CUnicodeString m_name;
};

}  // namespace fragrectest
