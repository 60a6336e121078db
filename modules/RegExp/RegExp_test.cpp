// The expression compiler and the driver against PCRE2, which matches the same expressions by
// backtracking.
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <random>
#include <string>
#include <vector>

#include "modules/RegExp/RegExpEngine.h"

namespace {

using RegExp::CNondeterministicMachineState;
using RegExp::CRegExpCompiler;

// Whether PCRE2 matches the whole word; -1 when it does not compile the expression.
int Pcre2Matches(const std::u16string& expression, const std::u16string& word) {
    int error;
    PCRE2_SIZE offset;
    pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(expression.data()),
                                           expression.size(), PCRE2_DOTALL | PCRE2_ANCHORED | PCRE2_ENDANCHORED,
                                           &error, &offset, nullptr);
    if (!code) return -1;
    pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(code, nullptr);
    const int rc = pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(word.data()), word.size(), 0, 0,
                                  data, nullptr);
    pcre2_match_data_free_16(data);
    pcre2_code_free_16(code);
    return rc >= 0 ? 1 : 0;
}

// Steps a fresh driver over positions (each a list of alternatives) at one script position.
bool Accepts(IMachine& machine, const std::vector<std::u16string>& positions, int script = MS_Normal) {
    Mrw::CPtr<INondeterministicMachineState> s(new CNondeterministicMachineState);
    s->Init(machine.CreateState(nullptr).Get());
    for (const auto& p : positions) {
        s = s->Step(p.c_str(), script);
        if (!s) return false;
    }
    return s->IsAccepting();
}

std::vector<std::u16string> Letters(const std::u16string& word) {
    std::vector<std::u16string> out;
    for (char16_t c : word) out.emplace_back(1, c);
    return out;
}

Mrw::CPtr<IMachine> Compile(const std::u16string& expression) {
    return CRegExpCompiler().Compile(Mrw::CUnicodeString(expression), nullptr, 0);
}

std::u16string RandomExpression(std::mt19937& rng, int depth) {
    auto pick = [&](int n) { return static_cast<int>(rng() % n); };
    static const char16_t* atoms[] = {u"a", u"b", u"c", u".", u"[ab]", u"[^a]", u"\\x61", u"[a-c]", u"\\w", u"\\d"};
    std::u16string out;
    const int items = 1 + pick(3);
    for (int i = 0; i < items; ++i) {
        std::u16string atom;
        if (depth > 0 && pick(3) == 0) {
            atom = u"(" + RandomExpression(rng, depth - 1);
            if (pick(2)) atom += u"|" + RandomExpression(rng, depth - 1);
            atom += u")";
        } else {
            atom = atoms[pick(10)];
        }
        static const char16_t* quantifiers[] = {u"", u"", u"?", u"*", u"+", u"{2}", u"{1,3}", u"{0,}", u"*?"};
        out += atom + quantifiers[pick(9)];
    }
    return out;
}

TEST(RegExpCompiler, AgreesWithPcre2OnRandomExpressionsAndWords) {
    std::mt19937 rng(63);
    int compared = 0;
    for (int e = 0; e < 400; ++e) {
        const std::u16string expression = RandomExpression(rng, 2);
        Mrw::CPtr<IMachine> machine = Compile(expression);
        for (int w = 0; w < 40; ++w) {
            std::u16string word;
            const int length = static_cast<int>(rng() % 7);
            for (int i = 0; i < length; ++i) word += u"abc1_"[rng() % 5];
            const int expected = Pcre2Matches(expression, word);
            ASSERT_GE(expected, 0);
            ASSERT_EQ(Accepts(*machine, Letters(word)), expected == 1)
                << Mrw::CUnicodeString(expression).ToUtf8() << " on " << Mrw::CUnicodeString(word).ToUtf8();
            ++compared;
        }
    }
    EXPECT_EQ(compared, 400 * 40);
}

