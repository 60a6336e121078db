// The driver of machine states, the compiled expression machine and the compiler.
#include "modules/RegExp/RegExpEngine.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <string>

namespace RegExp {

const Mrw::CError ERR_REGEXP_SYNTAX(u"ERR_REGEXP_SYNTAX", 2);
const Mrw::CError ERR_REGEXP_TOO_MANY_STATES(u"ERR_REGEXP_TOO_MANY_STATES", 1);

namespace {

struct SMessages {
    SMessages() {
        Mrw::RegisterMessageText(u"ERR_REGEXP_SYNTAX", u"Regular expression error: %1 (at offset %2).");
        Mrw::RegisterMessageText(u"ERR_REGEXP_TOO_MANY_STATES",
                                 u"A regular expression machine reached more than %1 live states.");
    }
};
const SMessages g_messages;

Mrw::CUnicodeString Number(long value) {
    return Mrw::CUnicodeString::FromUtf8(std::to_string(value));
}

int Sign(uint64_t a, uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

uint64_t NumberOf(const IMachineState* s) { return s ? s->CreationNumber() : 0; }

bool Before(const Mrw::CPtr<IMachineState>& a, const Mrw::CPtr<IMachineState>& b) {
    const uint64_t oa = a->GetOwner()->CreationNumber(), ob = b->GetOwner()->CreationNumber();
    if (oa != ob) return oa < ob;
    return a->Compare(*b) < 0;
}

}  // namespace

// ---- driver

void CNondeterministicMachineState::Init(IMachineState* start) {
    m_states.clear();
    m_sorted = true;
    if (start) AddState(start);
}

void CNondeterministicMachineState::AddState(IMachineState* state) {
    MRW_ASSERT(state != nullptr);
    if (static_cast<int>(m_states.size()) >= kMachineMaxLiveStates) {
        Normalize();
        if (static_cast<int>(m_states.size()) >= kMachineMaxLiveStates)
            Mrw::GenerateCheck(ERR_REGEXP_TOO_MANY_STATES, Number(kMachineMaxLiveStates));
    }
    m_states.emplace_back(state);
    m_sorted = false;
}

void CNondeterministicMachineState::Normalize() const {
    if (m_sorted) return;
    m_sorted = true;
    if (m_states.size() <= 1) return;
    for (const auto& s : m_states) MRW_ASSERT(s->GetOwner() != nullptr);
    if (m_states.size() <= 16) {
        // Insertion sort: stable, and without the buffer of the general sort.
        for (size_t i = 1; i < m_states.size(); ++i)
            for (size_t k = i; k > 0 && Before(m_states[k], m_states[k - 1]); --k) std::swap(m_states[k], m_states[k - 1]);
    } else {
        std::stable_sort(m_states.begin(), m_states.end(), Before);
    }
    size_t kept = 1;
    for (size_t i = 1; i < m_states.size(); ++i) {
        IMachineState& last = *m_states[kept - 1];
        IMachineState& s = *m_states[i];
        if (last.GetOwner() == s.GetOwner() && (&last == &s || last.Compare(s) == 0 || last.Merge(s))) continue;
        if (kept != i) m_states[kept] = std::move(m_states[i]);
        ++kept;
    }
    m_states.resize(kept);
}

const std::vector<Mrw::CPtr<IMachineState>>& CNondeterministicMachineState::States() const {
    Normalize();
    return m_states;
}

Mrw::CPtr<INondeterministicMachineState> CNondeterministicMachineState::Step(
    const char16_t* alternatives, int script) {
    MRW_ASSERT(alternatives != nullptr);
    MRW_ASSERT(script >= 0 && script < MS_Count);
    Normalize();
    Mrw::CPtr<CNondeterministicMachineState> next(new CNondeterministicMachineState);
    for (const auto& s : m_states) s->Step(alternatives, script, *next);
    if (next->m_states.empty()) return nullptr;
    next->Normalize();
    return next;
}

bool CNondeterministicMachineState::IsAccepting() const {
    for (const auto& s : m_states)
        if (s->IsFinal()) return true;
    return false;
}

void CNondeterministicMachineState::Merge(const INondeterministicMachineState& other) {
    const auto* o = dynamic_cast<const CNondeterministicMachineState*>(&other);
    MRW_ASSERT(o != nullptr);
    if (o == this) return;
    for (const auto& s : o->States()) AddState(s.Get());
    Normalize();
}

int CNondeterministicMachineState::Compare(const INondeterministicMachineState& other) const {
    const auto* o = dynamic_cast<const CNondeterministicMachineState*>(&other);
    MRW_ASSERT(o != nullptr);
    const auto& a = States();
    const auto& b = o->States();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (int c = Sign(a[i]->GetOwner()->CreationNumber(), b[i]->GetOwner()->CreationNumber())) return c;
        if (a[i].Get() == b[i].Get()) continue;
        if (int c = a[i]->Compare(*b[i])) return c < 0 ? -1 : 1;
    }
    return Sign(a.size(), b.size());
}

int CNondeterministicMachineState::GetStateCount() const { return static_cast<int>(States().size()); }

// ---- compiled machine

CRegExpMachine::CRegExpMachine(std::shared_ptr<const CNfa> nfa, const Mrw::CUnicodeSet* sets)
    : m_nfa(std::move(nfa)), m_hasSets(sets != nullptr) {
    if (sets)
        for (int s = 0; s < MS_Count; ++s) m_sets[s] = sets[s];
    auto start = std::make_unique<SPositionSet>();
    start->positions = m_nfa->Start();
    start->accepting = m_nfa->IsAccepting(start->positions);
    start->interned = true;
    m_start = start.get();
    m_interned.emplace(start->positions, std::move(start));
}

Mrw::CPtr<IMachineState> CRegExpMachine::CreateState(IMachineState* next) {
    return Mrw::CPtr<IMachineState>(new CRegExpMachineState(*this, m_start, nullptr, next));
}

void CRegExpMachine::GetCharacterSets(Mrw::CUnicodeSet sets[MS_Count]) const {
    const Mrw::CUnicodeSet all = m_nfa->Characters();
    for (int s = 0; s < MS_Count; ++s) sets[s] = m_hasSets ? all & m_sets[s] : all;
}

bool CRegExpMachine::Allowed(char16_t c, int script) const {
    MRW_ASSERT(script >= 0 && script < MS_Count);
    return !m_hasSets || m_sets[script].Has(c);
}

const SPositionSet* CRegExpMachine::Successor(const SPositionSet& from, const char16_t* alternatives,
                                              int script, std::shared_ptr<const SPositionSet>& hold) const {
    MRW_ASSERT(script >= 0 && script < MS_Count);
    const bool single = alternatives[0] != 0 && alternatives[1] == 0;
    const uint32_t key = single ? alternatives[0] | static_cast<uint32_t>(script) << 16 : 0;
    if (single && from.interned)
        for (const auto& [k, to] : from.next)
            if (k == key) return to;
    thread_local std::vector<int32_t> reached;
    m_nfa->Step(from.positions, alternatives, [&](char16_t c) { return Allowed(c, script); }, reached);
    const SPositionSet* to = nullptr;
    if (!reached.empty()) {
        auto found = m_interned.find(reached);
        if (found != m_interned.end()) {
            to = found->second.get();
        } else {
            auto set = std::make_unique<SPositionSet>();
            set->positions = reached;
            set->accepting = m_nfa->IsAccepting(reached);
            if (m_interned.size() < kMaxInternedSets) {
                set->interned = true;
                to = set.get();
                m_interned.emplace(reached, std::move(set));
            } else {
                hold = std::shared_ptr<const SPositionSet>(std::move(set));
                return hold.get();
            }
        }
    }
    if (single && from.interned && from.next.size() < kMaxCachedSuccessors) from.next.emplace_back(key, to);
    return to;
}

CRegExpMachineState::CRegExpMachineState(CRegExpMachine& owner, const SPositionSet* set,
                                         std::shared_ptr<const SPositionSet> hold, IMachineState* next)
    : m_owner(&owner), m_set(set), m_hold(std::move(hold)), m_next(next) {}

void CRegExpMachineState::Step(const char16_t* alternatives, int script,
                               INondeterministicMachineState& driver) {
    MRW_ASSERT(alternatives != nullptr);
    std::shared_ptr<const SPositionSet> hold;
    if (const SPositionSet* to = m_owner->Successor(*m_set, alternatives, script, hold); to == m_set)
        driver.AddState(this);  // a loop: the state is its own successor
    else if (to)
        driver.AddState(Mrw::CPtr<IMachineState>(new CRegExpMachineState(*m_owner, to, std::move(hold), m_next.Get()))
                            .Get());
    // The expression may end before this character: the continuation reads it.
    if (m_next && m_set->accepting) m_next->Step(alternatives, script, driver);
}

bool CRegExpMachineState::IsFinal() const { return m_set->accepting && (!m_next || m_next->IsFinal()); }

bool CRegExpMachineState::Merge(IMachineState& other) { return Compare(other) == 0; }

int CRegExpMachineState::Compare(const IMachineState& other) const {
    const auto* o = dynamic_cast<const CRegExpMachineState*>(&other);
    MRW_ASSERT(o != nullptr && o->m_owner == m_owner);
    if (int c = Sign(NumberOf(m_next.Get()), NumberOf(o->m_next.Get()))) return c;
    if (m_set == o->m_set || m_set->positions == o->m_set->positions) return 0;
    return m_set->positions < o->m_set->positions ? -1 : 1;
}

void CRegExpMachineState::Dump(Mrw::CUnicodeString& out) const {
    std::string text = "\tCRegExpMachine\r\n\t\tPositions:";
    for (int32_t p : m_set->positions) text += " " + std::to_string(p);
    text += "\r\n";
    out += Mrw::CUnicodeString::FromUtf8(text);
}

// ---- compiler

namespace {

// PCRE2 reads the expression first: its syntax errors carry its own message and offset.
void CheckWithPcre2(const Mrw::CUnicodeString& expression) {
    pcre2_compile_context_16* context = pcre2_compile_context_create_16(nullptr);
    if (!context) Mrw::ThrowMemoryException();
    pcre2_set_max_pattern_length_16(context, kRegExpMaxLength);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code_16* code = pcre2_compile_16(
        reinterpret_cast<PCRE2_SPTR16>(expression.Ptr()), static_cast<PCRE2_SIZE>(expression.Length()),
        PCRE2_DOTALL | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | PCRE2_NEVER_BACKSLASH_C, &error, &offset,
        context);
    pcre2_compile_context_free_16(context);
    if (code) {
        uint32_t backrefs = 0;
        pcre2_pattern_info_16(code, PCRE2_INFO_BACKREFMAX, &backrefs);
        pcre2_code_free_16(code);
        if (backrefs > 0)
            Mrw::GenerateCheck(ERR_REGEXP_SYNTAX, u"back references are not supported", Number(0));
        return;
    }
    PCRE2_UCHAR16 message[256];
    const int n = pcre2_get_error_message_16(error, message, 256);
    Mrw::GenerateCheck(ERR_REGEXP_SYNTAX,
                       Mrw::CUnicodeString(reinterpret_cast<const char16_t*>(message), n > 0 ? n : 0),
                       Number(static_cast<long>(offset)));
}

}  // namespace

Mrw::CPtr<IMachine> CRegExpCompiler::Compile(const Mrw::CUnicodeString& expression,
                                             const Mrw::CUnicodeSet* scriptSets, int flag) {
    MRW_ASSERT((flag != 0) == (scriptSets != nullptr));
    if (expression.Length() > kRegExpMaxLength)
        Mrw::GenerateCheck(ERR_REGEXP_SYNTAX, u"the expression is too long", Number(kRegExpMaxLength));
    CheckWithPcre2(expression);
    auto nfa = std::make_shared<CNfa>();
    SSyntaxError error;
    if (!nfa->Build(expression.View(), error))
        Mrw::GenerateCheck(ERR_REGEXP_SYNTAX, Mrw::CUnicodeString(std::u16string_view(error.reason)),
                           Number(error.offset));
    return Mrw::CPtr<IMachine>(new CRegExpMachine(std::move(nfa), scriptSets));
}

}  // namespace RegExp
