// The machine over a host dictionary: its steps, merges, order and description, driven by the
// regular-expression companion's driver where a walk is needed.
#include "lumen/Context/ExternalDictionaryMachine.h"

#include <gtest/gtest.h>

#include "lumen/Context/DictionaryFixture_test.h"
#include "lumen/Context/MachineRecorder_test.h"
#include "modules/RegExp/RegExpEngine.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

using dictfixture::CWordListDictionary;
using Mrw::CPtr;

using machinetest::CRecorder;

// A state that only answers whether it is final.
class CEndState final : public IMachineState {
public:
    explicit CEndState(bool final) : m_final(final) {}
    void Step(const char16_t*, int, INondeterministicMachineState&) override {}
    bool IsFinal() const override { return m_final; }
    IMachine* GetOwner() const override { return nullptr; }
    bool Merge(IMachineState&) override { return false; }
    int Compare(const IMachineState&) const override { return 0; }
    void Dump(Mrw::CUnicodeString&) const override {}

private:
    bool m_final;
};

std::vector<std::u16string> Letters(const IFuzzyString& s) {
    std::vector<std::u16string> out;
    for (int i = 0; i < s.GetLength(); ++i) out.emplace_back(s.GetLetter(i));
    return out;
}

struct CWalk {
    CPtr<CWordListDictionary> dictionary{new CWordListDictionary({u"cat", u"cot", u"dog"})};
    CPtr<CExternalDictionaryMachine> machine{new CExternalDictionaryMachine(dictionary)};

    // The state reached from start by one step, null when none is offered.
    static CPtr<CExternalDictionaryMachineState> Step(IMachineState& start, const char16_t* alternatives,
                                                      int script = MS_Normal) {
        CRecorder r;
        start.Step(alternatives, script, r);
        EXPECT_LE(r.added.size(), 1u);
        return r.added.empty() ? nullptr : CPtr<CExternalDictionaryMachineState>(
                                               dynamic_cast<CExternalDictionaryMachineState*>(r.added[0].Get()));
    }
};

TEST(ExternalDictionaryMachine, StepsAskTheDictionaryWithEveryLetterReadSoFar) {
    CWalk w;
    EXPECT_THROW(CExternalDictionaryMachine(nullptr), Mrw::CInternalError);
    EXPECT_TRUE(w.machine->HasCharacterSets());
    Mrw::CUnicodeSet sets[MS_Count];
    sets[MS_Subscript].Add(u'x');
    w.machine->GetCharacterSets(sets);
    EXPECT_TRUE(sets[MS_Normal] == UnicodeLangInfo::AssignedCharacters);
    EXPECT_TRUE(sets[MS_Subscript].IsEmpty());
    EXPECT_TRUE(sets[MS_Superscript].IsEmpty());

    const CPtr<IMachineState> start = w.machine->CreateState(nullptr);
    EXPECT_EQ(start->GetOwner(), w.machine.Get());
    EXPECT_TRUE(start->IsFinal());
    const auto c = CWalk::Step(*start, u"xc");
    ASSERT_TRUE(c);
    const auto ca = CWalk::Step(*c, u"ao");
    ASSERT_TRUE(ca);
    EXPECT_EQ(Letters(*ca), (std::vector<std::u16string>{u"xc", u"ao"}));
    EXPECT_EQ(Letters(*c), (std::vector<std::u16string>{u"xc"}));  // the predecessor is unchanged
    EXPECT_FALSE(CWalk::Step(*ca, u"x"));                         // no word begins "cax" or "cox"
    EXPECT_TRUE(CWalk::Step(*ca, u"t"));
    // Only the normal script position leads anywhere; the dictionary is not even asked.
    const int asked = w.dictionary->continues;
    EXPECT_FALSE(CWalk::Step(*ca, u"t", MS_Subscript));
    EXPECT_FALSE(CWalk::Step(*ca, u"t", MS_Superscript));
    EXPECT_EQ(w.dictionary->continues, asked);
    // The host asking outside the letters reads empty text (no read outside the state).
    EXPECT_EQ(std::u16string(ca->GetLetter(2)), u"");
    EXPECT_EQ(std::u16string(ca->GetLetter(-1)), u"");
    Mrw::CUnicodeString dump;
    ca->Dump(dump);
    EXPECT_EQ(std::u16string(dump.View()), u"\tCExternalDictionaryMachineState\r\n\t\t(12099)(97111)\r\n");
}

TEST(ExternalDictionaryMachine, ADictionaryAcceptingEverythingReachesEveryPrefix) {
    CWalk w;
    w.dictionary->all = true;
    for (bool successorFinal : {true, false}) {
        const CPtr<IMachineState> end(new CEndState(successorFinal));
        CPtr<INondeterministicMachineState> d(new RegExp::CNondeterministicMachineState);
        d->Init(w.machine->CreateState(end.Get()).Get());
        for (const char16_t* letter : {u"q", u"zy", u"\u0416", u"7"}) {
            d = d->Step(letter, MS_Normal);
            ASSERT_TRUE(d);
            ASSERT_EQ(d->GetStateCount(), 1);
            for (const auto& s : dynamic_cast<RegExp::CNondeterministicMachineState&>(*d).States())
                EXPECT_EQ(s->IsFinal(), successorFinal);
        }
    }
}

