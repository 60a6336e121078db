#include "lumen/VidOvide/classifiers/ClassifierInterfaces.h"

namespace {

CreateAccentsRecognizerFunction g_create = nullptr;

// Answers nothing until the accents recognizer is built.
class CAccentsRecognizerStandIn : public IAccentsRecognizer {
public:
    void Run(IPatternSet*, IPatternSet*) override {}
    const std::vector<CClassifierVariant>& GetVariants() const override { return m_variants; }
    bool GetResultFlag() const override { return false; }

private:
    std::vector<CClassifierVariant> m_variants;
};

}  // namespace

void SetAccentsRecognizerFactory(CreateAccentsRecognizerFunction create) noexcept { g_create = create; }

std::unique_ptr<IAccentsRecognizer> CreateAccentsRecognizer(const CSingleCharRequest& request, IPatternSet* raster,
                                                            void* recognizerContext) {
    if (g_create) return g_create(request, raster, recognizerContext);
    return std::make_unique<CAccentsRecognizerStandIn>();
}
