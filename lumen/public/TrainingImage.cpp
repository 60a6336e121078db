// The creation hook of training images.
#include "lumen/public/TrainingImage.h"

#include "platform/Marrow/Exception.h"

namespace {
CreateTrainingImageFunction g_create = nullptr;
}  // namespace

void SetCreateTrainingImageFunction(CreateTrainingImageFunction create) noexcept { g_create = create; }

Mrw::CPtr<ITrainingImage> CreateTrainingImage() {
    MRW_ASSERT(g_create != nullptr);
    return g_create();
}
