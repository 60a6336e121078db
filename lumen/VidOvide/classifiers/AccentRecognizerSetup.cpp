#include "lumen/VidOvide/classifiers/AccentRecognizerSetup.h"

#include "lumen/VidOvide/classifiers/AccentRecognizerParts.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/engine/StartupTable.h"

namespace {

template <class Base>
const Base* BaseOf(IPatternSet* set) {
    if (!set) return nullptr;
    Mrw::CPtr<Mrw::IObject> body = set->GetBody();
    // The bodies are the sets themselves, which the caller holds for the run.
    return dynamic_cast<const Base*>(body.Get());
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
    }
    return std::make_unique<COmnifontAccentParts>(bases);
}

LUMEN_STARTUP_STEP(kAccentRecognizerStep, EStartupRank::CreatableClasses, 2, "accent recognizer",
                   InstallAccentParts, RemoveAccentParts);
