/*
 * Narrows a model's character sets to what one compiled expression can read, then filters the
 * found readings through that expression. Prepare must come first: it leaves the machine in
 * m_machine, and FilterFinalVariants raises an internal error without it. The filter hands each
 * reading to the recursive Explore, which narrows letters in place and puts split-off copies into
 * a state shared by the whole list. The survivors replace m_variants before the base filter sees
 * them.
 */
#include "lumen/Context/Models/RegExpModel.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/public/TextLanguage.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/ObjectFactory.h"

namespace Models {

using LineFrag::CContextVariant;

const SModelKindTag CRegExpModel::Tag{&typeid(CRegExpModel)};

const SModelKindTag* RegExpModelTag() noexcept { return &CRegExpModel::Tag; }

namespace {

// Runs in the constructor's initializer list, so a null description raises before m_description is
// set and later code dereferences it without a test.
const IRegExpDictionaryDescription* Checked(const IRegExpDictionaryDescription* description)
{
    if (description == nullptr) MRW_INTERNAL_ERROR();
    return description;
}

}  // namespace

// What one final filtering shares: its counts and the copies made, each in the slot taken when
// it was made (a copy goes before everything made earlier).
struct CRegExpModel::SFilterState {
    int accepted = 0;
    int copies = 0;
    // A copy whose walk fails leaves its slot empty instead of being erased, so the slot indices
    // held by outer calls of Explore stay right.
    std::vector<std::optional<CContextVariant>> made;
};

CRegExpModel::CRegExpModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
                           const IRegExpDictionaryDescription* description)
    : CModel(LineFrag::EModelKind::RegExp, analyzer, language, 2, nullptr), m_description(Checked(description))
{
    AddKindTag(&Tag);
}

CRegExpModel::~CRegExpModel() { m_machine = nullptr; }

bool CRegExpModel::Prepare()
{
    CollectPunctuationSets();
    Mrw::CUnicodeSet& normal = GetSet(PartBody, ScriptNormal);
    normal.Add(UnknownCharacter());
    if (m_language != nullptr) {
        normal |= m_language->GetCharacterSet(0);
        GetSet(PartBody, ScriptSuperscript) |= m_language->GetCharacterSet(5);
        GetSet(PartBody, ScriptSubscript) |= m_language->GetCharacterSet(4);
    }
    const ITextLanguage* text = m_analyzer.HostTextLanguage();
    const Mrw::CUnicodeSet removed = text != nullptr ? text->GetCharacterSet(1) : Mrw::CUnicodeSet();
    Mrw::CUnicodeSet scriptSets[MS_Count];
    for (int s = 0; s < MS_Count; ++s) {
        // The removal comes before the copy into scriptSets, so the compiler never sees a removed
        // character.
        GetSet(PartBody, s) -= removed;
        scriptSets[s] = GetSet(PartBody, s);
    }
    const Mrw::CPtr<IRegExpCompiler> compiler = Mrw::DoCreateObject<IRegExpCompiler>(u"RegExpCompiler");
    if (!compiler) MRW_INTERNAL_ERROR();
    Mrw::CUnicodeString expression;
    m_description->GetExpression(expression);
    m_machine = compiler->Compile(expression, scriptSets, 1);
    if (!m_machine) MRW_INTERNAL_ERROR();
    Mrw::CUnicodeSet readable[MS_Count];
    m_machine->GetCharacterSets(readable);
    bool any = false;
    for (int s = 0; s < MS_Count; ++s) {
        // With the letters ABCD, abcd and the digits, [AB][0-9]+x? leaves A, B and 0 to 9: C is
        // not in the expression and x is not in the language. The unknown character added above
        // goes too unless the expression reads it.
        GetSet(PartBody, s) &= readable[s];
        any = any || !GetSet(PartBody, s).IsEmpty();
    }
    if (!any) return false;
    return CModel::Prepare();
}

