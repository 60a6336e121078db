// The alternation machine and its state.
#include "lumen/Context/AlternationMachine.h"

#include "platform/Marrow/Exception.h"

namespace Lumen {

void CAlternationMachine::AddMachine(IMachine* machine) {
    MRW_ASSERT(machine != nullptr);
    m_machines.emplace_back(machine);
}

Mrw::CPtr<IMachineState> CAlternationMachine::CreateState(IMachineState* next) {
    Mrw::CPtr<CAlternationMachineState> state(new CAlternationMachineState(*this));
    for (const auto& m : m_machines) state->AddSubState(m->CreateState(next).Get());
    return state;
}

void CAlternationMachine::GetCharacterSets(Mrw::CUnicodeSet sets[MS_Count]) const {
    for (int s = 0; s < MS_Count; ++s) sets[s].Empty();
}

void CAlternationMachineState::AddSubState(IMachineState* state) {
    MRW_ASSERT(state != nullptr);
    m_states.emplace_back(state);
}

void CAlternationMachineState::Step(const char16_t* alternatives, int script,
                                    INondeterministicMachineState& driver) {
    for (const auto& s : m_states) s->Step(alternatives, script, driver);
}

bool CAlternationMachineState::IsFinal() const {
    for (const auto& s : m_states)
        if (s->IsFinal()) return true;
    return false;
}

int CAlternationMachineState::Compare(const IMachineState& other) const {
    const auto* o = dynamic_cast<const CAlternationMachineState*>(&other);
    MRW_ASSERT(o != nullptr);
    MRW_ASSERT(o->m_states.size() == m_states.size());
    for (size_t i = 0; i < m_states.size(); ++i)
        if (int c = m_states[i]->Compare(*o->m_states[i])) return c;
    return 0;
}

void CAlternationMachineState::Dump(Mrw::CUnicodeString& out) const {
    out += u"\tCAlternationMachine\r\n\t{\r\n";
    for (const auto& s : m_states) s->Dump(out);
    out += u"\t}\r\n";
}

}  // namespace Lumen
