// Companion module Splrt, loaded when Spl is missing: the same program assembly.
#include "modules/Spl.cpp"
