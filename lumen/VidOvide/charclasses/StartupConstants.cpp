// The module-wide start-up constants.
#include "lumen/VidOvide/charclasses/StartupConstants.h"

#include "lumen/VidOvide/charclasses/ConstantsData.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {

namespace {

int g_built = 0;

}  // namespace

const std::vector<SNameListUnit>& ConstantUnits() {
    static const std::vector<SNameListUnit> units = [] {
        std::vector<SNameListUnit> all;
        for (int i = 0; i < ConstantsData::kFileCount; ++i) {
            const ConstantsData::SDataFile& file = ConstantsData::kFiles[i];
            for (SNameListUnit& unit : ParseNameListFile(file.name, file.Text()))
                all.push_back(std::move(unit));
        }
        return all;
    }();
    return units;
}

CConstantRegistry& ModuleConstants() {
    static CConstantRegistry registry;
    return registry;
}

void BuildConstantUnit(int index) {
    MRW_ASSERT(index == g_built && index < static_cast<int>(ConstantUnits().size()));
    ModuleConstants().BuildUnit(ConstantUnits()[static_cast<size_t>(index)]);
    ++g_built;
}

void BuildStartupConstants() {
    try {
        while (g_built < static_cast<int>(ConstantUnits().size())) BuildConstantUnit(g_built);
    } catch (...) {
        // The start-up table runs no exit of a failed step, so the units built so far go here.
        DestroyStartupConstants();
        throw;
    }
}

void DestroyStartupConstants() noexcept {
    ModuleConstants().Clear();
    g_built = 0;
}

int BuiltConstantUnits() {
    return g_built;
}

}  // namespace Lumen