// Several alternatives at a position: the word list is accepted when one of its expansions is.
TEST(RegExpCompiler, AlternativeListsAgreeWithTheirExpansions) {
    std::mt19937 rng(7);
    for (int e = 0; e < 100; ++e) {
        const std::u16string expression = RandomExpression(rng, 2);
        Mrw::CPtr<IMachine> machine = Compile(expression);
        for (int w = 0; w < 20; ++w) {
            std::vector<std::u16string> positions(rng() % 4);
            for (auto& p : positions)
                for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; ++k) p += u"abc1"[rng() % 4];
            bool any = false;
            std::vector<size_t> index(positions.size(), 0);
            for (;;) {
                std::u16string word;
                for (size_t i = 0; i < positions.size(); ++i) word += positions[i][index[i]];
                any = any || Pcre2Matches(expression, word) == 1;
                size_t i = 0;
                while (i < positions.size() && ++index[i] == positions[i].size()) index[i++] = 0;
                if (i == positions.size()) break;
            }
            EXPECT_EQ(Accepts(*machine, positions), any) << Mrw::CUnicodeString(expression).ToUtf8();
        }
    }
}

TEST(RegExpCompiler, RefusesBadAndNonRegularExpressionsWithTheirOffset) {
    struct SCase {
        std::u16string expression;
        int offset;  // -1: any
    } cases[] = {
        {u"a(b", 3},          {u"a)b", 1},        {u"[ab", 3},        {u"a{1000000}", -1},
        {u"a{1001}", 1},      {u"(a)\\1", -1},    {u"(?=a)b", 0},     {u"(?<=a)b", 0},
        {u"(?1)", -1},        {u"(?(1)a|b)", -1}, {u"^a", 0},         {u"a$", 1},
        {u"a++", 2},          {u"(?>a)", 0},      {u"\\p{L}", 0},     {u"[[:alpha:]]", 1},
        {u"*a", 0},           {u"\\bx", 0},       {u"a{2}{3}", -1},    {u"(?i)a", 0},
        {u"((((a{100}){100}){100}){100})", -1},   {std::u16string(1 << 20, u'a'), -1},
    };
    for (const SCase& c : cases) {
        try {
            Compile(c.expression);
            ADD_FAILURE() << Mrw::CUnicodeString(c.expression).Left(40).ToUtf8() << " compiled";
        } catch (const Mrw::CErrorException& e) {
            EXPECT_EQ(e.Id(), Mrw::CUnicodeString(u"ERR_REGEXP_SYNTAX"));
            EXPECT_FALSE(e.Param(0).IsEmpty());
            if (c.offset >= 0) {
                EXPECT_EQ(e.Param(1), Mrw::CUnicodeString::FromUtf8(std::to_string(c.offset)))
                    << Mrw::CUnicodeString(c.expression).ToUtf8() << ": " << e.Param(0).ToUtf8();
            }
        }
    }
}

TEST(RegExpCompiler, ScriptSetsLimitWhatEachPositionReads) {
    Mrw::CUnicodeSet sets[3];
    sets[MS_Normal] = Mrw::CUnicodeSet(u"ab");
    sets[MS_Superscript] = Mrw::CUnicodeSet(u"2");
    Mrw::CPtr<IMachine> machine = CRegExpCompiler().Compile(u"[ab]+2?", sets, 1);
    EXPECT_TRUE(Accepts(*machine, Letters(u"ab")));
    EXPECT_FALSE(Accepts(*machine, Letters(u"ab2")));        // the 2 only raised
    EXPECT_FALSE(Accepts(*machine, Letters(u"a"), MS_Superscript));
    {
        Mrw::CPtr<INondeterministicMachineState> s(new CNondeterministicMachineState);
        s->Init(machine->CreateState(nullptr).Get());
        s = s->Step(u"a", MS_Normal);
        ASSERT_TRUE(s);
        s = s->Step(u"2", MS_Superscript);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->IsAccepting());
    }
    Mrw::CUnicodeSet got[3];
    EXPECT_TRUE(machine->HasCharacterSets());
    machine->GetCharacterSets(got);
    EXPECT_EQ(got[MS_Normal], Mrw::CUnicodeSet(u"ab"));
    EXPECT_TRUE(got[MS_Subscript].IsEmpty());
    EXPECT_EQ(got[MS_Superscript], Mrw::CUnicodeSet(u"2"));
    // A flag that disagrees with the sets is the caller's fault.
    EXPECT_THROW(CRegExpCompiler().Compile(u"a", nullptr, 1), Mrw::CInternalError);
    EXPECT_THROW(CRegExpCompiler().Compile(u"a", sets, 0), Mrw::CInternalError);
}

