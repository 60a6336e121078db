/*
 * Keeps one replaceable function behind a file-wide pointer: CorrectLineSpaces forwards its
 * arguments to it, and SetLineSpacesFunction swaps it and returns the old one for restoring.
 */
#include "lumen/Context/LineSpaces.h"

namespace Context {
namespace {
LineSpacesFunction g_function = nullptr;
}

LineSpacesFunction SetLineSpacesFunction(LineSpacesFunction function) noexcept
{
    const LineSpacesFunction previous = g_function;
    g_function = function;
    return previous;
}

void CorrectLineSpaces(const std::vector<CContextFragment*>& words, IFixedPitchSpaceCheck* pitch, uint32_t lineFlags)
{
    if (g_function != nullptr) g_function(words, pitch, lineFlags);
}

}  // namespace Context
