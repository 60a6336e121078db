// The alternation and character-set machines, alone and chained with compiled expressions, the
// latter against PCRE2.
#include <gtest/gtest.h>

// Must stand before the include: pcre2.h refuses to compile without it, and 16 fits the char16_t
// strings the tests pass.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <random>
#include <string>
#include <vector>

#include "lumen/Context/AlternationMachine.h"
#include "lumen/Context/CharacterSetMachine.h"
#include "lumen/Context/MachineRecorder_test.h"
#include "modules/RegExp/RegExpEngine.h"

namespace {

using namespace Lumen;
using Mrw::CPtr;
using Mrw::CUnicodeSet;
using Mrw::CUnicodeString;

// Puts a start state into the driver of the regular expressions, so that hand-chained machines and
// compiled ones are stepped by the same code.
CPtr<INondeterministicMachineState> Driver(IMachineState* start) {
    CPtr<INondeterministicMachineState> d(new RegExp::CNondeterministicMachineState);
    d->Init(start);
    return d;
}

// The sets go in as normal, subscript, superscript; a set left out is empty, and a loop over an
// empty set takes no character in that script.
CPtr<IMachine> SetMachine(const char16_t* normal, const char16_t* sub = u"", const char16_t* super = u"") {
    const CUnicodeSet sets[3] = {CUnicodeSet(CUnicodeString(normal)), CUnicodeSet(CUnicodeString(sub)),
                                 CUnicodeSet(CUnicodeString(super))};
    return CPtr<IMachine>(new CCharacterSetMachine(sets));
}

using machinetest::CRecorder;

TEST(CharacterSetMachine, StepsItselfAndItsContinuation) {
    CPtr<IMachine> tail = SetMachine(u"c");
    CPtr<IMachine> loop = SetMachine(u"c", u"", u"2");
    CPtr<IMachineState> tailState = tail->CreateState(nullptr);
    CPtr<IMachineState> state = loop->CreateState(tailState.Get());
    struct SCase {
        const char16_t* alternatives;
        int script;
        int added;  // the state itself and the continuation
    } cases[] = {
        {u"Cc", MS_Normal, 2},     // one of several alternatives: itself once, and the continuation
        {u"C", MS_Normal, 0},      {u"", MS_Normal, 0},
        {u"c", MS_Superscript, 0},  // judged by the superscript set only
        {u"2", MS_Superscript, 1}, {u"2", MS_Normal, 0},
    };
    // A step tries the state's own set and, since the loop may end at this point, the continuation
    // as well. "Cc" in normal script keeps the loop through c and also advances the tail, hence 2;
    // a superscript 2 is in the loop's set but not in the tail's, hence 1.
    for (const SCase& c : cases) {
        CRecorder r;
        state->Step(c.alternatives, c.script, r);
        EXPECT_EQ(r.GetStateCount(), c.added) << CUnicodeString(c.alternatives).ToUtf8() << " " << c.script;
        if (c.added == 2) {
            EXPECT_EQ(r.added[0].Get(), state.Get());
        }
    }
    CRecorder r;
    EXPECT_THROW(state->Step(u"c", 3, r), Mrw::CInternalError);
}

TEST(CharacterSetMachine, TheCasesOfItsStates) {
    CPtr<IMachine> empty = SetMachine(u"");
    CPtr<IMachineState> alone = empty->CreateState(nullptr);
    CRecorder r;
    alone->Step(u"a", MS_Normal, r);
    EXPECT_EQ(r.GetStateCount(), 0);
    EXPECT_TRUE(alone->IsFinal());  // the empty loop
    CUnicodeString dump;
    alone->Dump(dump);
    EXPECT_EQ(dump, CUnicodeString(u"\tCCharacterSetMachine\r\n"));
    EXPECT_TRUE(empty->HasCharacterSets());

    CPtr<IMachine> loop = SetMachine(u"ab", u"", u"2");
    // The creation order of n1 and n2 is what Compare sees below: states of one machine are ranked
    // by their continuation, and d, which has none, comes before a.
    CPtr<IMachineState> n1 = empty->CreateState(nullptr), n2 = empty->CreateState(nullptr);
    CPtr<IMachineState> a = loop->CreateState(n1.Get()), b = loop->CreateState(n1.Get());
    CPtr<IMachineState> c = loop->CreateState(n2.Get()), d = loop->CreateState(nullptr);
    EXPECT_TRUE(a->Merge(*b));
    EXPECT_EQ(a->Compare(*b), 0);
    // Merge succeeds above because a and b go on to the same continuation; a and c lead to
    // different ones, so both must stay.
    EXPECT_FALSE(a->Merge(*c));
    EXPECT_EQ(a->Compare(*c), -1);  // by creation: n1 before n2
    EXPECT_EQ(c->Compare(*a), 1);
    EXPECT_EQ(d->Compare(*a), -1);
    EXPECT_EQ(a->GetOwner(), loop.Get());
    CUnicodeSet sets[3];
    loop->GetCharacterSets(sets);
    EXPECT_EQ(sets[0], CUnicodeSet(u"ab"));
    EXPECT_TRUE(sets[1].IsEmpty());
    dump.Empty();
    a->Dump(dump);
    EXPECT_EQ(dump.ToUtf8(), "\tCCharacterSetMachine\r\n\t\tNormal: a b\r\n\t\tSuperscript: 2\r\n");
}

TEST(AlternationMachine, TheCasesOfItsStates) {
    CAlternationMachine none;
    CPtr<IMachineState> s0(none.CreateState(nullptr)), s1(none.CreateState(nullptr));
    CRecorder r;
    s0->Step(u"a", MS_Normal, r);
    EXPECT_EQ(r.GetStateCount(), 0);
    // With no alternative there is nothing to accept, not even the empty input, unlike the loop
    // over an empty set.
    EXPECT_FALSE(s0->IsFinal());
    EXPECT_EQ(s0->Compare(*s1), 0);
    EXPECT_FALSE(s0->Merge(*s1));
    EXPECT_THROW(none.AddMachine(nullptr), Mrw::CInternalError);

    CPtr<CAlternationMachine> alt(new CAlternationMachine);
    CPtr<IMachine> word = CPtr<IMachine>(RegExp::CRegExpCompiler().Compile(u"ab", nullptr, 0));
    alt->AddMachine(word.Get());
    alt->AddMachine(SetMachine(u"x").Get());
    EXPECT_FALSE(alt->HasCharacterSets());
    // Filled beforehand so that the test can tell emptied sets from untouched ones.
    CUnicodeSet sets[3] = {CUnicodeSet(u"q"), CUnicodeSet(u"q"), CUnicodeSet(u"q")};
    alt->GetCharacterSets(sets);
    EXPECT_TRUE(sets[0].IsEmpty() && sets[1].IsEmpty() && sets[2].IsEmpty());
    CPtr<IMachineState> s = alt->CreateState(nullptr);
    EXPECT_TRUE(s->IsFinal());  // the set loop accepts the empty input
    // The union dissolves into the alternatives' states.
    CPtr<INondeterministicMachineState> d = Driver(s.Get())->Step(u"ax", MS_Normal);
    ASSERT_TRUE(d);
    // The text of a step lists alternatives for one character, not a sequence: a advances the
    // expression ab and x keeps the set loop, which makes two states.
    EXPECT_EQ(d->GetStateCount(), 2);
    CUnicodeString dump;
    CPtr<CAlternationMachine> sets2(new CAlternationMachine);
    sets2->AddMachine(SetMachine(u"").Get());
    sets2->CreateState(nullptr)->Dump(dump);
    EXPECT_EQ(dump, CUnicodeString(u"\tCAlternationMachine\r\n\t{\r\n\tCCharacterSetMachine\r\n\t}\r\n"));
    // States of one alternation with different numbers of sub-states cannot be ordered.
    CPtr<IMachineState> before = alt->CreateState(nullptr);
    // before was created with two sub-states; a state created after this line has three.
    alt->AddMachine(word.Get());
    EXPECT_THROW(before->Compare(*alt->CreateState(nullptr)), Mrw::CInternalError);
}

// Tells whether the whole word matches. With PCRE2_ENDANCHORED the matcher backtracks until a
// match ends at the end of the word, so a|ab accepts ab although a is tried first. Errors of the
// match call are negative like a mismatch and also give false.
bool Pcre2Matches(const std::u16string& expression, const std::u16string& word) {
    int error;
    PCRE2_SIZE offset;
    pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(expression.data()), expression.size(),
                                           PCRE2_DOTALL | PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr);
    EXPECT_TRUE(code) << CUnicodeString(expression).ToUtf8();
    if (!code) return false;
    pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(code, nullptr);
    const int rc = pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(word.data()), word.size(), 0, 0, data, nullptr);
    pcre2_match_data_free_16(data);
    pcre2_code_free_16(code);
    return rc >= 0;
}

