// The companion's objects: the driver of machine states, the compiled expression machine and
// its states, and the compiler that checks an expression with PCRE2 before building its
// automaton.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "modules/Machines.h"
#include "modules/RegExp/RegExpNfa.h"
#include "platform/Marrow/Exception.h"

namespace RegExp {

// %1: the reason, %2: the offset in code units.
extern const Mrw::CError ERR_REGEXP_SYNTAX;
// %1: the bound on live states.
extern const Mrw::CError ERR_REGEXP_TOO_MANY_STATES;

// The set of live states: sorted by (owner creation number, the states' Compare), each state
// once; states that Compare equal or Merge are one.
class CNondeterministicMachineState final : public INondeterministicMachineState {
public:
    void Init(IMachineState* start) override;
    Mrw::CPtr<INondeterministicMachineState> Step(const char16_t* alternatives, int script) override;
    bool IsAccepting() const override;
    void Merge(const INondeterministicMachineState& other) override;
    int Compare(const INondeterministicMachineState& other) const override;
    void AddState(IMachineState* state) override;
    int GetStateCount() const override;

    const std::vector<Mrw::CPtr<IMachineState>>& States() const;

private:
    void Normalize() const;

    mutable std::vector<Mrw::CPtr<IMachineState>> m_states;
    mutable bool m_sorted = true;
};

// Positions of the automaton that a state stands at. Sets the machine interns carry the
// successors of single characters met so far, so that words are read without recomputing them.
struct SPositionSet {
    std::vector<int32_t> positions;
    bool accepting = false;
    bool interned = false;
    // By character | script << 16; a null successor: nothing moves.
    mutable std::vector<std::pair<uint32_t, const SPositionSet*>> next;
};

// Not for two threads at once (the successor cache changes as words are read).
class CRegExpMachine final : public IMachine {
public:
    // sets: three sets or null (then every script position reads as normal).
    CRegExpMachine(std::shared_ptr<const CNfa> nfa, const Mrw::CUnicodeSet* sets);
    Mrw::CPtr<IMachineState> CreateState(IMachineState* next) override;
    bool HasCharacterSets() const override { return true; }
    void GetCharacterSets(Mrw::CUnicodeSet sets[MS_Count]) const override;

    const CNfa& Nfa() const { return *m_nfa; }
    // Whether c may be read at script (0..2; another value is an internal error).
    bool Allowed(char16_t c, int script) const;
    // The set reached from from by one of alternatives at script; null when nothing moves.
    // hold keeps a set that is not interned alive.
    const SPositionSet* Successor(const SPositionSet& from, const char16_t* alternatives, int script,
                                  std::shared_ptr<const SPositionSet>& hold) const;

    // Bounds of the cache: interned sets of a machine, cached successors of a set.
    static constexpr size_t kMaxInternedSets = 4096;
    static constexpr size_t kMaxCachedSuccessors = 64;

private:
    std::shared_ptr<const CNfa> m_nfa;
    bool m_hasSets = false;
    Mrw::CUnicodeSet m_sets[MS_Count];
    mutable std::map<std::vector<int32_t>, std::unique_ptr<SPositionSet>> m_interned;
    const SPositionSet* m_start = nullptr;
};

// Holds its machine counted, so that it never outlives the automaton it stands in.
class CRegExpMachineState final : public IRegExpMachineState {
public:
    CRegExpMachineState(CRegExpMachine& owner, const SPositionSet* set,
                        std::shared_ptr<const SPositionSet> hold, IMachineState* next);
    void Step(const char16_t* alternatives, int script, INondeterministicMachineState& driver) override;
    bool IsFinal() const override;
    IMachine* GetOwner() const override { return m_owner.Get(); }
    bool Merge(IMachineState& other) override;
    int Compare(const IMachineState& other) const override;
    void Dump(Mrw::CUnicodeString& out) const override;
    int GetPositionCount() const override { return static_cast<int>(m_set->positions.size()); }

private:
    Mrw::CPtr<CRegExpMachine> m_owner;
    const SPositionSet* m_set;
    std::shared_ptr<const SPositionSet> m_hold;  // the set when the machine did not intern it
    Mrw::CPtr<IMachineState> m_next;
};

class CRegExpCompiler final : public IRegExpCompiler {
public:
    Mrw::CPtr<IMachine> Compile(const Mrw::CUnicodeString& expression,
                                const Mrw::CUnicodeSet* scriptSets, int flag) override;
};

}  // namespace RegExp
