// Run-length bilevel image: the shared body, the copy-on-write handle, its queries and the
// operations on whole images.
//
// Other names the rest of the module uses for these services: HalfSize (HalveSize),
// CopyWindow, Crop, CropRLEImage (CropToRect), TransposeImage, TransposeRLEImage (Transpose),
// ShearRLEImage (Shear), ScaleRLEImageByPowerOfTwo (ScaleByPowerOfTwo), WidenRuns
// (DilateRight), ThickenOrThinRLEImage (DilateDown, ErodeDown, ErodeRight), DropShortRuns
// (RemoveShortRuns), RunStatistics (CountShortRuns), CountBoundary (GetBoundaryStatistics),
// CountBlackPixels (CountBlackPixelsInRect), GetHash (GetHashCode), EqualRLEImages (IsEqual),
// GetRunCapacity (GetCapacity).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/Rect.h"

// A run image from outside the module broke the format; %1 says how.
extern const Mrw::CError ERR_LU_BAD_RLE_IMAGE;

// The body: one allocation holding the size, a leading terminator, capacity run words and a
// guard word. The count is plain: a body and every handle on it belong to one thread.
class CRLEImageData : public Mrw::CFastObject {
public:
    // Room for capacity run words (0 .. 2^31 - 1); count 0, leading terminator and guard word
    // written, width and height 0 for the caller to set.
    static CRLEImageData* Create(int capacity);
    // Same capacity, size and all capacity words; count 0.
    CRLEImageData* Duplicate() const;

    int Capacity() const { return m_capacity; }
    int Height() const { return m_height; }
    int Width() const { return m_width; }
    void SetSize(int width, int height) {
        m_width = width;
        m_height = height;
    }
    uint32_t* Words() { return Block() + 1; }
    const uint32_t* Words() const { return Block() + 1; }
    uint32_t LeadingWord() const { return Block()[0]; }
    uint32_t GuardWord() const { return Block()[size_t(m_capacity) + 1]; }

    static void* operator new(size_t size, int capacity);
    static void operator delete(void* p);
    static void operator delete(void* p, int capacity);

private:
    CRLEImageData() = default;
    uint32_t* Block() { return reinterpret_cast<uint32_t*>(this + 1); }
    const uint32_t* Block() const { return reinterpret_cast<const uint32_t*>(this + 1); }

    int32_t m_capacity = 0;
    int32_t m_height = 0;
    int32_t m_width = 0;
};

// An in-memory monochrome bitmap: 1 plane, 1 bit a pixel, rows of widthBytes (a multiple of
// 2) most significant bit first, black pixels 0 bits.
struct CMonochromeBitmap {
    int width = 0;
    int height = 0;
    int widthBytes = 0;
    std::vector<uint8_t> bits;
};

// A handle on a body, or the empty image (no body). Copies share the body; writers detach
// first. Every member raises the internal error on the empty image unless it says otherwise.
class CRLEImage {
public:
    CRLEImage() = default;
    explicit CRLEImage(CRLEImageData* data) : m_data(data) {}

    // A body of width x height holding a copy of count run words from outside. The words are
    // checked first (lines strictly increasing inside the width, every line closed, exactly
    // height lines within count); a fault raises ERR_LU_BAD_RLE_IMAGE without reading past
    // count words.
    static CRLEImage FromRunWords(int width, int height, const uint32_t* words, size_t count);

    bool IsEmpty() const { return m_data.IsNull(); }
    CRLEImageData* GetData() const { return m_data.Get(); }
    // Capacity of the body, 0 for the empty image; never raises.
    int GetCapacity() const { return m_data ? m_data->Capacity() : 0; }

    // Makes the body private (a duplicate when it is shared).
    void Detach();
    int GetHeight() const { return m_data->Height(); }
    int GetWidth() const { return m_data->Width(); }
    const uint32_t* GetRunData() const { return m_data->Words(); }
    // Detaches, then hands out the words for writing.
    uint32_t* GetWritableRunData() {
        Detach();
        return m_data->Words();
    }

    // Queries.
    int GetRunDataLength() const;
    int GetBlackPixelCount() const;
    // rect must lie inside the image (internal error otherwise); right and bottom exclusive.
    int CountBlackPixelsInRect(const Mrw::CRect& rect) const;
    void CountShortRuns(int maxLength, int& count, int& pixels, int& usedWords) const;
    void GetBoundaryStatistics(int& convex, int& concave, int& perimeter) const;
    uint32_t GetHashCode() const;
    bool IsEqual(const CRLEImage& other) const;
    // Structural check; the empty image is valid. Reads nothing outside the body.
    bool IsValid() const;
    // Raises ERR_LU_BAD_RLE_IMAGE when IsValid fails.
    void CheckValid() const;
    // The rectangle of all black pixels; empty when there is none [GetBlackBox].
    Mrw::CRect GetBlackBox() const;

    // Producing operations: the image is unchanged.
    CRLEImage CropToRect(const Mrw::CRect& rect) const;
    CRLEImage HalveSize() const;
    CRLEImage DoubleSize() const;
    CRLEImage ScaleByPowerOfTwo(int k) const;
    CRLEImage Transpose() const;
    CRLEImage DilateDown(int k) const;
    CRLEImage ErodeDown(int k, int& dy, int& dx) const;
    CRLEImage Stretch(int newWidth, int newHeight) const;
    // Raises the system error for the last error when the bitmap cannot be had.
    std::unique_ptr<CMonochromeBitmap> CreateMonochromeBitmap() const;

    // In-place operations.
    void MirrorHorizontally();
    // top = empty lines removed above, left = columns removed at the left; an image without
    // black pixels becomes empty (top = height, left = 2147483647).
    void TrimToBlackBounds(int& top, int& left);
    // Moves line y left by the exact rounding (halves towards zero) of
    // (y + firstLine) * numerator / denominator, then trims to the black columns; left is the
    // columns removed, lineShifts (when not null, height entries) each line's shift. A zero
    // denominator is the division-by-zero error; firstLine < 0, a width reaching 32767, or a
    // left or shift outside the int range is an internal error.
    void Shear(int numerator, int denominator, int& left, int* lineShifts, int firstLine);
    void StretchWidthInPlace(int newWidth);
    void StretchHeightInPlace(int newHeight);
    // Returns the new width; the width plus amount must stay at most 32766.
    int DilateRight(int amount);
    void ErodeRight(int amount, int& dy, int& dx);
    void ShortenRuns(int amount);
    void RemoveShortRuns(int minLength);
    void CloseGaps(int maxGap);

private:
    // Trims an eroded image at the left, as ErodeRight and ErodeDown end.
    void TrimEroded(int& dy, int& dx);

    Mrw::CPtr<CRLEImageData> m_data;
};
