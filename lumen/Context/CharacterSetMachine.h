// A loop over the characters allowed at each script position followed by an optional
// continuation: the characters before and after a word.
#pragma once

#include "modules/Machines.h"
#include "platform/Marrow/UnicodeSet.h"

namespace Lumen {
// Loops on the characters of its sets (by script position) and may leave the loop before or
// after any character.
class CCharacterSetMachine final : public IMachine {
public:
    explicit CCharacterSetMachine(const Mrw::CUnicodeSet sets[MS_Count]);

    Mrw::CPtr<IMachineState> CreateState(IMachineState* next) override;
    bool HasCharacterSets() const override { return true; }
    void GetCharacterSets(Mrw::CUnicodeSet sets[MS_Count]) const override;
    // script 0..2; another value is an internal error.
    const Mrw::CUnicodeSet& GetSet(int script) const;

private:
    Mrw::CUnicodeSet m_sets[MS_Count];
};

class CCharacterSetMachineState final : public IMachineState {
public:
    CCharacterSetMachineState(CCharacterSetMachine& owner, IMachineState* next)
        : m_owner(&owner), m_next(next) {}

    // Adds itself when the position's set holds one of the alternatives, and lets the
    // continuation read the character too.
    void Step(const char16_t* alternatives, int script, INondeterministicMachineState& driver) override;
    // True without a continuation, else what the continuation answers.
    bool IsFinal() const override;
    IMachine* GetOwner() const override { return m_owner; }
    // True exactly when both have the same continuation; nothing changes.
    bool Merge(IMachineState& other) override;
    // By the creation number of the continuation (none counts as 0), so that the order is the
    // same in every run.
    int Compare(const IMachineState& other) const override;
    // The header line and one line per non-empty set; the continuation is not written.
    void Dump(Mrw::CUnicodeString& out) const override;

    IMachineState* GetNext() const { return m_next.Get(); }

private:
    CCharacterSetMachine* m_owner;
    Mrw::CPtr<IMachineState> m_next;
};

// "Normal", "Subscript" or "Superscript"; another value is an internal error.
const char* ScriptPositionName(int script);

}  // namespace Lumen
