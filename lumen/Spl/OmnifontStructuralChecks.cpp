// The structural checks of the omnifont recognizer over a line's "Structural" pattern set, and
// the structural decision of the fragmentation graph's image recognizers: both run the
// programs of the set's "StructCode" base. Installed at start-up.
#include "lumen/Spl/OmnifontStructuralChecks.h"

#include <memory>
#include <span>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/Spl/CallInterface.h"
#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/StructDiffSorter.h"
#include "lumen/Spl/StructPattern.h"
#include "lumen/Spl/StructPatternsSelection.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/StructuralChecks.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/results/RelationsLog.h"
#include "lumen/engine/StartupTable.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/Exception.h"

namespace {

// The cast gives null both for a null set and for a body of another class, so callers need a
// single test. The result is a bare pointer into the set's body and is good only while the set is
// held.
const CStructPatternsSelection* SelectionOf(IPatternSet* set) {
    return set ? dynamic_cast<const CStructPatternsSelection*>(set->GetBody().Get()) : nullptr;
}

// The pattern judging every variant of the grapheme, or null.
const CStructPattern* PatternOf(const CStructCode& code, int32_t grapheme) {
    // The -1 asks for the entry that covers all variants. Index 0 is a real pattern, so only a
    // negative index means none.
    const int32_t i = code.FindPattern(grapheme, -1);
    return i < 0 ? nullptr : &code.GetPattern(i);
}

class COmnifontChecks final : public IOmnifontStructuralChecks {
public:
    COmnifontChecks(Mrw::CPtr<IPatternSet> set, const CStructPatternsSelection& selection, const CStructCode& code)
        : m_set(std::move(set)), m_selection(selection), m_code(code) {}

    void SortFirstTwo(COmnifontCharRecognizer& r, bool restricted, int32_t preferredGrapheme,
                      int topWeight) override {
        // Without a pattern set the variants keep their present order.
        const CStructPatternSet* patterns = m_selection.GetPatternSet();
        if (!patterns) return;
        // The sorter gets a span over the recognizer's own list, so the list must not be resized
        // while the sorter lives.
        CStructDiffSorter sorter(std::span<CRecVariant>(r.Variants()), *patterns,
                                 Mrw::CPtr<CRecognizerImage>(&r.Image()));
        sorter.raster = r.RasterBase();
        sorter.omnifont = r.OmnifontBase();
        sorter.contour = r.ContourBase();
        // Unrestricted sorting leaves these four fields at the sorter's defaults, and
        // preferredGrapheme is then ignored.
        if (restricted) {
            sorter.restricted = true;
            sorter.options = int32_t(r.Options());
            sorter.mode = int32_t(r.Orientation());
            sorter.preferredGrapheme = preferredGrapheme;
        }
        // The weight is narrowed to 16 bits, so callers must keep it in that range: 40000 would
        // arrive as -25536.
        sorter.Run(int16_t(topWeight));
    }

    EPattern FindPattern(int32_t grapheme) override {
        const CStructPattern* p = PatternOf(m_code, grapheme);
        return !p ? EPattern::None : p->enabled ? EPattern::Enabled : EPattern::Disabled;
    }

    // Needs a grapheme for which FindPattern does not answer None. The enabled flag is not tested
    // here, so telling Enabled from Disabled is up to the caller.
    EDecision Apply(COmnifontCharRecognizer& r, int index) override {
        // A bad index throws; a negative one becomes a huge size_t and throws too.
        CRecVariant& v = r.Variants().at(size_t(index));
        const CStructPattern* p = PatternOf(m_code, v.grapheme);
        if (!p) MRW_INTERNAL_ERROR();
        CCalligraphAnalyzerContext context = Context(r);
        ApplyStructPattern(*p, v, context);
        // The program's decision is read back from the variant: 0 rejects, 2 approves, and the
        // remaining kinds leave the matter open.
        switch (v.StructuralKind()) {
            case 0:
                return EDecision::Rejected;
            case 2:
                return EDecision::Approved;
            default:
                return EDecision::DontKnow;
        }
    }

    std::optional<bool> RunBoolean(COmnifontCharRecognizer& r, const char* module, const char* entry,
                                   bool mayLackEntry) override {
        return Run<bool>(r, module, entry, mayLackEntry);
    }

