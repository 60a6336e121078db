// The context's classifiers: the raster, omnifont and contour pattern bases of the active text
// type asked about the context's query image, the way their own recognizers ask them.
#include "lumen/Spl/CalligraphAnalyzerContext.h"

#include <algorithm>
#include <vector>

#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/classifiers/StickImage.h"
#include "platform/Marrow/Exception.h"

namespace {

int16_t Clamped16(int v) { return int16_t(std::clamp(v, int(INT16_MIN), int(INT16_MAX))); }

// The image's stick image on the raster base's grid, and its compare code, are made once: every
// variant of the image is compared with the same fragment.
class CPatternClassifiers final : public CalligraphQueries::IClassifiers {
public:
    CPatternClassifiers(CCalligraphAnalyzerContext& context) : m_context(context) {}
    ~CPatternClassifiers() override {
        if (m_code.IsPrepared()) CRasterCompareCode::Release(m_code);
    }

    bool HasOmnifont() const override { return m_context.GetOmnifontPatterns() != nullptr; }
    bool HasContour() const override { return m_context.GetContourPatterns() != nullptr; }

    bool FillRaster(CRecVariant& v) override {
        const CRasterPatterns& base = Raster();
        const CRasterPatternArray& patterns = base.Patterns();
        const int g = v.grapheme;
        if (g < 0 || g >= GraphemeIdsCount - 1 || patterns.First(g) >= patterns.End(g)) return false;
        CRecognizerImage& image = Image(266);
        const CRasterCompareCode& code = Code(base, image);
        const auto [number, distance] =
            base.GetGraphemeDistance(image.GetDescription().metric, code, g, v.flags & RVF_Marks);
        const int k = patterns.Find(g, number);
        if (k < 0) Mrw::GenerateInternalError("VidOvide/RasterPattern", 156);
        v.r[1] = Clamped16(distance);
        v.r[2] = int16_t(number);
        v.f = patterns.Record(k)[10];
        v.r[0] = Clamped16(base.WeightOf(distance));
        return true;
    }

    bool FillOmnifont(CRecVariant& v) override {
        CRecognizerImage& image = Image(273);
        m_context.GetOmnifontPatterns()->FillOmnifontData(v, image.GetFeatures().Values, image.GetGraphicImage());
        return (v.flags & RVF_OEstimate) != 0;
    }

    bool FillContour(CRecVariant& v) override {
        CRecognizerImage& image = Image(273);
        const CContourPatterns& base = *m_context.GetContourPatterns();
        base.EstimateVariant(v, image.EnsureContourFeatures(), base.HasOmnifontCompanion(), &image);
        return (v.flags & RVF_BigCEstimate) != 0;
    }

    bool HasRasterDifferences() const override { return !Raster().Pairs().IsEmpty(); }

    // The stick image as cells, -1 for black, row after row.
    int32_t RasterDifference(const CRecVariant& a, const CRecVariant& b) override {
        const CRasterPatterns& base = Raster();
        const CRasterParams& p = base.Params();
        const CRLEImage& stick = Stick(base, Image(266));
        std::vector<int8_t> cells(size_t(p.rows) * size_t(p.columns), 0);
        const uint32_t* words = stick.GetRunData();
        for (int row = 0; row < std::min(p.rows, stick.GetHeight()); ++row) {
            for (;; ++words) {
                const int16_t start = int16_t(*words & 0xFFFF), end = int16_t(*words >> 16);
                if (start == 0x7FFF) break;
                for (int x = std::max<int>(start, 0); x < std::min<int>(end, p.columns); ++x)
                    cells[size_t(row) * size_t(p.columns) + size_t(x)] = -1;
            }
            ++words;
        }
        return base.GetDifference(a, b, cells.data());
    }

    int32_t ScaledEstimate(const CRecVariant& a, const CRecVariant& b) override {
        CRecognizerImage& image = Image(273);
        const CMetricImage& metric = image.GetDescription().metric;
        const CRasterPatterns* raster = m_context.GetRasterPatterns();
        const COmnifontImages images{image.GetGraphicImage(), raster ? &Stick(*raster, image) : nullptr,
                                     raster ? &metric : nullptr, 0};
        return m_context.GetOmnifontPatterns()->GetScaledDistance(a, b, image.GetFeatures().Values, images, 0);
    }

private:
    const CRasterPatterns& Raster() const {
        const CRasterPatterns* base = m_context.GetRasterPatterns();
        if (base == nullptr) Mrw::GenerateInternalError("Object", 273);
        return *base;
    }
    CRecognizerImage& Image(int line) const {
        const Mrw::CPtr<CRecognizerImage>& image = m_context.GetQueryImage();
        if (image.IsNull()) Mrw::GenerateInternalError("Object", line);
        return *image;
    }
    const CRLEImage& Stick(const CRasterPatterns& base, CRecognizerImage& image) {
        if (!m_hasStick) {
            m_stick = BuildStickImage(image.GetDescription().metric, base.Params());
            m_hasStick = true;
        }
        return m_stick;
    }
    const CRasterCompareCode& Code(const CRasterPatterns& base, CRecognizerImage& image) {
        if (!m_code.IsPrepared()) CRasterCompareCode::Prepare(Stick(base, image), base.Params(), false, m_code);
        return m_code;
    }

    CCalligraphAnalyzerContext& m_context;
    CRLEImage m_stick;
    bool m_hasStick = false;
    CRasterCompareCode m_code;
};

}  // namespace

CalligraphQueries::IClassifiers& CCalligraphAnalyzerContext::GetClassifiers() {
    if (m_classifiers) return *m_classifiers;
    if (!m_ownClassifiers) m_ownClassifiers = std::make_unique<CPatternClassifiers>(*this);
    return *m_ownClassifiers;
}
