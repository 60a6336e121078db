// The host's page blocks.
#include "host/HostBlock.h"

#include "host/HostRegion.h"

CHostBlock::CHostBlock(const SLayoutBlock& block, uint32_t paramsHandle, Mrw::CPtr<IRecognizerImageSource> source)
    : m_params(paramsHandle),
      m_source(std::move(source)),
      m_regions(new CHostRegions(block.box)),
      m_lines(new CHostList<IRecognizerBlockLine>),
      m_dropCaps(new CHostList<IRecognizerDropCap>),
      m_none(new CHostList<IRecognizerPageObject>),
      m_text(new CHostBlockText) {
    for (const SLayoutLine& line : block.lines) m_lines->Add(Mrw::CPtr<IRecognizerBlockLine>(new CHostBlockLine(line)));
}
