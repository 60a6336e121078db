// A training image as the user pattern cache learns it: a character picture the training tools
// hand over with its place relative to the base line.
#pragma once

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Object.h"

class ITrainingImage : public virtual Mrw::IObject {
public:
    // The picture scaled by 2^exponent (a negative exponent shrinks it), on the caller's thread.
    virtual CRLEImage Render(int exponent) const = 0;
    // The geometry at scale 1: the picture's left column, width and height, and its ascent,
    // the row of the base line counted from the picture's top row.
    virtual int GetLeft() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetAscent() const = 0;
};
