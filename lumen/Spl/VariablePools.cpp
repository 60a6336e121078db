// The pools of the program variables and their start-up step.
#include "lumen/Spl/VariablePools.h"

#include "lumen/engine/StartupTable.h"

namespace Spl {

void CVariablePool::Build(std::size_t blockSize) {
    m_blocksPtr = &m_blocks.Construct(blockSize, kPageBytes / blockSize);
}

LUMEN_STARTUP_STEP(kSplVariablePoolsStep, EStartupRank::SplVariablePools, 1,
                   "structural-language pools", BuildSplVariablePools, DestroySplVariablePools);

}  // namespace Spl