// Prefix and suffix loops chained around a word machine (an alternation of set machines and
// expressions) accept exactly what PCRE2 matches as [P]*(word)[S]*.
TEST(AlternationMachine, ChainedMachinesAgreeWithPcre2) {
    // The fixed seed repeats the same rounds in each run, so a failure can be reproduced; an added
    // or removed call to rng shifts the cases after it.
    std::mt19937 rng(140);
    const char16_t letters[] = u"abc.-";
    auto subset = [&] {
        std::u16string s;
        for (int i = 0; i < 5; ++i)
            if (rng() % 2) s += letters[i];
        return s;
    };
    // Escapes the hyphen so that it is not read as a range: ab- becomes [ab\-].
    auto klass = [](const std::u16string& s) {
        std::u16string k = u"[";
        for (char16_t c : s) k += c == u'-' ? std::u16string(u"\\-") : std::u16string(1, c);
        return s.empty() ? std::u16string(u"(?!)") : k + u"]";
    };
    static const char16_t* expressions[] = {u"ab*", u"(a|bc)+", u"c?", u"a.b", u"b{2,3}"};
    for (int round = 0; round < 150; ++round) {
        const std::u16string p = subset(), s = subset();
        CPtr<CAlternationMachine> word(new CAlternationMachine);
        std::u16string pattern;
        for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; ++k) {
            std::u16string part;
            if (rng() % 3 == 0) {
                const std::u16string w = subset();
                word->AddMachine(SetMachine(CUnicodeString(w).Ptr()).Get());
                // A loop over an empty set accepts the empty input alone, which in the pattern is
                // an empty alternative, as in (?:|ab*).
                part = w.empty() ? u"" : klass(w) + u"*";
            } else {
                // The 5 is the length of expressions and has to change with it, as the 5 used for
                // drawing letters has to follow the length of letters.
                const char16_t* e = expressions[rng() % 5];
                word->AddMachine(RegExp::CRegExpCompiler().Compile(e, nullptr, 0).Get());
                part = std::u16string(u"(?:") + e + u")";
            }
            pattern += (k ? u"|" : u"") + part;
        }
        const std::u16string expected =
            (p.empty() ? u"" : klass(p) + u"*") + u"(?:" + pattern + u")" + (s.empty() ? u"" : klass(s) + u"*");
        CPtr<IMachine> prefix = SetMachine(CUnicodeString(p).Ptr()), suffix = SetMachine(CUnicodeString(s).Ptr());
        for (int w = 0; w < 30; ++w) {
            std::u16string text;
            for (int i = 0, n = static_cast<int>(rng() % 6); i < n; ++i) text += letters[rng() % 5];
            // Built from the back, because a state gets its continuation when it is created. With
            // prefix set a, word ab* and suffix set ., the text aab. needs its first a in the
            // prefix and its second in the word; the driver keeps both readings of an a alive
            // until later characters decide.
            CPtr<IMachineState> sufState = suffix->CreateState(nullptr);
            CPtr<IMachineState> wordState = word->CreateState(sufState.Get());
            CPtr<INondeterministicMachineState> d = Driver(prefix->CreateState(wordState.Get()).Get());
            for (char16_t c : text) {
                const char16_t one[2] = {c, 0};
                // A null driver means that no state survived; it stays null for the rest of the
                // text and counts as a rejection.
                if (d) d = d->Step(one, MS_Normal);
            }
            EXPECT_EQ(d && d->IsAccepting(), Pcre2Matches(expected, text))
                << CUnicodeString(expected).ToUtf8() << " on " << CUnicodeString(text).ToUtf8();
        }
    }
}

