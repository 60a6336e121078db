// What the contour base asks of the omnifont base of its name: the omnifont base's position
// correction of contour distances.
#pragma once

#include <cstdint>

#include "platform/Marrow/Object.h"

struct CPatternMatch;
class CRecognizerImage;

class IOmnifontCompanion : public virtual Mrw::IObject {
public:
    // Adds to the distance of each of count contour results the position correction of its
    // grapheme for image (0 where the omnifont base has no position ranges).
    virtual void ReviseResults(CPatternMatch* results, int count, CRecognizerImage& image) const = 0;
    // The position correction of grapheme for image, to be added to one contour distance.
    virtual int32_t EstimateClass(int32_t grapheme, CRecognizerImage& image) const = 0;
};
