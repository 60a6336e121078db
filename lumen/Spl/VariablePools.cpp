// The pools of the program variables and their start-up step.
#include "lumen/Spl/VariablePools.h"

#include <cstdlib>

#include "lumen/engine/StartupTable.h"
#include "platform/Marrow/Exception.h"

namespace Spl {

void CVariablePool::Build(std::size_t blockSize) {
    MRW_ASSERT(!IsBuilt() && blockSize > 0 && blockSize <= 4096);
    m_blockSize = blockSize;
    m_stride = blockSize < sizeof(CFreeBlock) ? sizeof(CFreeBlock) : (blockSize + 7) & ~std::size_t{7};
    m_blocksPerPage = (kPageBytes - sizeof(CPage)) / m_stride;
}

void CVariablePool::Destroy() noexcept {
    while (m_pages) {
        CPage* next = m_pages->next;
        Mrw::UnpoisonMemory(m_pages, kPageBytes);
        std::free(m_pages);
        m_pages = next;
    }
    m_free = nullptr;
    m_cut = 0;
    m_inUse = 0;
    m_stride = 0;
}

void* CVariablePool::CutAndUnlock(bool taken) {
    if (!IsBuilt()) {
        m_lock.unlock(taken);
        Mrw::GenerateInternalError("SplVariablePool", __LINE__);
    }
    if (m_pages == nullptr || m_cut == m_blocksPerPage) {
        auto* page = static_cast<CPage*>(std::malloc(kPageBytes));
        if (page == nullptr) {
            m_lock.unlock(taken);
            Mrw::ThrowMemoryException();
        }
        page->next = m_pages;
        m_pages = page;
        m_cut = 0;
        Mrw::PoisonMemory(page + 1, kPageBytes - sizeof(CPage));
    }
    char* block = reinterpret_cast<char*>(m_pages + 1) + m_cut * m_stride;
    ++m_cut;
    ++m_inUse;
    Mrw::UnpoisonMemory(block, m_blockSize);
    m_lock.unlock(taken);
    return block;
}

LUMEN_STARTUP_STEP(kSplVariablePoolsStep, EStartupRank::SplVariablePools, 1,
                   "structural-language pools", BuildSplVariablePools, DestroySplVariablePools);

}  // namespace Spl
