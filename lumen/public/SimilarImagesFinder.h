// The similar images finder the host creates by the name "SimilarImagesFinder": from a
// collection of training images, those that look like a sample.
#pragma once

#include <cstdint>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/Object.h"

class ITrainingImage;
class ITrainingImages;

class ISimilarImagesFinder : public virtual Mrw::IObject {
public:
    // Appends to result (not cleared) the indices of the images like the sample, highest
    // first. A picture unlike its stated size, a size outside 1 to 32766 or geometry outside
    // the picture is ERR_LU_BAD_RLE_IMAGE. Keeps no pointer to its arguments.
    virtual void FindSimilarImages(ITrainingImage* sample, ITrainingImages* images,
                                   Mrw::CArray<int32_t>& result) = 0;
};

// Makes a finder; null until line fragmentation installs its creator at start-up. Not
// thread-safe: set at start-up.
using CreateSimilarImagesFinderFunction = Mrw::CPtr<ISimilarImagesFinder> (*)();
void SetCreateSimilarImagesFinderFunction(CreateSimilarImagesFinderFunction create) noexcept;
Mrw::CPtr<ISimilarImagesFinder> CreateSimilarImagesFinder();
