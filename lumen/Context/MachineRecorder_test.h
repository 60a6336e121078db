// A machine driver for tests that only keeps the states a machine hands it.
#pragma once

#include <vector>

#include "modules/Machines.h"

namespace machinetest {

class CRecorder final : public INondeterministicMachineState {
public:
    void Init(IMachineState*) override {}
    Mrw::CPtr<INondeterministicMachineState> Step(const char16_t*, int) override { return nullptr; }
    bool IsAccepting() const override { return false; }
    void Merge(const INondeterministicMachineState&) override {}
    int Compare(const INondeterministicMachineState&) const override { return 0; }
    void AddState(IMachineState* s) override { added.emplace_back(s); }
    int GetStateCount() const override { return static_cast<int>(added.size()); }
    std::vector<Mrw::CPtr<IMachineState>> added;
};

}  // namespace machinetest