    std::optional<int> RunFixed(COmnifontCharRecognizer& r, const char* module, const char* entry,
                                bool mayLackEntry) override {
        const std::optional<CFixedNumber> v = Run<CFixedNumber>(r, module, entry, mayLackEntry);
        // An empty answer means the check was skipped, which callers must be able to tell from a
        // computed 0.
        if (!v) return std::nullopt;
        // Ten fractional bits, rounded to the nearest integer, halves upwards.
        return int((int64_t(v->value) + 512) >> 10);
    }

private:
    CCalligraphAnalyzerContext Context(COmnifontCharRecognizer& r) const {
        return CCalligraphAnalyzerContext(Mrw::CPtr<CRecognizerImage>(&r.Image()), m_selection.GetName(),
                                          r.RasterBase(), r.OmnifontBase(), r.ContourBase());
    }

    // Runs the entry of the module with a context of the recognizer. A missing module skips
    // the check; a missing entry too when the check allows it, else it is a broken program file.
    template <class R>
    std::optional<R> Run(COmnifontCharRecognizer& r, const char* module, const char* entry, bool mayLackEntry) {
        // The smart pointer holds the module until the call below has returned.
        Mrw::CPtr<Spl::IModule> m = m_code.Assembly().FindModule(Mrw::CUnicodeString::FromUtf8(module));
        if (m.IsNull()) return std::nullopt;
        const int32_t f = m->FindFunction(Mrw::CUnicodeString::FromUtf8(entry));
        if (f < 0) {
            if (mayLackEntry) return std::nullopt;
            MRW_INTERNAL_ERROR();
        }
        CCalligraphAnalyzerContext context = Context(r);
        // Named so that it lives until the call has returned; an unnamed temporary would end on
        // this line.
        const CPairCacheUser nesting;
        return Spl::CallFunction<R>(GetInterpretationLog(), &m_code.GetLibrary(), m.Get(), f, &context);
    }

    Mrw::CPtr<IPatternSet> m_set;  // keeps the selection and its code alive
    const CStructPatternsSelection& m_selection;
    const CStructCode& m_code;
};

void InstallStructuralChecks() {
    SetStructuralChecksMaker(&MakeOmnifontStructuralChecks);
    LineFrag::SetStructuralDecisionRunner(&DecideStructurally);
}

void RemoveStructuralChecks() {
    LineFrag::SetStructuralDecisionRunner(nullptr);
    SetStructuralChecksMaker(nullptr);
}

}  // namespace

std::unique_ptr<IOmnifontStructuralChecks> MakeOmnifontStructuralChecks(Mrw::CPtr<IPatternSet> set) {
    const CStructPatternsSelection* selection = SelectionOf(set.Get());
    const CStructCode* code = selection ? selection->GetStructCode() : nullptr;
    if (!code) return nullptr;
    // Moving set passes on the hold but leaves its body in place, so the references taken from it
    // before stay valid.
    return std::make_unique<COmnifontChecks>(std::move(set), *selection, *code);
}

int DecideStructurally(const CMetricImage& image, uint32_t textType, CRecVariant& variant) {
    // Each return of -1 comes before the pattern is applied, so the variant is then unchanged.
    if (!StructuralProgramsPresent()) return -1;
    // This local keeps the selection, its code and the pattern alive until the function returns.
    Mrw::CPtr<IPatternSet> set = CRecognizerPatternsManager::Instance().GetPatterns(textType, u"Structural");
    const CStructPatternsSelection* selection = SelectionOf(set.Get());
    const CStructCode* code = selection ? selection->GetStructCode() : nullptr;
    if (!code) return -1;
    const CStructPattern* pattern = PatternOf(*code, variant.grapheme);
    if (!pattern) return -1;
    Mrw::CPtr<CRecognizerImage> recognizerImage(new CRecognizerImage(image, nullptr));
    // With no recognizer at hand, the three bases come from the selection, unlike in
    // COmnifontChecks::Context.
    CCalligraphAnalyzerContext context(recognizerImage, selection->GetName(), selection->GetRasterPatterns(),
                                       selection->GetOmnifontPatterns(), selection->GetContourPatterns());
    ApplyStructPattern(*pattern, variant, context);
    return int(variant.StructuralKind());
}

// The test looks this step up by its name, so a new name must be changed there as well.
LUMEN_STARTUP_STEP(kStructuralChecksStep, EStartupRank::CreatableClasses, 8, "structural checks",
                   InstallStructuralChecks, RemoveStructuralChecks);
