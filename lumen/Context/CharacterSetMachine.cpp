// The character-set machine and its state.
#include "lumen/Context/CharacterSetMachine.h"

#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {

namespace {

uint64_t NumberOf(const IMachineState* s) { return s ? s->CreationNumber() : 0; }

}  // namespace

const char* ScriptPositionName(int script) {
    switch (script) {
        case MS_Normal: return "Normal";
        case MS_Subscript: return "Subscript";
        case MS_Superscript: return "Superscript";
        default: MRW_INTERNAL_ERROR();
    }
}

CCharacterSetMachine::CCharacterSetMachine(const Mrw::CUnicodeSet sets[MS_Count]) {
    MRW_ASSERT(sets != nullptr);
    for (int s = 0; s < MS_Count; ++s) m_sets[s] = sets[s];
}

Mrw::CPtr<IMachineState> CCharacterSetMachine::CreateState(IMachineState* next) {
    return Mrw::CPtr<IMachineState>(new CCharacterSetMachineState(*this, next));
}

void CCharacterSetMachine::GetCharacterSets(Mrw::CUnicodeSet sets[MS_Count]) const {
    for (int s = 0; s < MS_Count; ++s) sets[s] = m_sets[s];
}

const Mrw::CUnicodeSet& CCharacterSetMachine::GetSet(int script) const {
    MRW_ASSERT(script >= 0 && script < MS_Count);
    return m_sets[script];
}

void CCharacterSetMachineState::Step(const char16_t* alternatives, int script,
                                     INondeterministicMachineState& driver) {
    MRW_ASSERT(alternatives != nullptr);
    const Mrw::CUnicodeSet& set = m_owner->GetSet(script);
    for (const char16_t* a = alternatives; *a; ++a)
        if (set.Has(*a)) {
            driver.AddState(this);
            break;
        }
    // The loop may be left before this character: the continuation reads it.
    if (m_next) m_next->Step(alternatives, script, driver);
}

bool CCharacterSetMachineState::IsFinal() const { return !m_next || m_next->IsFinal(); }

bool CCharacterSetMachineState::Merge(IMachineState& other) {
    const auto* o = dynamic_cast<const CCharacterSetMachineState*>(&other);
    MRW_ASSERT(o != nullptr);
    return o->m_next.Get() == m_next.Get();
}

int CCharacterSetMachineState::Compare(const IMachineState& other) const {
    const auto* o = dynamic_cast<const CCharacterSetMachineState*>(&other);
    MRW_ASSERT(o != nullptr);
    const uint64_t a = NumberOf(m_next.Get()), b = NumberOf(o->m_next.Get());
    return a < b ? -1 : a > b ? 1 : 0;
}

void CCharacterSetMachineState::Dump(Mrw::CUnicodeString& out) const {
    out += u"\tCCharacterSetMachine\r\n";
    for (int s = 0; s < MS_Count; ++s) {
        const Mrw::CUnicodeSet& set = m_owner->GetSet(s);
        if (set.IsEmpty()) continue;
        out += u"\t\t";
        out += Mrw::CUnicodeString::FromUtf8(ScriptPositionName(s));
        out += u": ";
        out += UnicodeLangInfo::NamesUnicodeStr(set);
        out += u"\r\n";
    }
}

}  // namespace Lumen
