// The best path of a line fragment as the gap histogram reads it: the gap after each letter is
// the extent its target cut has reached, cut width included. Keeps references to the fragment
// and its path, which must outlive it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/page/GapHistogram.h"
#include "lumen/page/Line.h"

namespace LineFrag {

class CPathGaps : public IGapPathSource {
public:
    explicit CPathGaps(const CLineFragment& fragment) : m_fragment(fragment), m_path(fragment.GetPath()) {}
    uint32_t GetModeWord() const override { return m_fragment.GetSettings().textType; }
    int GetLineHeight() const override { return std::max(1, m_fragment.GetLine().GetLetterHeight()); }
    void GetLineRatio(int& numerator, int& denominator) const override { numerator = denominator = 1; }
    int GetLineStrokeCorrection() const override { return 0; }
    int GetLineKind() const override { return 0; }
    uint32_t GetLineStyle() const override { return 0; }
    int GetPathLength() const override { return static_cast<int>(m_path.size()); }
    int GetSplitterExtent(int r) const override
    {
        const CImageSplitter& s = *m_path[static_cast<size_t>(r)]->GetTarget();
        return s.GetAccumulatedExtent() + (s.GetCutRightX() - s.GetCutLeftX());
    }
    int GetPictureWidth(int r) const override { return m_path[static_cast<size_t>(r)]->GetImage().GetRect().Width(); }

private:
    const CLineFragment& m_fragment;
    const std::vector<CImageRecognizer*>& m_path;
};

}  // namespace LineFrag
