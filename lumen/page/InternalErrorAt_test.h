// Checks that a call raises the internal error under a given source name and line. Test code
// only.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/Marrow/Exception.h"

template <class F>
void ExpectInternalErrorAt(F f, const std::string& source, int line) {
    try {
        f();
        ADD_FAILURE() << "no internal error, expected " << source << " line " << line;
    } catch (const Mrw::CInternalError& e) {
        EXPECT_EQ(e.File(), source);
        EXPECT_EQ(e.Line(), line) << source;
    }
}
