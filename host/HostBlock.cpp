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
    for (std::size_t i = 0; i < block.lines.size(); ++i)
        m_lines->Add(Mrw::CPtr<IRecognizerBlockLine>(new CHostBlockLine(block.lines[i], i + 1 == block.lines.size())));
}
