// What the tests of the structural-program runtime share: the pools built once for the test
// program, and a check that a call raises the internal error of a given source and line.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lumen/Spl/VariablePools.h"
#include "platform/Marrow/Exception.h"

namespace SplTest {

// Builds the variable pools for the whole test program (the module's start-up step does so
// in liblumen.so).
class CPoolsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!Spl::variablePools[0].IsBuilt()) Spl::BuildSplVariablePools();
    }
    void TearDown() override { Spl::DestroySplVariablePools(); }
};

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
