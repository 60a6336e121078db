// Exact fractions: the error reports kept out of line.
#include "platform/Marrow/Rational.h"

#include "platform/Marrow/Exception.h"

namespace Mrw {

void rational::DivideZero() { GenerateCheck(ERR_DIVIDE_ZERO); }

void rational::Overflow() { GenerateCheck(ERR_RATIONAL_OVERFLOW); }

}  // namespace Mrw
