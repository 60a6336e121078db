// Tests of the program variables, their pools and the variable stack.
#include "lumen/Spl/InterpreterVariable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "lumen/Spl/SplTest_test.h"
#include "lumen/Spl/VariablePools.h"
#include "lumen/engine/StartupTable.h"

namespace {

using namespace Spl;

TEST(SplVariables, AFreedBlockIsTheNextItsClassHandsOut) {
    CInterpreterStack stack;
    stack.PushDefined<int32_t>(1);
    stack.PushDefined<Mrw::CUnicodeString>(Mrw::CUnicodeString(u"a"));
    stack.PushDefined<CImageRect>(CImageRect(0, 0, 1, 1));
    stack.PushUndefined<CImageStick>();
    std::vector<const void*> blocks;
    for (int i = 0; i < stack.GetCount(); ++i) blocks.push_back(&stack[i]);
    stack.Clear();
    // Each class reuses its own last freed block, whatever the order of the requests.
    EXPECT_EQ(&stack.PushUndefined<CImageStick>(), blocks[3]);
    EXPECT_EQ(&stack.PushUndefined<CImageRect>(), blocks[2]);
    EXPECT_EQ(&stack.PushUndefined<int32_t>(), blocks[0]);
    EXPECT_EQ(&stack.PushUndefined<Mrw::CUnicodeString>(), blocks[1]);
    // A clone comes from its class's pool too.
    std::unique_ptr<CInterpreterVariableBase> clone(stack[0].Clone());
    const void* cloneBlock = clone.get();
    clone.reset();
    EXPECT_EQ(&stack.PushUndefined<CImageStick>(), cloneBlock);
}

TEST(SplVariables, TheStackGrowsByHalfItsCapacityAtLeast32) {
    CInterpreterStack stack;
    const std::vector<std::pair<int, int>> kCapacityAfterPush = {
        {1, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 96}, {96, 96}, {97, 144}, {144, 144}, {145, 216}};
    int pushed = 0;
    for (auto [count, capacity] : kCapacityAfterPush) {
        while (pushed < count) {
            stack.PushDefined<int32_t>(pushed);
            ++pushed;
        }
        EXPECT_EQ(stack.GetCapacity(), capacity) << "after push " << count;
    }
    // Index 0 is the first pushed.
    EXPECT_EQ(VariableAs<int32_t>(stack, 0).Get(), 0);
    EXPECT_EQ(VariableAs<int32_t>(stack, 144).Get(), 144);
    EXPECT_THROW(stack[145], Mrw::CInternalError);
    stack.Clear();
    EXPECT_EQ(stack.GetCapacity(), CInterpreterStack::kInlineEntries);
}

TEST(SplVariables, DefinedAndReadOnlyRules) {
    CInterpreterStack stack;
    auto& declared = static_cast<CInterpreterVariable<int32_t>&>(stack.PushUndefined<int32_t>());
    EXPECT_FALSE(declared.IsDefined());
    EXPECT_TRUE(SplTest::RaisesInternalError([&] { declared.GetValue(); }, "SplInterpreterStack", 190));

    // A clone of an undefined variable is undefined and writable.
    std::unique_ptr<CInterpreterVariableBase> blank(declared.Clone());
    EXPECT_FALSE(blank->IsDefined());
    const int32_t seven = 7;
    blank->SetValue(&seven);
    EXPECT_EQ(*static_cast<const int32_t*>(blank->GetValue()), 7);

    // A clone of a defined variable is read-only: it can be read, not assigned.
    declared.Set(5);
    std::unique_ptr<CInterpreterVariableBase> frozen(declared.Clone());
    EXPECT_EQ(*static_cast<const int32_t*>(frozen->GetValue()), 5);
    EXPECT_TRUE(SplTest::RaisesInternalError([&] { frozen->SetValue(&seven); }, "SplInterpreterStack", 199));
    EXPECT_EQ(*static_cast<const int32_t*>(frozen->GetValue()), 5);
    // The original stays writable.
    declared.Set(6);
    EXPECT_EQ(declared.Get(), 6);
    // A variable of another class at an index is refused.
    EXPECT_THROW(VariableAs<bool>(stack, 0), Mrw::CInternalError);
}

TEST(SplVariables, CountedValuesKeepTheirCountsRight) {
    Mrw::CPtr<CStickExtractionParams> params(new CStickExtractionParams);
    Mrw::CUnicodeString text(u"shared");
    {
        CInterpreterStack stack;
        auto& held = static_cast<CInterpreterVariable<Mrw::CPtr<CStickExtractionParams>>&>(
            stack.PushDefined(params));
        EXPECT_EQ(params->RefCount(), 2);
        // Re-assigning the reference already held keeps its count.
        held.Set(held.Get());
        EXPECT_EQ(params->RefCount(), 2);
        held.Set(params);
        EXPECT_EQ(params->RefCount(), 2);
        std::unique_ptr<CInterpreterVariableBase> clone(held.Clone());  // shares
        EXPECT_EQ(params->RefCount(), 3);
        stack.PushDefined(text);
    }
    EXPECT_EQ(params->RefCount(), 1);
}

TEST(SplVariables, ClonesShareOrCopyByClass) {
    CInterpreterStack stack;
    Mrw::CPtr<CImageContourPart> connected(new CConnectedContour);
    Mrw::CPtr<CImageContourPart> single(new CSingleContourPart);
    Mrw::CPtr<CImageContourPart> multiple(new CMultipleContourParts);
    for (auto& [part, shared] : std::vector<std::pair<Mrw::CPtr<CImageContourPart>, bool>>{
             {connected, true}, {single, false}, {multiple, false}}) {
        auto& v = stack.PushDefined(part);
        std::unique_ptr<CInterpreterVariableBase> clone(v.Clone());
        const auto& copy = *static_cast<const Mrw::CPtr<CImageContourPart>*>(clone->GetValue());
        EXPECT_EQ(copy.Get() == part.Get(), shared);
        EXPECT_EQ(typeid(*copy), typeid(*part));
    }

    // A decision is copied deeply and the copy belongs to the clone (the sanitizer build
    // finds a leak or a double delete otherwise).
    CStructFirstLevelDecision decision;
    decision.state = FLD_Approved;
    decision.names.Add(Mrw::CUnicodeString(u"n"));
    auto& d = stack.PushDefined(&decision);
    std::unique_ptr<CInterpreterVariableBase> dc(d.Clone());
    auto* copy = *static_cast<CStructFirstLevelDecision* const*>(dc->GetValue());
    EXPECT_NE(copy, &decision);
    EXPECT_EQ(copy->state, FLD_Approved);
    EXPECT_EQ(copy->names.GetSize(), 1);

    CRecVariant first, second;
    first.grapheme = 3;
    CDiffFeaturesVector features;
    features.firstVariant = &first;
    features.secondVariant = &second;
    features.features.Add(1024);
    std::unique_ptr<CInterpreterVariableBase> fc(stack.PushDefined(&features).Clone());
    auto* fcopy = *static_cast<CDiffFeaturesVector* const*>(fc->GetValue());
    EXPECT_NE(fcopy->firstVariant, &first);
    EXPECT_EQ(fcopy->firstVariant->grapheme, 3);
    EXPECT_EQ(fcopy->features.GetSize(), 1);

    // A plain reference to the caller's object is never deleted by the variable.
    stack.Clear();
    EXPECT_EQ(decision.state, FLD_Approved);
}

TEST(SplVariables, DefaultsOfDeclaredVariables) {
    CInterpreterStack stack;
    stack.PushUndefined<CImageVector>();
    stack.PushUndefined<CImageStick>();
    stack.PushUndefined<Mrw::CPtr<CRecognizerImage>>();
    stack.PushUndefined<CContourPixel>();
    // Undefined values read as "???" whatever they hold.
    for (int i = 0; i < stack.GetCount(); ++i) EXPECT_EQ(stack[i].ToString(), Mrw::CUnicodeString(u"???"));
    // A clone of an undefined variable holds the class's default; assigning it defines it.
    std::unique_ptr<CInterpreterVariableBase> v(stack[0].Clone());
    const CImageVector vector(3, -4);
    v->SetValue(&vector);
    EXPECT_EQ(v->ToString(), Mrw::CUnicodeString(u"(3, -4)"));
}

TEST(SplVariables, ThreadsShareAPoolUnderItsLock) {
    // Two threads take and give back blocks of one class at once; the pool ends as it began,
    // and no block was ever handed out twice.
    const size_t before = variablePools[kVariablePool<int32_t>].GetBlocksInUse();
    std::atomic<bool> twice{false};
    auto work = [&] {
        std::vector<CInterpreterVariable<int32_t>*> mine;
        for (int round = 0; round < 200; ++round) {
            for (int i = 0; i < 50; ++i) mine.push_back(new CInterpreterVariable<int32_t>(round));
            for (auto* v : mine)
                if (v->Get() != round) twice = true;
            for (auto* v : mine) delete v;
            mine.clear();
        }
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_FALSE(twice);
    EXPECT_EQ(variablePools[kVariablePool<int32_t>].GetBlocksInUse(), before);
}

TEST(SplVariables, PoolsAreBuiltByTheLastStartUpStep) {
    const CStartupStep* mine = nullptr;
    for (const CStartupStep* s : CollectStartupSteps())
        if (std::string(s->name) == "structural-language pools") mine = s;
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->rank, EStartupRank::SplVariablePools);
    // A pool built twice is refused.
    EXPECT_THROW(variablePools[0].Build(8), Mrw::CInternalError);
}

}  // namespace
