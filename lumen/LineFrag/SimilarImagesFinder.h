// The similar images finder: teaches a sample to a cache of its own, then walks the
// collection from its last image down, accepting each image the cache reads as the sample
// with a weight of 30 or more and teaching it in turn. An image may thus be accepted for its
// likeness to one accepted before it. The session's cache is never touched.
#pragma once

#include "lumen/public/SimilarImagesFinder.h"

class CSimilarImagesFinder : public ISimilarImagesFinder {
public:
    // Images whose match weighs less are refused.
    static constexpr int kAcceptedWeight = 30;

    void FindSimilarImages(ITrainingImage* sample, ITrainingImages* images, Mrw::CArray<int32_t>& result) override;
};