TEST(ExternalDictionaryMachine, MergesAddTheOtherLastLetterInItsOrder) {
    CWalk w;
    w.dictionary->all = true;
    const CPtr<IMachineState> start = w.machine->CreateState(nullptr);
    const auto c = CWalk::Step(*start, u"c");
    const auto ab = CWalk::Step(*c, u"ab");
    const auto bc = CWalk::Step(*c, u"bc");
    EXPECT_TRUE(ab->Merge(*bc));
    EXPECT_EQ(Letters(*ab), (std::vector<std::u16string>{u"c", u"abc"}));
    EXPECT_EQ(Letters(*bc), (std::vector<std::u16string>{u"c", u"bc"}));
    // Merged, the state steps on with every alternative: the next state holds "abc".
    const auto next = CWalk::Step(*ab, u"d");
    EXPECT_EQ(Letters(*next), (std::vector<std::u16string>{u"c", u"abc", u"d"}));
    // Different earlier letters or lengths do not merge.
    const auto x = CWalk::Step(*start, u"x");
    const auto xb = CWalk::Step(*x, u"b");
    EXPECT_FALSE(ab->Merge(*xb));
    EXPECT_FALSE(ab->Merge(*c));
    // Two states without letters merge when they have the same successor.
    EXPECT_TRUE(start->Merge(*w.machine->CreateState(nullptr)));

    // The driver keeps one state of the two.
    CPtr<INondeterministicMachineState> d(new RegExp::CNondeterministicMachineState);
    d->Init(c.Get());
    d = d->Step(u"ab", MS_Normal);
    CPtr<INondeterministicMachineState> other(new RegExp::CNondeterministicMachineState);
    other->Init(c.Get());
    d->Merge(*other->Step(u"bc", MS_Normal));
    EXPECT_EQ(d->GetStateCount(), 1);
}

TEST(ExternalDictionaryMachine, StatesWithDifferentSuccessorsNeverMergeNorCompareEqual) {
    CWalk w;
    w.dictionary->all = true;
    const CPtr<IMachineState> end1(new CEndState(true)), end2(new CEndState(true));
    const auto a1 = CWalk::Step(*w.machine->CreateState(end1.Get()), u"a");
    const auto a2 = CWalk::Step(*w.machine->CreateState(end2.Get()), u"a");
    EXPECT_FALSE(a1->Merge(*a2));
    EXPECT_NE(a1->Compare(*a2), 0);
    EXPECT_EQ(a1->Compare(*a2), -a2->Compare(*a1));
    EXPECT_NE(w.machine->CreateState(end1.Get())->Compare(*w.machine->CreateState(nullptr)), 0);
}

TEST(ExternalDictionaryMachine, CompareOrdersByCountThenCharacters) {
    CWalk w;
    w.dictionary->all = true;
    const CPtr<IMachineState> start = w.machine->CreateState(nullptr);
    const auto a = CWalk::Step(*start, u"a");
    const auto ab = CWalk::Step(*start, u"ab");
    const auto b = CWalk::Step(*start, u"b");
    const auto high = CWalk::Step(*start, u"\uFFFF");
    const auto aa = CWalk::Step(*a, u"a");
    const auto sameAsA = CWalk::Step(*start, u"a");
    struct Case {
        const IMachineState *x, *y;
        int expected;
    } cases[] = {
        {a.Get(), a.Get(), 0},
        {a.Get(), sameAsA.Get(), 0},
        {a.Get(), aa.Get(), 1},  // the other's count minus this count
        {aa.Get(), a.Get(), -1},
        {a.Get(), ab.Get(), -'b'},  // up to and including the terminating zero
        {b.Get(), a.Get(), 1},
        {high.Get(), a.Get(), 0xFFFF - 'a'},  // unsigned 16-bit characters
    };
    for (const Case& c : cases) EXPECT_EQ(c.x->Compare(*c.y), c.expected);
}

TEST(ExternalDictionaryMachine, LongWordsKeepTheirLetters) {
    CWalk w;
    w.dictionary->all = true;
    // More than 65,535 characters before the last letter.
    const std::u16string wide(70000, u'w');
    const auto first = CWalk::Step(*w.machine->CreateState(nullptr), wide.c_str());
    const auto second = CWalk::Step(*first, u"z");
    ASSERT_EQ(second->GetLength(), 2);
    EXPECT_EQ(std::u16string(second->GetLetter(1)), u"z");
    EXPECT_EQ(std::u16string(second->GetLetter(0)).size(), wide.size());
}

}  // namespace
