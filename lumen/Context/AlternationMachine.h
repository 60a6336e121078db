// The union of several character machines: words of a language read by any of its machines.
#pragma once

#include <vector>

#include "modules/Machines.h"

namespace Lumen {

// The union of its alternatives, in the order they were added. After the first step no state
// of it is live: its successors are the alternatives' own.
class CAlternationMachine final : public IMachine {
public:
    // A null machine is an internal error.
    void AddMachine(IMachine* machine);
    int GetMachineCount() const { return static_cast<int>(m_machines.size()); }

    Mrw::CPtr<IMachineState> CreateState(IMachineState* next) override;
    bool HasCharacterSets() const override { return false; }
    // Clears the three sets.
    void GetCharacterSets(Mrw::CUnicodeSet sets[MS_Count]) const override;

private:
    std::vector<Mrw::CPtr<IMachine>> m_machines;
};

class CAlternationMachineState final : public IMachineState {
public:
    explicit CAlternationMachineState(CAlternationMachine& owner) : m_owner(&owner) {}
    // A null state is an internal error.
    void AddSubState(IMachineState* state);

    void Step(const char16_t* alternatives, int script, INondeterministicMachineState& driver) override;
    bool IsFinal() const override;
    IMachine* GetOwner() const override { return m_owner; }
    bool Merge(IMachineState&) override { return false; }
    // Sub-state by sub-state; different numbers of sub-states are an internal error.
    int Compare(const IMachineState& other) const override;
    void Dump(Mrw::CUnicodeString& out) const override;

private:
    CAlternationMachine* m_owner;
    std::vector<Mrw::CPtr<IMachineState>> m_states;
};

}  // namespace Lumen
