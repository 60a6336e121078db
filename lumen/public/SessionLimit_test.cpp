// One recognition session a process: a second is refused with an error of its own, which a
// caller tells from an internal error of the module by its identifier.
#include "lumen/public/SessionGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/Marrow/MemoryManager.h"
#include "platform/Marrow/ObjectFactory.h"

using Mrw::operator""_us;

namespace {

// What a second creation raised: its identifier and text, or what went wrong instead.
struct SRefusal {
    std::string id, text, other;
};

SRefusal CreateSecond() {
    SRefusal r;
    try {
        Mrw::DoCreateObject(u"TypographicRecognizerSession"_us);
        r.other = "a second session was made";
    } catch (const Mrw::CInternalError& e) {
        r.other = "internal error: " + e.GetMessageText().ToUtf8();
    } catch (const Mrw::CErrorException& e) {
        r.id = e.Id().ToUtf8();
        r.text = e.GetMessageText().ToUtf8();
    }
    return r;
}

TEST(SessionLimit, SecondSessionIsRefusedWithItsOwnError) {
    Mrw::CPtr<IRecognizerSession> first =
        Mrw::DoCreateObject<IRecognizerSession>(u"TypographicRecognizerSession"_us);
    ASSERT_TRUE(first);
    auto* guard = dynamic_cast<CRecognizerSessionGuard*>(first.Get());
    ASSERT_NE(guard, nullptr);
    Mrw::IMemoryManager* const before = Mrw::GetCurrentMemoryManager();

    // Refused every time, from this thread and from another, with the same error.
    const SRefusal here = CreateSecond();
    SRefusal there;
    std::thread([&] { there = CreateSecond(); }).join();
    for (const SRefusal& r : {here, there}) {
        EXPECT_EQ(r.other, "");
        EXPECT_EQ(r.id, "ERR_LU_SESSION_EXISTS");
        EXPECT_NE(r.text.find("only one can exist at a time"), std::string::npos) << r.text;
        EXPECT_EQ(r.text.find("Internal error"), std::string::npos) << r.text;
    }
    // The refused guard was torn down; the first is still the live session and still works.
    EXPECT_EQ(Mrw::GetCurrentMemoryManager(), before);
    EXPECT_EQ(CRecognizerSession::Current(), guard->GetSession());
    EXPECT_NO_THROW(first->ReloadPatterns());

    // Once the first is released a session can be made again.
    first = nullptr;
    EXPECT_EQ(CRecognizerSession::Current(), nullptr);
    Mrw::CPtr<IRecognizerSession> next =
        Mrw::DoCreateObject<IRecognizerSession>(u"TypographicRecognizerSession"_us);
    EXPECT_TRUE(next);
    EXPECT_EQ(CreateSecond().id, "ERR_LU_SESSION_EXISTS");
}

}  // namespace
