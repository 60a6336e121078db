// Installs the main text recognizer as the page driver's for the module (test programs install
// it themselves), and the answers of the current parameters' context analyzer to what text
// recognition and slant estimation ask of the language settings, and its analysis of every
// finished line.
#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/FragmRec/LineDriver.h"
#include "lumen/FragmRec/MainTextRecognizer.h"
#include "lumen/FragmRec/SlantEstimator.h"
#include "lumen/FragmRec/TextRecognizer.h"
#include "lumen/engine/StartupTable.h"

namespace {

// The stand-in's answers while the current context is no analyzer.
class CAnalyzerTextContext : public FragmRec::CTextContextStandIn {
public:
    bool DefersLines() const override {
        const Context::CContextAnalyzer* a = Context::CContextAnalyzer::Current();
        return a ? a->HasLanguageProperty(4) : CTextContextStandIn::DefersLines();
    }
    bool AllowsCrossLineJoin() const override {
        const Context::CContextAnalyzer* a = Context::CContextAnalyzer::Current();
        return a ? a->AllowsCrossLineJoin() : CTextContextStandIn::AllowsCrossLineJoin();
    }
    bool ReadsRightToLeft() const override {
        const Context::CContextAnalyzer* a = Context::CContextAnalyzer::Current();
        return a ? (a->GetLanguageFlags() & 0x08) != 0 : CTextContextStandIn::ReadsRightToLeft();
    }
    // The context analysis of the line under the current analyzer; nothing without one.
    void AnalyzeLine(const std::vector<CNormalHypothesis*>& line, CLeftContext& context) override {
        if (Context::CContextAnalyzer* a = Context::CContextAnalyzer::Current())
            FragmRec::AnalyzeContextLine(line, context, FragmRec::LineDriverSettingsOf(*a));
    }
};

// Every candidate while the current context is no analyzer.
class CAnalyzerSlantTest : public FragmRec::ISlantTest {
public:
    bool AcceptsSlant(const Mrw::rational& candidate, const Mrw::rational& global) const override {
        Context::CContextAnalyzer* a = Context::CContextAnalyzer::Current();
        return a == nullptr || a->IsSlantCompatible(candidate.numerator(), candidate.denominator(),
                                                    global.numerator(), global.denominator());
    }
};

CAnalyzerTextContext g_textContext;
CAnalyzerSlantTest g_slantTest;
FragmRec::ITextContext* g_previousTextContext = nullptr;
FragmRec::ISlantTest* g_previousSlantTest = nullptr;

void InstallTextRecognizer() {
    SetTextRecognizerMaker(&FragmRec::MakeMainTextRecognizer);
    g_previousTextContext = FragmRec::SetTextContext(&g_textContext);
    g_previousSlantTest = FragmRec::SetSlantTest(&g_slantTest);
}
void RemoveTextRecognizer() {
    FragmRec::SetSlantTest(g_previousSlantTest);
    FragmRec::SetTextContext(g_previousTextContext);
    SetTextRecognizerMaker(nullptr);
}

LUMEN_STARTUP_STEP(kTextRecognizerStep, EStartupRank::CreatableClasses, 4, "text recognizer", InstallTextRecognizer,
                   RemoveTextRecognizer);

}  // namespace
