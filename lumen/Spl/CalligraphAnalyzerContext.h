// What a structural program receives to look at the character it judges: the recognizer
// image and the other classifiers' pattern bases of the active text type, which its queries
// (CalligraphQueries.h) ask about recognition variants.
#pragma once

#include <cstdint>
#include <memory>

#include "lumen/Spl/CalligraphQueries.h"

#include "lumen/VidOvide/contours/ImageTypes.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"

class CRasterPatterns;
class COmnifontPatterns;
class CContourPatterns;

// Built on the stack of whoever runs the programs, for their duration; programs hold it by
// plain pointer. Holds two references to the image and shares the name's body. The raster
// base must be present for the raster queries; the other two may be null.
class CCalligraphAnalyzerContext {
public:
    CCalligraphAnalyzerContext(Mrw::CPtr<CRecognizerImage> image, const Mrw::CUnicodeString& textType,
                               const CRasterPatterns* raster, const COmnifontPatterns* omnifont,
                               const CContourPatterns* contour)
        : m_image(image), m_imageForQueries(std::move(image)), m_textType(textType),
          m_raster(raster), m_omnifont(omnifont), m_contour(contour) {}
    virtual ~CCalligraphAnalyzerContext() = default;
    CCalligraphAnalyzerContext(const CCalligraphAnalyzerContext&) = delete;
    CCalligraphAnalyzerContext& operator=(const CCalligraphAnalyzerContext&) = delete;

    const Mrw::CPtr<CRecognizerImage>& GetImage() const noexcept { return m_image; }
    const Mrw::CPtr<CRecognizerImage>& GetQueryImage() const noexcept { return m_imageForQueries; }
    // The name of the active pattern set ("Italic", ...).
    const Mrw::CUnicodeString& GetTextTypeName() const noexcept { return m_textType; }
    const CRasterPatterns* GetRasterPatterns() const noexcept { return m_raster; }
    const COmnifontPatterns* GetOmnifontPatterns() const noexcept { return m_omnifont; }
    const CContourPatterns* GetContourPatterns() const noexcept { return m_contour; }
    // Texts that compiled programs append in pairs.
    Mrw::CArray<Mrw::CUnicodeString>& GetStrings() noexcept { return m_strings; }
    CFixedNumber& Number() noexcept { return m_number; }

    // The classifiers the queries ask: the bases above over the query image, made on first
    // use and kept with the context (CalligraphAnalyzerContext.cpp), unless others were set
    // (not owned; tests count with them).
    CalligraphQueries::IClassifiers& GetClassifiers();
    void SetClassifiers(CalligraphQueries::IClassifiers* classifiers) noexcept { m_classifiers = classifiers; }

private:
    [[maybe_unused]] int32_t m_reserved1 = -1;
    [[maybe_unused]] int32_t m_reserved2 = -1;
    Mrw::CPtr<CRecognizerImage> m_image;
    Mrw::CPtr<CRecognizerImage> m_imageForQueries;
    Mrw::CUnicodeString m_textType;
    const CRasterPatterns* m_raster;
    const COmnifontPatterns* m_omnifont;
    const CContourPatterns* m_contour;
    Mrw::CArray<Mrw::CUnicodeString> m_strings;
    CFixedNumber m_number;
    std::unique_ptr<CalligraphQueries::IClassifiers> m_ownClassifiers;
    CalligraphQueries::IClassifiers* m_classifiers = nullptr;
};
