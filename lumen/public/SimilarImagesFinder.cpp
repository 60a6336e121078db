// The creation hook of similar images finders.
#include "lumen/public/SimilarImagesFinder.h"

#include "platform/Marrow/Exception.h"

namespace {
CreateSimilarImagesFinderFunction g_create = nullptr;
}  // namespace

void SetCreateSimilarImagesFinderFunction(CreateSimilarImagesFinderFunction create) noexcept { g_create = create; }

Mrw::CPtr<ISimilarImagesFinder> CreateSimilarImagesFinder() {
    MRW_ASSERT(g_create != nullptr);
    return g_create();
}
