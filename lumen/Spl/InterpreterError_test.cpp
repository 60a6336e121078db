// Tests of the interpreter error: what it wraps and keeps, how the interpretation log makes
// it, and a catch by type of one raised in another shared library.
#include "lumen/engine/InterpreterError.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "lumen/VidOvide/results/RelationsLog.h"
#include "platform/Spl/TestModule_test.h"

namespace {

// An error that counts its living instances.
class CCountedError : public Mrw::CException {
public:
    static inline int alive = 0;
    CCountedError() { ++alive; }
    CCountedError(const CCountedError&) : Mrw::CException() { ++alive; }
    ~CCountedError() override { --alive; }
    Mrw::CUnicodeString GetMessageText() const override { return u"Point is undefined."; }
};

class CObject : public Mrw::IObject {};

class CLocatingModule : public SplTest::CModuleBase {
public:
    int32_t GetSourcePosition(int32_t function, int32_t pc) override { return function * 100 + pc; }
    Mrw::CUnicodeString GetLocationText(const Spl::CProgramState& s) override {
        return Mrw::CUnicodeString(u"f") + Mrw::CUnicodeString::FromUtf8(std::to_string(s.GetFunction()));
    }
};

const CInterpreterError::SPatternId kEmpty{0, -1};

TEST(InterpreterError, WrapsTheErrorAndReleasesWhatItHoldsOnce) {
    Mrw::CPtr<CObject> module(new CObject);
    {
        CInterpreterError error(std::make_exception_ptr(CCountedError()), module);
        EXPECT_EQ(CCountedError::alive, 1);
        EXPECT_EQ(module->RefCount(), 2);
        EXPECT_EQ(error.GetMessageText(), Mrw::CUnicodeString(u"Point is undefined."));
        EXPECT_NE(dynamic_cast<const CCountedError*>(error.GetReportedError()), nullptr);
        EXPECT_EQ(error.GetSourcePosition(), 0);
        EXPECT_TRUE(error.GetLocationText().IsEmpty());
        EXPECT_EQ(error.GetFirstPatternId(), kEmpty);
        EXPECT_EQ(error.GetSecondPatternId(), kEmpty);
        EXPECT_EQ(error.GetPatternId(), kEmpty);
        EXPECT_EQ(error.GetTag(), 0);
        error.SetPatternKey(12, -1, 40, 3);
        EXPECT_EQ(error.GetFirstPatternId(), (CInterpreterError::SPatternId{12, -1}));
        EXPECT_EQ(error.GetSecondPatternId(), (CInterpreterError::SPatternId{40, 3}));
        // A copy (as a throw may make) shares the wrapped error.
        CInterpreterError copy(error);
        EXPECT_EQ(CCountedError::alive, 1);
    }
    EXPECT_EQ(CCountedError::alive, 0);
    EXPECT_EQ(module->RefCount(), 1);
    // Re-wrapping an interpreter error keeps the innermost text.
    CInterpreterError inner(u"Division by zero.");
    CInterpreterError outer(std::make_exception_ptr(inner), nullptr);
    EXPECT_EQ(outer.GetMessageText(), Mrw::CUnicodeString(u"Division by zero."));
    // Only errors of the object library are wrapped.
    EXPECT_THROW(CInterpreterError(std::make_exception_ptr(42), nullptr), Mrw::CInternalError);
    EXPECT_THROW(CInterpreterError(std::exception_ptr(), nullptr), Mrw::CInternalError);
}

TEST(InterpreterError, TheLogRaisesItFromTheStatesModule) {
    Mrw::CPtr<CInterpretationLog> log(new CInterpretationLog);
    Mrw::CPtr<CLocatingModule> module(new CLocatingModule);
    Spl::CProgramState state(nullptr, Mrw::CPtr<Spl::IModule>(module.Get()), 2, nullptr);
    state.SetProgramCounter(17);
    // Reported from a handler of the error: the error itself travels, with its type.
    try {
        try {
            throw CCountedError();
        } catch (const Mrw::CException& e) {
            log->OnError(state, e);
        }
        ADD_FAILURE() << "OnError returned";
    } catch (const CInterpreterError& e) {
        EXPECT_NE(dynamic_cast<const CCountedError*>(e.GetReportedError()), nullptr);
        EXPECT_EQ(e.GetMessageText(), Mrw::CUnicodeString(u"Point is undefined."));
        EXPECT_EQ(e.GetModule().Get(), static_cast<Mrw::IObject*>(module.Get()));
        EXPECT_EQ(e.GetSourcePosition(), 217);
        EXPECT_EQ(e.GetLocationText(), Mrw::CUnicodeString(u"f2"));
        EXPECT_EQ(e.GetFirstPatternId(), kEmpty);
        EXPECT_EQ(e.GetSecondPatternId(), kEmpty);
    }
    EXPECT_EQ(CCountedError::alive, 0);
    // Reported from anywhere else: its text travels.
    const CCountedError local;
    try {
        log->OnError(state, local);
    } catch (const CInterpreterError& e) {
        EXPECT_EQ(dynamic_cast<const CCountedError*>(e.GetReportedError()), nullptr);
        EXPECT_EQ(e.GetMessageText(), Mrw::CUnicodeString(u"Point is undefined."));
    }
}

TEST(InterpreterError, RaisedInALoadedLibraryIsCaughtByType) {
    void* library = dlopen(LUMEN_SPL_ERROR_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto raise = reinterpret_cast<void (*)(Mrw::IObject*)>(dlsym(library, "LumenRaiseInterpreterError"));
    ASSERT_NE(raise, nullptr);
    Mrw::CPtr<CObject> module(new CObject);
    bool caught = false;
    try {
        raise(module.Get());
    } catch (const CInterpreterError& e) {
        caught = true;
        EXPECT_NE(dynamic_cast<const Mrw::CErrorException*>(e.GetReportedError()), nullptr);
        EXPECT_EQ(e.GetMessageText(), e.GetReportedError()->GetMessageText());
        EXPECT_EQ(e.GetModule().Get(), static_cast<Mrw::IObject*>(module.Get()));
        EXPECT_EQ(e.GetFirstPatternId(), (CInterpreterError::SPatternId{65, -1}));
        EXPECT_EQ(e.GetSecondPatternId(), (CInterpreterError::SPatternId{66, 2}));
    } catch (...) {
        ADD_FAILURE() << "caught, but not by type";
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(module->RefCount(), 1);
    dlclose(library);
}

}  // namespace
