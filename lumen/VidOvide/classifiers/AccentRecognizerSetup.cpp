#include "lumen/VidOvide/classifiers/AccentRecognizerSetup.h"

#include "lumen/VidOvide/classifiers/AccentRecognizerParts.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/classifiers/StructuralChecks.h"
#include "lumen/engine/StartupTable.h"

namespace {

template <class Base>
const Base* BaseOf(IPatternSet* set) {
    if (!set) return nullptr;
    Mrw::CPtr<Mrw::IObject> body = set->GetBody();
    // The bodies are the sets themselves, which the caller holds for the run.
    return dynamic_cast<const Base*>(body.Get());
}

// The structural checks of the omnifont set's name, held as long as the part recognizer.
struct CChecksHolder {
    std::unique_ptr<IOmnifontStructuralChecks> checks;
};

class COwningAccentParts : private CChecksHolder, public COmnifontAccentParts {
public:
    COwningAccentParts(CAccentPartBases bases, std::unique_ptr<IOmnifontStructuralChecks> owned)
        : CChecksHolder{std::move(owned)}, COmnifontAccentParts(WithChecks(bases, checks.get())) {}

private:
    static CAccentPartBases WithChecks(CAccentPartBases bases, IOmnifontStructuralChecks* checks) {
        bases.structural = checks;
        return bases;
    }
};

// The "Structural" set of the omnifont set's name, as the patterns manager binds sets of one
// text type to each other; null while the kind is not registered or its file is absent.
Mrw::CPtr<IPatternSet> StructuralSetOf(const COmnifontPatterns& omnifont) {
    if (!StructuralProgramsPresent()) return nullptr;
    return CRecognizerPatternsManager::Instance().GetProxy(u"Structural", omnifont.Name())->GetPatterns();
}

void InstallAccentParts() { InstallAccentsRecognizer(&CreateAccentPartsFromSets); }
void RemoveAccentParts() { InstallAccentsRecognizer(nullptr); }

}  // namespace

std::unique_ptr<IAccentPartRecognizer> CreateAccentPartsFromSets(const CSingleCharRequest& request,
                                                                 IPatternSet* raster, IPatternSet* omnifont,
                                                                 IPatternSet* contour, void* recognizerContext) {
    (void)request;
    (void)recognizerContext;
    CAccentPartBases bases;
    bases.omnifont = BaseOf<COmnifontPatterns>(omnifont);
    bases.raster = BaseOf<CRasterPatterns>(raster);
    bases.contour = BaseOf<CContourPatterns>(contour);
    if (!bases.omnifont && !bases.raster && !bases.contour) return nullptr;
    if (bases.omnifont) {
        bases.accents = bases.omnifont->PartBase();
        if (bases.accents) bases.accentRaster = bases.accents->RasterBase();
        if (std::unique_ptr<IOmnifontStructuralChecks> checks = MakeStructuralChecks(StructuralSetOf(*bases.omnifont)))
            return std::make_unique<COwningAccentParts>(bases, std::move(checks));
    }
    return std::make_unique<COmnifontAccentParts>(bases);
}

LUMEN_STARTUP_STEP(kAccentRecognizerStep, EStartupRank::CreatableClasses, 2, "accent recognizer",
                   InstallAccentParts, RemoveAccentParts);