// The order of a word's readings must not depend on where objects happen to lie: the same
// machines built after different allocations give the same order of states.
TEST(CharacterSetMachine, OrderOfStatesIsTheSameWhateverTheAddresses) {
    auto orderOf = [](int padding) {
        // Held until the lambda returns, so that these blocks are not handed out again and a
        // different padding disturbs where the states are placed.
        std::vector<std::unique_ptr<char[]>> pad;
        for (int i = 0; i < padding; ++i) pad.emplace_back(new char[16 + 32 * i]);
        CPtr<IMachine> loop = SetMachine(u"ab");
        std::vector<CPtr<IMachineState>> nexts;
        for (int i = 0; i < 8; ++i) {
            if (i % 3 == padding % 3) pad.emplace_back(new char[64 * (i + 1)]);
            nexts.push_back(SetMachine(u"b")->CreateState(nullptr));
        }
        CPtr<INondeterministicMachineState> d(new RegExp::CNondeterministicMachineState);
        // Added from 7 down to 0: the expected 0 to 7 therefore shows sorting by the creation of
        // the continuations and not the order of adding.
        for (int i = 7; i >= 0; --i) d->AddState(loop->CreateState(nexts[i].Get()).Get());
        std::vector<int> order;
        for (const auto& s : dynamic_cast<RegExp::CNondeterministicMachineState&>(*d).States()) {
            const auto* set = dynamic_cast<const CCharacterSetMachineState*>(s.Get());
            // The continuation pointer is matched back to its index, so that results can be
            // compared between calls whose addresses differ.
            for (int i = 0; i < 8; ++i)
                if (set->GetNext() == nexts[i].Get()) order.push_back(i);
        }
        return order;
    };
    const std::vector<int> first = orderOf(0);
    EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(orderOf(5), first);
}

}  // namespace
