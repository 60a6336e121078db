#include "lumen/VidOvide/classifiers/TrainedFileCheck.h"

#include <string>

#include "lumen/VidOvide/features/FeatureCodeVersion.h"
#include "platform/Marrow/Diagnostics.h"

Mrw::CUnicodeString StaleTrainedFileWarning(const Mrw::CUnicodeString& fileName, uint32_t tag, uint32_t version) {
    if (tag != kTrainedFileTag || version == kFeatureCodeVersion) return {};
    // Like every message about a pattern file, it starts with the file.
    return Mrw::CUnicodeString::FromUtf8(fileName.ToUtf8() +
                                         ": the pattern file was trained on feature vectors of feature code version " +
                                         std::to_string(version) + ", this library computes version " +
                                         std::to_string(kFeatureCodeVersion) +
                                         ": its answers may be wrong. Rebuild it with data/train/build-patterns.sh.");
}

void WarnIfStaleTrainedFile(const Mrw::CUnicodeString& fileName, uint32_t tag, uint32_t version) {
    const Mrw::CUnicodeString text = StaleTrainedFileWarning(fileName, tag, version);
    if (!text.IsEmpty()) Mrw::Warning(text);
}
