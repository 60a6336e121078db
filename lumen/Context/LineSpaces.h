// The space correction of a line's chosen words as the line driver reaches it: the language
// models install it at start-up (nothing is done while none is installed), and the line driver
// offers it the fixed-pitch space check of its context line.
//
// Installed once at start-up and asked on the session's thread; not locked.
#pragma once

#include <cstdint>
#include <vector>

class CContextFragment;

namespace Context {

// One gap between consecutive letters of a line, in line coordinates.
struct SLineGap {
    int32_t left = 0;   // the right edge of the letter before it
    int32_t right = 0;  // the left edge of the letter after it
    bool betweenWords = false;
};

// The fixed-pitch space check over the line's words: true when the line is set in a fixed
// pitch that every gap between two words fits, so that its spaces stay as they are.
class IFixedPitchSpaceCheck {
public:
    virtual ~IFixedPitchSpaceCheck() = default;
    virtual bool KeepsSpaces(const std::vector<SLineGap>& gaps, int32_t referenceSize) = 0;
};

// words: the line's chosen words in reading order; pitch may be null (no check); lineFlags:
// the page line's flags.
using LineSpacesFunction = void (*)(const std::vector<CContextFragment*>& words, IFixedPitchSpaceCheck* pitch,
                                    uint32_t lineFlags);

// Installs function (null removes it); answers the one it replaces.
LineSpacesFunction SetLineSpacesFunction(LineSpacesFunction function) noexcept;
// Runs the installed correction; nothing without one.
void CorrectLineSpaces(const std::vector<CContextFragment*>& words, IFixedPitchSpaceCheck* pitch, uint32_t lineFlags);

}  // namespace Context
