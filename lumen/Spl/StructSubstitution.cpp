#include "lumen/Spl/StructSubstitution.h"

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/Spl/CallInterface.h"
#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/StructCode.h"
#include "lumen/Spl/StructPatternsSelection.h"
#include "lumen/VidOvide/classifiers/GlueRules.h"
#include "lumen/VidOvide/classifiers/StructuralChecks.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RelationsLog.h"
#include "lumen/engine/EnginePools.h"
#include "lumen/engine/StartupTable.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryManager.h"

namespace {

const CStructPatternsSelection* SelectionOf(uint32_t textType, Mrw::CPtr<IPatternSet>& keep) {
    keep = CRecognizerPatternsManager::Instance().GetPatterns(textType, u"Structural");
    return keep ? dynamic_cast<const CStructPatternsSelection*>(keep->GetBody().Get()) : nullptr;
}

bool g_tableMade = false;

// The glue rules are read by the walk alone: their table is made on the first walk, once the
// constants it is built from exist, and lives until exit.
const Lumen::CGlueRuleTable& GlueRules() {
    if (!g_tableMade) {
        Lumen::CreateGlueRuleTable();
        g_tableMade = true;
    }
    return Lumen::GetGlueRuleTable();
}

const LineFrag::SSubstitutionHook kHook{&GlueRules, &ProposesSubstitutions, &EstimateSubstitution};

void InstallSubstitutionHook() { LineFrag::SetSubstitutionHook(&kHook); }

void RemoveSubstitutionHook() {
    LineFrag::SetSubstitutionHook(nullptr);
    if (g_tableMade) Lumen::DestroyGlueRuleTable();
    g_tableMade = false;
}

}  // namespace

Mrw::CUnicodeString SubstitutionModuleName(int first, int second, int target) {
    Mrw::CUnicodeString name(u"estimate_substitution_");
    name += GetGraphemeName(first);
    name += u'_';
    name += GetGraphemeName(second);
    name += u"_for_";
    name += GetGraphemeName(target);
    return name;
}

bool ProposesSubstitutions(uint32_t textType) {
    if (!StructuralProgramsPresent()) return false;
    Mrw::CPtr<IPatternSet> keep;
    const CStructPatternsSelection* selection = SelectionOf(textType, keep);
    return selection != nullptr && selection->GetStructCode() != nullptr;
}

int EstimateSubstitution(const LineFrag::SSubstitutionRequest& q) {
    const Mrw::CUnicodeString moduleName = SubstitutionModuleName(q.first, q.second, q.target);
    Mrw::CPtr<IPatternSet> keep;
    const CStructPatternsSelection* selection = SelectionOf(q.textType, keep);
    if (selection == nullptr) Mrw::GenerateInternalError("StructPatternsSelection", 99);
    if (selection->GetPatternSet() == nullptr) Mrw::GenerateInternalError("Object", 266);
    const CStructCode* code = selection->GetStructCode();
    if (code == nullptr) Mrw::GenerateInternalError("StructCode", 72);
    Mrw::CPtr<Spl::IModule> module = code->Assembly().FindModule(moduleName);
    if (module.IsNull()) return 0;
    const int32_t function = module->FindFunction(Mrw::CUnicodeString(u"оценить_подстановку"));
    if (function < 0) return 0;
    // The bases resolve lazily and live on: never on the scratch stack.
    const CRasterPatterns* raster = selection->GetRasterPatterns();
    const COmnifontPatterns* omnifont = selection->GetOmnifontPatterns();
    const CContourPatterns* contour = selection->GetContourPatterns();

    splSelectionStack->FreeAll();
    const Mrw::CMemoryManagerSwitcher scratch(&splSelectionStack.Get());
    Mrw::CPtr<CRecognizerImage> joined(new CRecognizerImage(q.joined, nullptr));
    Mrw::CPtr<CRecognizerImage> left(new CRecognizerImage(q.left.GetWorkingImage(), nullptr));
    Mrw::CPtr<CRecognizerImage> right(new CRecognizerImage(q.right.GetWorkingImage(), nullptr));
    CCalligraphAnalyzerContext context(joined, selection->GetName(), raster, omnifont, contour);
    const CPairCacheUser nesting;
    const CFixedNumber v = Spl::CallFunction<CFixedNumber>(GetInterpretationLog(), &code->GetLibrary(), module.Get(),
                                                           function, left, right, &context);
    // Ten fractional bits, rounded to the nearest integer, halves upwards.
    return int((int64_t(v.value) + 512) >> 10);
}

LUMEN_STARTUP_STEP(kSubstitutionHookStep, EStartupRank::CreatableClasses, 9, "substitution estimates",
                   InstallSubstitutionHook, RemoveSubstitutionHook);
