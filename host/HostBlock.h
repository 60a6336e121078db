// The host's page blocks: one text block of the layout with its lines, its region factory,
// its image source and the container the recognizer writes the block's text into.
#pragma once

#include "host/HostList.h"
#include "host/Layout.h"
#include "lumen/page/HostPageObjects.h"
#include "lumen/page/HostTextResults.h"

// A line of the layout. The last line of a block ends its text (flag bit 0); left and right
// are where the ink ends, not limits (bit 1 stays clear), so a letter that leans out is read.
class CHostBlockLine : public IRecognizerBlockLine {
public:
    CHostBlockLine(const SLayoutLine& line, bool last) : m_line(line), m_last(last) {}
    uint32_t GetFlags() const override { return m_last ? 1u : 0u; }
    int32_t B() const override { return m_line.base; }
    int32_t U() const override { return m_line.top; }
    int32_t UB() const override { return m_line.upper; }
    int32_t LB() const override { return m_line.lower; }
    int32_t L() const override { return m_line.left; }
    int32_t R() const override { return m_line.right; }
    Mrw::CPtr<IRecognizerLineObject> GetObject() const override { return nullptr; }

private:
    SLayoutLine m_line;
    bool m_last;
};

class CHostBlockText : public IRecognizerBlockText {
public:
    CHostBlockText() : m_lines(new CHostList<IRecognizerTextLine>) {}
    Mrw::CPtr<IRecognizerObjectList<IRecognizerTextLine>> GetLines() override { return m_lines; }
    void SetState(int state) override { m_state = state; }
    int State() const noexcept { return m_state; }

private:
    Mrw::CPtr<CHostList<IRecognizerTextLine>> m_lines;
    int m_state = 0;
};

// A block of plain text (style kind 1) without drop capitals or page objects, read from the
// page's image source within the block's rectangle.
class CHostBlock : public IRecognizerBlock {
public:
    CHostBlock(const SLayoutBlock& block, uint32_t paramsHandle, Mrw::CPtr<IRecognizerImageSource> source);

    uint32_t GetParamsHandle() const override { return m_params; }
    int GetXResolution() const override { return m_source->GetResolution(); }
    int GetYResolution() const override { return m_source->GetResolution(); }
    uint32_t GetFlags() const override { return 0; }
    Mrw::CPtr<IRecognizerImageSource> GetImageSource() const override { return m_source; }
    Mrw::CPtr<IRecognizerRegions> GetRegions() const override { return m_regions; }
    int GetReadParameter() const override { return 1; }
    Mrw::CPtr<IRecognizerObjectList<IRecognizerBlockLine>> GetLines() const override { return m_lines; }
    Mrw::CPtr<IRecognizerObjectList<IRecognizerDropCap>> GetDropCaps() const override { return m_dropCaps; }
    Mrw::CPtr<IRecognizerObjectList<IRecognizerPageObject>> GetCoveringObjects() const override { return m_none; }
    Mrw::CPtr<IRecognizerObjectList<IRecognizerPageObject>> GetCuttingObjects() const override { return m_none; }
    Mrw::CPtr<IRecognizerBlockText> GetText() const override { return m_text; }
    int GetStyleKind() const override { return 1; }

    CHostBlockText& Text() const noexcept { return *m_text; }

private:
    uint32_t m_params;
    Mrw::CPtr<IRecognizerImageSource> m_source;
    Mrw::CPtr<IRecognizerRegions> m_regions;
    Mrw::CPtr<CHostList<IRecognizerBlockLine>> m_lines;
    Mrw::CPtr<CHostList<IRecognizerDropCap>> m_dropCaps;
    Mrw::CPtr<CHostList<IRecognizerPageObject>> m_none;
    Mrw::CPtr<CHostBlockText> m_text;
};