void CRegExpModel::FilterFinalVariants()
{
    if (!m_machine) MRW_INTERNAL_ERROR();
    const Mrw::CPtr<INondeterministicMachineState> start =
        Mrw::DoCreateObject<INondeterministicMachineState>(u"NondeterministicMachineState");
    if (!start) MRW_INTERNAL_ERROR();
    // No state is chained behind the expression, because only the core letters are walked and the
    // expression must end with them.
    const Mrw::CPtr<IMachineState> initial = m_machine->CreateState(nullptr);
    start->Init(initial.Get());
    SFilterState state;
    CVariantList kept;
    for (CContextVariant& v : m_variants) {
        // The readings carry no count beside their weight that could exceed one: each is one
        // reading.
        if (Explore(v, v.CoreBegin, *start, state)) kept.push_back(std::move(v));
    }
    // If the first reading made copy a and the second made b and then c, and all stay, the order
    // is c, b, a, first reading, second reading.
    CVariantList list;
    for (auto it = state.made.rbegin(); it != state.made.rend(); ++it)
        if (it->has_value()) list.push_back(std::move(**it));
    for (CContextVariant& v : kept) list.push_back(std::move(v));
    m_variants = std::move(list);
    CModel::FilterFinalVariants();
}

// Walks depth first from this letter to the end of the core. The result speaks for variant alone;
// copies that were accepted wait in state.made. A variant that is refused may already have
// narrowed letters, so the caller must drop it.
bool CRegExpModel::Explore(CContextVariant& variant, int letter, INondeterministicMachineState& at,
                           SFilterState& state)
{
    if (letter >= variant.CoreEnd) {
        if (!at.IsAccepting()) return false;
        ++state.accepted;
        return true;
    }
    // The counts run over the whole list, so once a limit is reached later readings with letters
    // still to walk are dropped, even if they would match.
    if (state.accepted >= MaxAccepted || state.copies >= MaxCopies) return false;
    struct SStep {
        char16_t c;
        Mrw::CPtr<INondeterministicMachineState> next;
    };
    std::vector<SStep> steps;
    const int script = LetterScript(variant.Letters[letter]);
    // Characters are stepped one by one from the same state, which relies on Step leaving that
    // state unchanged. For [AB]1 and the letter ACB, C gives no next state and drops out, leaving
    // AB.
    for (const char16_t* p = variant.Letters[letter].Text; p != nullptr && *p != 0; ++p) {
        const char16_t one[2] = {*p, 0};
        Mrw::CPtr<INondeterministicMachineState> next = at.Step(one, script);
        if (next) steps.push_back({*p, std::move(next)});
    }
    if (steps.empty()) return false;
    // Sorting brings equal states together, as the grouping below compares neighbours only.
    // Stability keeps the characters of a group in the reading's order.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const SStep& a, const SStep& b) { return a.next->Compare(*b.next) < 0; });
    // The groups of equal states, each [begin, end) of steps.
    std::vector<std::pair<size_t, size_t>> groups;
    for (size_t i = 0; i < steps.size();) {
        size_t end = i + 1;
        while (end < steps.size() && steps[end].next->Compare(*steps[i].next) == 0) ++end;
        groups.emplace_back(i, end);
        i = end;
    }
    if (groups.empty()) MRW_INTERNAL_ERROR();
    auto textOf = [&steps](const std::pair<size_t, size_t>& g) {
        std::u16string text;
        for (size_t k = g.first; k < g.second; ++k) text.push_back(steps[k].c);
        return text;
    };
    // Every group but the last gets a copy, so a letter with one group costs none. For A0|B1 and
    // the letters AB, 01, the states after A and B differ: one copy takes one of them and the
    // reading itself keeps the other.
    for (size_t g = 0; g + 1 < groups.size(); ++g) {
        ++state.copies;
        const size_t slot = state.made.size();
        state.made.emplace_back(CContextVariant(variant));
        CContextVariant& copy = *state.made[slot];
        copy.SetLetterText(letter, textOf(groups[g]).c_str());
        // The copy may be moved when later copies are made; explore a local one.
        CContextVariant local = std::move(copy);
        const bool keep = Explore(local, letter + 1, *steps[groups[g].first].next, state);
        if (keep) state.made[slot] = std::move(local);
        else state.made[slot].reset();
    }
    // This must follow the loop, since the copies are taken from the reading while its letter
    // still has all its characters.
    variant.SetLetterText(letter, textOf(groups.back()).c_str());
    return Explore(variant, letter + 1, *steps[groups.back().first].next, state);
}

}  // namespace Models
