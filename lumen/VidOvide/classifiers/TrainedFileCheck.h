// The loaders' check of a pattern file's provenance words: a file trained from feature vectors
// of another feature-code version than this library computes still loads, with a warning that
// names the file and the command that rebuilds it.
#pragma once

#include <cstdint>

#include "platform/Marrow/UnicodeString.h"

// The warning's text for a file whose words are (tag, version); empty when the file carries no
// provenance or matches kFeatureCodeVersion.
Mrw::CUnicodeString StaleTrainedFileWarning(const Mrw::CUnicodeString& fileName, uint32_t tag, uint32_t version);
// Emits that warning through Mrw::Warning when there is one.
void WarnIfStaleTrainedFile(const Mrw::CUnicodeString& fileName, uint32_t tag, uint32_t version);
