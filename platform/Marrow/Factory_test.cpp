// Creating registered classes by name, and the registry's errors.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Module.h"
#include "platform/Marrow/ObjectFactory.h"
#include "platform/Marrow/TestWarnings.h"

using namespace Mrw;

namespace {

class IShape : public virtual IObject {
public:
    virtual int Corners() const = 0;
};
class IColour : public virtual IObject {};

class CSquare : public IShape {
public:
    int Corners() const override { return 4; }
};
class CPlain : public IObject {};
class CNeverRegistered : public IObject {};

CPtr<IObject> CreateSquare() { return new CSquare; }
CPtr<IObject> CreatePlain() { return new CPlain; }
CPtr<IObject> CreateNull() { return nullptr; }

// Registers for the scope of one test.
struct CScopedClass {
    CScopedClass(CreateObjectFunction create, const std::type_info& type, const char16_t* name)
        : m_type(type) {
        RegisterCreateObjectFunction(create, type, name);
    }
    ~CScopedClass() { UnregisterCreateObjectFunction(m_type); }
    const std::type_info& m_type;
};

}  // namespace

TEST(ObjectFactory, CreatesByNameAndByCheckedInterface) {
    CScopedClass square(CreateSquare, typeid(CSquare), u"Square");
    CPtr<IObject> object = DoCreateObject(u"Square");
    ASSERT_TRUE(object);
    EXPECT_NE(dynamic_cast<CSquare*>(object.Get()), nullptr);
    EXPECT_EQ(GetObjectClassName(*object), CUnicodeString(u"Square"));
    EXPECT_NE(DoCreateObject(u"Square").Get(), object.Get());  // a new object each time

    CPtr<IShape> shape = DoCreateObject<IShape>(u"Square");
    EXPECT_EQ(shape->Corners(), 4);
    EXPECT_EQ(shape->RefCount(), 1);
    EXPECT_THROW(DoCreateObject<IColour>(u"Square"), CInternalError);
}

TEST(ObjectFactory, UnknownNameRaisesTheErrorWithTheName) {
    for (const char16_t* name : {u"NoSuchClass", u"square", u""}) {
        try {
            DoCreateObject(name);
            ADD_FAILURE() << "created " << CUnicodeString(name).ToUtf8();
        } catch (const CErrorException& e) {
            EXPECT_EQ(e.Id(), ERR_UNKNOWN_CLASS.Id());
            EXPECT_EQ(e.Param(0), CUnicodeString(name));
            EXPECT_NE(e.GetMessageText().Find(name), -1);
        }
    }
}

TEST(ObjectFactory, UnregisteringWithdrawsTheName) {
    {
        CScopedClass plain(CreatePlain, typeid(CPlain), u"Plain");
        EXPECT_TRUE(DoCreateObject(u"Plain"));
    }
    EXPECT_THROW(DoCreateObject(u"Plain"), CErrorException);
    // The name is free again, now for another class.
    CScopedClass square(CreateSquare, typeid(CSquare), u"Plain");
    EXPECT_TRUE(DoCreateObject<IShape>(u"Plain"));
}

TEST(ObjectFactory, MisuseIsAnInternalError) {
    CScopedClass square(CreateSquare, typeid(CSquare), u"Square");
    EXPECT_THROW(RegisterCreateObjectFunction(CreatePlain, typeid(CPlain), u"Square"), CInternalError);
    EXPECT_THROW(RegisterCreateObjectFunction(CreateSquare, typeid(CSquare), u"Square2"),
                 CInternalError);
    EXPECT_THROW(RegisterCreateObjectFunction(nullptr, typeid(CPlain), u"Plain"), CInternalError);
    EXPECT_THROW(RegisterCreateObjectFunction(CreatePlain, typeid(CPlain), u""), CInternalError);
    EXPECT_THROW(UnregisterCreateObjectFunction(typeid(CNeverRegistered)), CInternalError);
    CNeverRegistered stray;
    EXPECT_THROW(GetObjectClassName(stray), CInternalError);
    // The failed registrations left nothing behind.
    EXPECT_THROW(DoCreateObject(u"Square2"), CErrorException);
    EXPECT_THROW(DoCreateObject(u"Plain"), CErrorException);

    CScopedClass null(CreateNull, typeid(CPlain), u"Null");
    EXPECT_THROW(DoCreateObject(u"Null"), CInternalError);
}

TEST(ObjectFactory, StaticPartFlagsErrorsInsteadOfThrowing) {
    CWarnings warnings;
    CScopedClass square(CreateSquare, typeid(CSquare), u"Square");
    BeginStaticPart();
    EXPECT_FALSE(GetErrorFlag());
    EXPECT_NO_THROW(RegisterCreateObjectFunction(CreatePlain, typeid(CPlain), u"Square"));
    EXPECT_NO_THROW(UnregisterCreateObjectFunction(typeid(CNeverRegistered)));
    EndStaticPart();
    EXPECT_TRUE(GetErrorFlag());
    ASSERT_EQ(warnings.texts.size(), 2u);
    EXPECT_NE(warnings.texts[0].Find(u"Square"), -1);
    // Outside the static part the same misuse throws again; a new static part starts clean.
    EXPECT_THROW(RegisterCreateObjectFunction(CreatePlain, typeid(CPlain), u"Square"), CInternalError);
    BeginStaticPart();
    EXPECT_FALSE(GetErrorFlag());
    EndStaticPart();
}

// Creators on four threads while the main thread registers and withdraws "Plain": every
// creation gives an object of the registered class or the unknown-class error, never another
// failure, and each registration is seen by a creator before it is withdrawn, and each
// withdrawal before the next registration, so both states meet the creators every cycle.
TEST(ObjectFactory, ConcurrentRegistrationAndCreation) {
    CScopedClass square(CreateSquare, typeid(CSquare), u"Square");
    std::atomic<bool> stop{false};
    std::atomic<int> plains{0}, unknown{0}, wrong{0};
    std::vector<std::thread> creators;
    for (int t = 0; t < 4; ++t)
        creators.emplace_back([&] {
            while (!stop.load()) {
                try {
                    if (DoCreateObject<IShape>(u"Square")->Corners() != 4) ++wrong;
                    CPtr<IObject> plain = DoCreateObject(u"Plain");
                    if (dynamic_cast<CPlain*>(plain.Get()) != nullptr)
                        ++plains;
                    else
                        ++wrong;
                } catch (const CErrorException& e) {
                    if (e.Id() == ERR_UNKNOWN_CLASS.Id())
                        ++unknown;
                    else
                        ++wrong;
                } catch (...) {
                    ++wrong;
                }
            }
        });
    const int cycles = 200;
    for (int i = 0; i < cycles; ++i) {
        const int seenPlains = plains.load(), seenUnknown = unknown.load();
        RegisterCreateObjectFunction(CreatePlain, typeid(CPlain), u"Plain");
        while (plains.load() == seenPlains && wrong.load() == 0) std::this_thread::yield();
        UnregisterCreateObjectFunction(typeid(CPlain));
        while (unknown.load() == seenUnknown && wrong.load() == 0) std::this_thread::yield();
    }
    stop = true;
    for (auto& t : creators) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(plains.load(), cycles);
    EXPECT_GE(unknown.load(), cycles);
    // Withdrawn at the end: the name is unknown again, and "Square" still creates.
    EXPECT_THROW(DoCreateObject(u"Plain"), CErrorException);
    EXPECT_EQ(DoCreateObject<IShape>(u"Square")->Corners(), 4);
}
