// The contour classifier's pattern base: fragment images are compared by the feature vector of
// their contour image with stored pattern records, and distances become weighted variants.
//
// Contour patterns file (little-endian, read through an archive with a 4096-byte buffer):
//   0   4   magic 'SVCP' (bytes 50 43 56 53); else ERR_BAD_ARCHIVE
//   4   4   2                                       .
//   8   4   version, 2 or 3                          | else ERR_BAD_ARCHIVE_VERSION
//   12  4   19                                       |
//   16  4   74, the feature vector length in bytes  /
//   20  4   flags: bit 1 (2) the normalized-weights table follows the pattern body
//   24  24  six words the reader skips; our writer stores zeros
//   48  .   the common pattern body (CommonPatternSet.h)
//   .   .   with flag bit 1, the normalized-weights table (NormalizedWeights.h)
// Errors name the file.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/classifiers/CommonPatternSet.h"
#include "lumen/VidOvide/classifiers/NormalizedWeights.h"
#include "lumen/VidOvide/classifiers/OmnifontCompanion.h"
#include "lumen/VidOvide/contours/ContourFeatures.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/UnicodeString.h"

namespace Mrw {
class CArchive;
}

// Base of all pattern bases: load from a file restricted to a grid set, a restricted copy, and
// the grid set covered.
class CPatterns {
public:
    virtual ~CPatterns() = default;
    virtual void Load(const Mrw::CUnicodeString& fileName, const CGridSet* grid) = 0;
    virtual CPatterns* CloneForGridSet(const CGridSet& grid) const = 0;
    virtual CGridSet GetGridSet() const = 0;
};

class CContourPatterns : public CPatterns, public IPatternSet {
public:
    static constexpr uint32_t kMagic = 0x53564350;  // 'SVCP'
    static constexpr uint32_t kWeightsFlag = 2;
    static constexpr int kMaxVariants = 16;

    // Empty, with the default curve, for a load from an archive.
    explicit CContourPatterns(const Mrw::CUnicodeString& name) : m_set(DefaultCurve()), m_name(name) {}
    // The default curve, then Load. Errors of loading pass on.
    CContourPatterns(const Mrw::CUnicodeString& name, const Mrw::CUnicodeString& fileName,
                     const CGridSet* grid);

    // Reads header, body (restricted to grid) and the weights table when flagged; on an error
    // the base keeps what it held. Then binds the omnifont companion: the patterns manager's
    // "Omnifont" base of this base's name (restricted to grid), looked up when first needed.
    void Load(const Mrw::CUnicodeString& fileName, const CGridSet* grid) override;
    // Load from an open archive (errors name the archive's file); binds no companion.
    void LoadFrom(Mrw::CArchive& archive, const CGridSet* grid);
    CContourPatterns* CloneForGridSet(const CGridSet& grid) const override;
    // The covered graphemes (internal error before a load).
    CGridSet GetGridSet() const override { return m_set.GetGridSet(); }

    // Writes a file that Load reads: the records and curve of set, and weights when given.
    static void Write(const Mrw::CUnicodeString& fileName, const CCommonPatternSet& set,
                      const CNormalizedWeightsTable* weights, int version = 3);

    // The normalized weight of a raw weight by the grapheme's entry or the default; false when
    // that entry has no weights (out is untouched then).
    bool GetNormalizedWeight(int grapheme, int rawWeight, int& out) const;
    // Builds the fragment's contour features (the contour image is released afterwards).
    static void CalcFeatures(const SContourFeatureSource& fragment, SContourFeatures& features);
    // Appends up to 16 variants (flag RVF_BigCEstimate, C = distance capped at 500 and its
    // curve weight, weight = that weight), dropping a result of the same grapheme as the one
    // before it. With omnifont set, the companion corrects the distances by the position of
    // image, the fragment's recognizer image; a missing companion or image is an internal
    // error.
    void Recognize(const SContourFeatures& features, std::vector<CRecVariant>& variants,
                   bool omnifont, CRecognizerImage* image) const;
    // Gives a variant without a contour estimate (RVF_BigCEstimate clear) of a valid grapheme
    // its distance and weight and sets the flag; others are left as they are. omnifont and
    // image as for Recognize.
    void EstimateVariant(CRecVariant& variant, const SContourFeatures& features, bool omnifont,
                         CRecognizerImage* image) const;
    // True for no variants, a best weight below 50 (54 for the doubtful contour graphemes), or
    // an image three times as high as wide or as wide as high.
    bool IsDoubtful(const std::vector<CRecVariant>& variants, int width, int height) const;

    const CCommonPatternSet& Set() const noexcept { return m_set; }
    const CNormalizedWeightsTable& Weights() const noexcept { return m_weights; }
    const Mrw::CUnicodeString& Name() const noexcept { return m_name; }
    // The omnifont companion: the manager's "Omnifont" base of this name while its file is
    // there, else null (a base read from an archive alone has none).
    const IOmnifontCompanion* OmnifontCompanion() const;
    bool HasOmnifontCompanion() const { return OmnifontCompanion() != nullptr; }

    // IPatternSet: the body is the base itself; the set does not follow the contexts'
    // graphemes; Reload reads the file again under the grid set it was loaded with.
    Mrw::CPtr<Mrw::IObject> GetBody() override { return Mrw::CPtr<Mrw::IObject>(this); }
    void Update(const CContextGraphemeSet& graphemes) override { (void)graphemes; }
    void Reload() override;

    static std::vector<CApproximationPoint> DefaultCurve();

private:
    CContourPatterns(const CContourPatterns& source, const CGridSet& grid);
    void BindOmnifontCompanion();

    CCommonPatternSet m_set;
    // Held as the omnifont base holds its companions: a proxy of the patterns manager, so that
    // a base loaded outside a session loads no other file until it is asked to correct.
    Mrw::CPtr<CRecognizerPatternsProxy> m_omnifont;
    Mrw::CUnicodeString m_name;
    Mrw::CUnicodeString m_fileName;
    CNormalizedWeightsTable m_weights;
    bool m_restricted = false;
    CGridSet m_loadGrid;
};
