// The machine over a host's external dictionary: its states remember every letter read so far
// with all its alternatives and ask the dictionary after each letter whether one of its words
// can begin that way. Only letters at the normal script position lead anywhere.
//
// Machines and states are used on one thread at a time; the dictionary is the host's and is
// called on that thread.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/public/TextLanguage.h"
#include "modules/Machines.h"

class CExternalDictionaryMachine final : public IMachine {
public:
    // A null dictionary is an internal error.
    explicit CExternalDictionaryMachine(Mrw::CPtr<IExternalDictionary> dictionary);

    // A state with no letters read, followed by next (may be null).
    Mrw::CPtr<IMachineState> CreateState(IMachineState* next) override;
    bool HasCharacterSets() const override { return true; }
    // Every assigned character at the normal position, nothing at the other two.
    void GetCharacterSets(Mrw::CUnicodeSet sets[MS_Count]) const override;

    IExternalDictionary& Dictionary() const noexcept { return *m_dictionary; }

private:
    Mrw::CPtr<IExternalDictionary> m_dictionary;
};

// As a fuzzy string, the letters read so far. Letter offsets are 32-bit, so a word of any
// length fits the pool.
class CExternalDictionaryMachineState final : public IMachineState, public IFuzzyString {
public:
    CExternalDictionaryMachineState(CExternalDictionaryMachine& owner, IMachineState* next);

    // Offers the state that read alternatives as one more letter when the dictionary says a
    // word can begin so; a script other than normal offers nothing. The dictionary's errors
    // propagate.
    void Step(const char16_t* alternatives, int script, INondeterministicMachineState& driver) override;
    // The successor's answer; true without one.
    bool IsFinal() const override;
    IMachine* GetOwner() const override { return m_owner.Get(); }
    // Absorbs other when both have the same successor and letters, the last one aside: other's
    // last alternatives missing here are appended to this state's last letter, in other's
    // order.
    bool Merge(IMachineState& other) override;
    // By successor, then letter count, then letter by letter as unsigned 16-bit characters.
    int Compare(const IMachineState& other) const override;
    // "\tCExternalDictionaryMachineState\r\n" then "\t\t" and every letter as "(" the decimal
    // codes of its alternatives ")", then "\r\n".
    void Dump(Mrw::CUnicodeString& out) const override;

    int GetLength() const override { return int(m_offsets.size()); }
    // The host asks these; an index outside the letters is logged and answers the empty text.
    const char16_t* GetLetter(int index) const override;

    IMachineState* Next() const noexcept { return m_next.Get(); }

private:
    Mrw::CPtr<CExternalDictionaryMachine> m_owner;
    std::vector<uint32_t> m_offsets;
    std::vector<char16_t> m_pool;
    Mrw::CPtr<IMachineState> m_next;
};
