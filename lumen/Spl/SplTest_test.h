// What the tests of the structural-program runtime share. The variable pools are built by the
// start-up table, which a test program runs at its start.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/Marrow/Exception.h"

namespace SplTest {

// Runs f; passes when it raises the internal error of source file and line.
template <class F>
::testing::AssertionResult RaisesInternalError(F f, const std::string& file, int line) {
    try {
        f();
    } catch (const Mrw::CInternalError& e) {
        if (e.File() == file && e.Line() == line) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "internal error at " << e.File() << ":" << e.Line();
    }
    return ::testing::AssertionFailure() << "no internal error";
}

}  // namespace SplTest
