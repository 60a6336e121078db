// Ordering, failure undo and re-running of initializer lists.
#include "lumen/engine/InitializerList.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace {

std::vector<std::string> g_log;
int g_failAt = 0;  // the step number whose initialisation throws; 0 for none

template <int N>
void Init() {
    if (N == g_failAt) throw Mrw::CInternalError(0, u"step failed", {}, __FILE__, __LINE__, N);
    g_log.push_back("+" + std::to_string(N));
}
template <int N>
void Deinit() {
    g_log.push_back("-" + std::to_string(N));
}

class InitializerListTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_failAt = 0;
    }
    void TearDown() override {
        if (list.FirstDone()) list.DoDeinitialization();
        for (auto* e : m_added) {
            if (e->list && !list.Remove(*e, CInitializerList::Chain::Pending))
                list.Remove(*e, CInitializerList::Chain::Done);
        }
    }
    // Entries live as long as the fixture, so that TearDown can take them out of the list.
    CInitializerListEntry& Entry(int32_t priority, CInitializerListEntry::Function init,
                                 CInitializerListEntry::Function deinit) {
        CInitializerListEntry& e = m_entries.emplace_back();
        e.priority = priority;
        e.initialize = init;
        e.deinitialize = deinit;
        m_added.push_back(&e);
        return e;
    }
    void Add(CInitializerListEntry& e) { list.Add(e); }

    CInitializerList list;
    std::deque<CInitializerListEntry> m_entries;
    std::vector<CInitializerListEntry*> m_added;
};

// Explicit priorities 2, 1, then a counter value, 5, a counter value, 4: the explicit steps
// run in numeric order, then the counter steps, the one numbered last first.
TEST_F(InitializerListTest, ExplicitPrioritiesFirstThenCounterLastRegisteredFirst) {
    int32_t c1 = NextInitializerPriority();
    int32_t c2 = NextInitializerPriority();
    EXPECT_EQ(c1 - 1, c2);
    auto& e2 = Entry(2, Init<2>, Deinit<2>);
    auto& e1 = Entry(1, Init<1>, Deinit<1>);
    auto& eC1 = Entry(c1, Init<11>, Deinit<11>);
    auto& e5 = Entry(5, Init<5>, Deinit<5>);
    auto& eC2 = Entry(c2, Init<12>, Deinit<12>);
    auto& e4 = Entry(4, Init<4>, Deinit<4>);
    for (auto* e : {&e2, &e1, &eC1, &e5, &eC2, &e4}) Add(*e);

    list.DoInitialization();
    list.DoDeinitialization();
    EXPECT_EQ(g_log, (std::vector<std::string>{"+1", "+2", "+4", "+5", "+12", "+11", "-11", "-12",
                                               "-5", "-4", "-2", "-1"}));

    // The list is ready to run again, in the same order.
    g_log.clear();
    list.DoInitialization();
    EXPECT_EQ(g_log, (std::vector<std::string>{"+1", "+2", "+4", "+5", "+12", "+11"}));
    list.DoDeinitialization();
}

TEST(InitializerListCounter, StartsAt1048576AndCountsDown) {
    // The first value handed out in this process; other tests may have taken later ones.
    int32_t v = NextInitializerPriority();
    EXPECT_LE(v, 1048576);
    EXPECT_GT(v, 1048576 - 1000);
    EXPECT_EQ(NextInitializerPriority(), v - 1);
}