TEST(RegExpCompiler, ReadsPrivateUseCharactersAndEscapes) {
    EXPECT_TRUE(Accepts(*Compile(u"\\x{E001}+x"), Letters(u"\uE001\uE001x")));
    EXPECT_TRUE(Accepts(*Compile(u"[\\x{E000}-\\x{E0FF}]"), Letters(u"\uE080")));
    EXPECT_TRUE(Accepts(*Compile(u"a\\.b"), Letters(u"a.b")));
    EXPECT_FALSE(Accepts(*Compile(u"a\\.b"), Letters(u"axb")));
    EXPECT_TRUE(Accepts(*Compile(u"a{,2}"), Letters(u"a{,2}")));  // not a quantifier: literal
    EXPECT_TRUE(Accepts(*Compile(u""), {}));
}

// Two alternatives that reach one state of the automaton give one live state.
TEST(NondeterministicState, AlternativesReachingOneStateFormOneGroup) {
    Mrw::CPtr<IMachine> machine = Compile(u"[ab]c");
    Mrw::CPtr<INondeterministicMachineState> s(new CNondeterministicMachineState);
    s->Init(machine->CreateState(nullptr).Get());
    s = s->Step(u"ab", MS_Normal);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetStateCount(), 1);
    // Two drivers stepped apart to equal states compare 0 and merge into one state.
    Mrw::CPtr<INondeterministicMachineState> t(new CNondeterministicMachineState);
    t->Init(machine->CreateState(nullptr).Get());
    t = t->Step(u"b", MS_Normal);
    EXPECT_EQ(s->Compare(*t), 0);
    s->Merge(*t);
    EXPECT_EQ(s->GetStateCount(), 1);
}

TEST(NondeterministicState, MergeIsIdempotentAndCommutativeAndCompareAntisymmetric) {
    Mrw::CPtr<IMachine> m1 = Compile(u"a*b");
    Mrw::CPtr<IMachine> m2 = Compile(u"(ab|b)c");
    auto make = [&](IMachine& m, const char16_t* first) {
        Mrw::CPtr<INondeterministicMachineState> s(new CNondeterministicMachineState);
        s->Init(m.CreateState(nullptr).Get());
        return first ? s->Step(first, MS_Normal) : s;
    };
    std::vector<Mrw::CPtr<INondeterministicMachineState>> sets = {
        make(*m1, nullptr), make(*m1, u"a"), make(*m2, u"a"), make(*m2, nullptr), make(*m1, u"b")};
    for (auto& a : sets)
        for (auto& b : sets) {
            ASSERT_TRUE(a && b);
            EXPECT_EQ(a->Compare(*b), -b->Compare(*a));
            Mrw::CPtr<INondeterministicMachineState> ab(new CNondeterministicMachineState), ba(new CNondeterministicMachineState);
            ab->Merge(*a);
            ab->Merge(*b);
            ba->Merge(*b);
            ba->Merge(*a);
            EXPECT_EQ(ab->Compare(*ba), 0);
            const int count = ab->GetStateCount();
            ab->Merge(*b);
            ab->Merge(*ab);
            EXPECT_EQ(ab->GetStateCount(), count);
            EXPECT_EQ(ab->Compare(*ba), 0);
        }
    EXPECT_EQ(sets[0]->Compare(*sets[1]), 0);  // a* loops back to its start
    EXPECT_NE(sets[0]->Compare(*sets[4]), 0);
}

TEST(NondeterministicState, NoMoveGivesNullAndEmptyInitIsNotAccepting) {
    Mrw::CPtr<INondeterministicMachineState> s(new CNondeterministicMachineState);
    s->Init(nullptr);
    EXPECT_FALSE(s->IsAccepting());
    EXPECT_FALSE(s->Step(u"a", MS_Normal));
    s->Init(Compile(u"a")->CreateState(nullptr).Get());
    EXPECT_FALSE(s->Step(u"", MS_Normal));
    EXPECT_THROW(s->Step(u"a", 3), Mrw::CInternalError);
}

}  // namespace
