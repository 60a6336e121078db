// The key function of the structural program error.
#include "lumen/engine/InterpreterError.h"

CInterpreterError::~CInterpreterError() = default;