TEST_F(InitializerListTest, MisuseIsAnInternalError) {
    auto& a = Entry(3, Init<1>, nullptr);
    auto& b = Entry(3, Init<2>, nullptr);
    Add(a);
    EXPECT_THROW(list.Add(b), Mrw::CInternalError);  // duplicate priority
    EXPECT_EQ(b.list, nullptr);
    EXPECT_THROW(list.Add(a), Mrw::CInternalError);  // added twice

    CInitializerList other;
    EXPECT_THROW(other.Remove(a, CInitializerList::Chain::Pending), Mrw::CInternalError);
    EXPECT_FALSE(list.Remove(a, CInitializerList::Chain::Done));

    list.DoInitialization();
    auto& late = Entry(9, Init<9>, nullptr);
    EXPECT_THROW(list.Add(late), Mrw::CInternalError);  // after initialisation
    list.DoDeinitialization();
    EXPECT_TRUE(list.Remove(a, CInitializerList::Chain::Pending));
    EXPECT_EQ(a.list, nullptr);
    EXPECT_EQ(list.FirstPending(), nullptr);
}

TEST_F(InitializerListTest, FailingStepUndoesEarlierStepsInReverse) {
    auto& e1 = Entry(1, Init<1>, Deinit<1>);
    auto& e2 = Entry(2, Init<2>, Deinit<2>);
    auto& e3 = Entry(3, Init<3>, Deinit<3>);
    auto& e4 = Entry(4, Init<4>, Deinit<4>);
    for (auto* e : {&e1, &e2, &e3, &e4}) Add(*e);
    g_failAt = 3;
    try {
        list.DoInitialization();
        FAIL() << "the failing step did not reach the caller";
    } catch (const Mrw::CInternalError& e) {
        EXPECT_EQ(e.Code(), 3);
    }
    EXPECT_EQ(g_log, (std::vector<std::string>{"+1", "+2", "-2", "-1"}));
    EXPECT_EQ(list.FirstDone(), nullptr);
    ASSERT_EQ(list.FirstPending(), &e1);  // everything pending again, in order
    EXPECT_EQ(e1.next, &e2);
    EXPECT_EQ(e2.next, &e3);

    g_log.clear();
    g_failAt = 0;
    list.DoInitialization();
    EXPECT_EQ(g_log, (std::vector<std::string>{"+1", "+2", "+3", "+4"}));
    list.DoDeinitialization();
}

struct TraceSink : Mrw::IDiagnosticSink {
    std::vector<std::string> traces;
    void OnWarning(const Mrw::CUnicodeString&) override {}
    void OnTrace(const Mrw::CUnicodeString& text) override { traces.push_back(text.ToUtf8()); }
    int OnQuestion(const Mrw::CUnicodeString&, const Mrw::CUnicodeString&, int, int a) override {
        return a;
    }
};

void ThrowingDeinit() { throw Mrw::CInternalError(0, u"undo failed", {}, __FILE__, __LINE__, 77); }

// An undo that fails while a step's failure is being handled is traced; the first failure
// still reaches the caller. A failing undo does not stop the other undos.
TEST_F(InitializerListTest, NestedFailureIsTracedAndFirstExceptionWins) {
    TraceSink sink;
    Mrw::IDiagnosticSink* old = Mrw::SetDiagnosticSink(&sink);
    auto& e1 = Entry(1, Init<1>, Deinit<1>);
    auto& e2 = Entry(2, Init<2>, ThrowingDeinit);
    auto& e3 = Entry(3, Init<3>, Deinit<3>);
    for (auto* e : {&e1, &e2, &e3}) Add(*e);
    g_failAt = 3;
    try {
        list.DoInitialization();
        FAIL();
    } catch (const Mrw::CInternalError& e) {
        EXPECT_EQ(e.Code(), 3);
    }
    Mrw::SetDiagnosticSink(old);
    EXPECT_EQ(g_log, (std::vector<std::string>{"+1", "+2", "-1"}));
    ASSERT_EQ(sink.traces.size(), 1u);
    EXPECT_EQ(sink.traces[0].rfind("CInitializerList::DoInitialization(): Nested exception: ", 0), 0u)
        << sink.traces[0];
    EXPECT_NE(sink.traces[0].find("undo failed"), std::string::npos);
    EXPECT_EQ(list.FirstDone(), nullptr);
}

}  // namespace
