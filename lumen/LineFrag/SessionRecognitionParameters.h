// What the raster image recognizer reads of the recognition under way: the option word of the
// current parameters, the optional classifiers they hold, and the grapheme sets the accent
// recognizer and the base-line test are given. Outside a recognition every field is empty.
#pragma once

#include <cstdint>

#include "lumen/public/RecognizerContext.h"
#include "platform/Marrow/Object.h"

namespace LineFrag {

struct SSessionRecognitionParameters {
    // Bit 6 turns the second optional classifier off, bit 7 the first; bit 8 keeps the raster
    // patterns, the cache shortcut and the structural second pass out and gives the accent
    // recognizer no alphabet.
    static constexpr uint32_t NoSecondClassifier = 1u << 6;
    static constexpr uint32_t NoFirstClassifier = 1u << 7;
    static constexpr uint32_t PlainRecognition = 1u << 8;

    uint32_t options = 0;
    // The two optional classifiers; null when absent.
    const Mrw::IObject* firstClassifier = nullptr;
    const Mrw::IObject* secondClassifier = nullptr;
    // The accent recognizer's four grapheme sets and the recognition alphabet, and the set the
    // base-line test admits. Null: not known (every grapheme passes).
    const CContextGraphemeSet* accentSets[4] = {};
    const CContextGraphemeSet* alphabet = nullptr;
    const CContextGraphemeSet* baseLineSet = nullptr;

    bool IsPlain() const noexcept { return (options & PlainRecognition) != 0; }
};

// The parameters of the current session's current recognition parameters: their flags word
// and their context's grapheme set (an empty set counts as not known, as the lines read it).
// The session keeps no optional classifiers nor separate accent sets: those stay null. Read
// afresh at every call: no copy is kept that a cache query would have to refresh.
SSessionRecognitionParameters CurrentSessionRecognitionParameters();

// Replaces what CurrentSessionRecognitionParameters answers (null: the session again); the
// caller keeps the object alive. One thread; for tests.
void OverrideSessionRecognitionParameters(const SSessionRecognitionParameters* parameters) noexcept;

}  // namespace LineFrag
