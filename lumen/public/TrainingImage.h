// The training image the host creates by the name "TrainingImage": one character picture,
// bilevel or gray (or both), that the host fills and hands to the user pattern cache to be
// learned. The cache reads it back through the same interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lumen/VidOvide/images/GrayImage.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/engine/DibBitmap.h"
#include "lumen/public/BinaryAttributes.h"
#include "platform/Marrow/Object.h"

// Not thread-safe. Each image has the width and height that were current when it was set:
// setting either drops both images.
class ITrainingImage : public IBinaryAttributes {
public:
    // Each drops both images.
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    // The bilevel image from the first height lines of the run words at rows (count words in
    // all, none read past them), each line clipped to the columns x0 .. x0 + width - 1 and
    // moved left by x0. The runs of a line must be ascending and apart, their columns within
    // 0 .. 32766, each line closed by its end marker; width and height must lie within
    // 1 .. 32766 and x0 within 0 .. 32766. Anything else is ERR_LU_BAD_RLE_IMAGE and leaves
    // the object as it was. The gray image is not touched.
    virtual void SetRLEImage(const uint32_t* rows, size_t count, int x0) = 0;
    // The gray image (0 paper, 255 ink): row r is the width bytes from bytes + x0 + r * stride.
    // A size outside 1 .. 32766, a null bytes, a negative x0 or a stride below x0 + width is
    // ERR_LU_BAD_GRAY_IMAGE. The bilevel image is not touched.
    virtual void SetGrayImage(const uint8_t* bytes, int stride, int x0) = 0;
    // The size measure and the ascent (the base line's row counted from the top row) of the
    // character, in pixels of the image.
    virtual void SetReferenceSize(int size) = 0;
    virtual void SetReferenceLength(int length) = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetReferenceSize() const = 0;
    virtual int GetReferenceLength() const = 0;
    // The image slots; the empty image when none is set.
    virtual const CRLEImage* GetRLEImage() const = 0;
    virtual const CGrayImage* GetGrayImage() const = 0;
    // A new bitmap: 8-bit gray from the gray image when set, else 1-bit from the bilevel
    // image; without either the internal error.
    virtual Mrw::CPtr<CDibBitmap> CreateBitmap() const = 0;
};

// Makes an empty training image; null until line fragmentation installs its creator at
// start-up. Not thread-safe: set at start-up.
using CreateTrainingImageFunction = Mrw::CPtr<ITrainingImage> (*)();
void SetCreateTrainingImageFunction(CreateTrainingImageFunction create) noexcept;
Mrw::CPtr<ITrainingImage> CreateTrainingImage();
