// The line extractor.
#include "lumen/page/LineExtractor.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/engine/ConfigValues.h"

namespace {

// Turns the line entries of a block into line images, one band at a time. Extract records the
// region and resolution, requests the first band and starts the read; a band then arrives as
// bilevel or gray data, is cropped to its entry's limits, gets its geometry and goes to the
// receiver. DeliverLine then requests the next band, which keeps the sequence going. Requests,
// geometry and delivery all use the entry at m_current, so that index may move only after the
// receiver has returned.
constexpr const char* kSource = "Lumen/Lineextr";
// Not owned: whoever sets it must reset it before the receiver is destroyed.
ILineReceiver* g_receiver = nullptr;

}  // namespace

ILineReceiver* GetCurrentLineReceiver() noexcept { return g_receiver; }
void SetCurrentLineReceiver(ILineReceiver* receiver) noexcept { g_receiver = receiver; }

CLineExtractor::CLineExtractor(uint32_t lineStyle, const Mrw::CArray<CLineEntry>* entries, ILineReceiver* receiver)
    : m_lineStyle(lineStyle), m_entries(entries), m_receiver(receiver) {
    if (entries == nullptr) Mrw::GenerateInternalError(kSource, __LINE__);
}

CLineExtractor::~CLineExtractor() = default;

int CLineExtractor::Extract(IRecognizerImageSource& source, const IRecognizerRegion& region, int readParameter,
                            bool grayAllowed) {
    m_resolution = source.GetResolution();
    const bool gray = grayAllowed && (source.GetCapabilities() & 1) != 0 && !setupDontReadGrayImage->Get();
    const Mrw::CRect rect = region.GetRect();
    if (!(rect.left < rect.right && rect.top < rect.bottom)) Mrw::GenerateInternalError(kSource, __LINE__);
    m_regionLeft = rect.left;
    m_regionTop = rect.top;
    m_current = 0;
    RequestNextBand();
    // With an empty entry array nothing was requested, so there is nothing to read.
    if (IsIdle()) return 0;
    return ReadImage(gray, source, region, readParameter);
}

void CLineExtractor::RequestNextBand() {
    const Mrw::CArray<CLineEntry>& entries = *m_entries;
    if (m_current >= entries.GetSize()) return;
    // The smallest upper bound among this entry and all later ones, because entries may overlap or
    // be out of order. With upper bounds 100, 90 and 140, the first request passes 90, the first
    // row that a remaining line still needs.
    int keep = entries[m_current].upperBound;
    for (int i = m_current + 1; i < entries.GetSize(); ++i) keep = std::min(keep, entries[i].upperBound);
    const CLineEntry& e = entries[m_current];
    RequestBand(keep, e.upperBound, e.lowerBound);
}

void CLineExtractor::AboveHint(const Mrw::CArray<CLineEntry>& entries, int i, CLineGeometry& g) {
    const CLineEntry& e = entries[i];
    if (e.limited && e.leftLimit != 0) return;
    if (i > 0 && !entries[i - 1].blank) {
        const CLineEntry& p = entries[i - 1];
        g.hasAbove = true;
        g.aboveBase = p.base;
        g.aboveHeight = p.base - p.top;
        return;
    }
    // Without a usable line above, its place is extrapolated from this line and the two below,
    // provided they are evenly spaced and alike in height.
    if (i + 2 < entries.GetSize() && !entries[i + 1].blank) {
        const CLineEntry& n1 = entries[i + 1];
        const CLineEntry& n2 = entries[i + 2];
        const int h0 = e.Height(), h1 = n1.Height(), h2 = n2.Height();
        // Tolerance of a quarter of the tallest height, compared strictly. Heights 40, 42, 38 give
        // q = 10; bases 100, 160, 222 give steps 60 and 62, so the hint is base 100 - 61 = 39 and
        // height 40. Heights all below 4 make q zero and never give a hint.
        const int q = std::max({h0, h1, h2}) / 4;
        if (std::abs(h0 - h1) < q && std::abs(h0 - h2) < q) {
            const int d1 = n1.base - e.base, d2 = n2.base - n1.base;
            if (std::abs(d1 - d2) < q) {
                g.hasAbove = true;
                g.aboveBase = e.base - (d1 + d2) / 2;
                g.aboveHeight = (h0 + h1 + h2) / 3;
            }
        }
    }
}

void CLineExtractor::BelowHint(const Mrw::CArray<CLineEntry>& entries, int i, CLineGeometry& g) {
    const CLineEntry& e = entries[i];
    if (e.limited && e.rightLimit != 32767) return;
    if (i + 1 < entries.GetSize() && !entries[i + 1].blank) {
        const CLineEntry& n = entries[i + 1];
        g.hasBelow = true;
        g.belowTop = n.top;
        g.belowHeight = n.Height();
        return;
    }
    // The mirror case, measured on tops instead of bases: tops 100, 160 and 222 for the two lines
    // above and this one put the next top at 222 + 61 = 283.
    if (i >= 2 && !entries[i - 1].blank) {
        const CLineEntry& p1 = entries[i - 1];
        const CLineEntry& p2 = entries[i - 2];
        const int h0 = e.Height(), h1 = p1.Height(), h2 = p2.Height();
        const int q = std::max({h0, h1, h2}) / 4;
        if (std::abs(h0 - h1) < q && std::abs(h0 - h2) < q) {
            const int d1 = p1.top - p2.top, d2 = e.top - p1.top;
            if (std::abs(d1 - d2) < q) {
                g.hasBelow = true;
                g.belowTop = e.top + (d1 + d2) / 2;
                g.belowHeight = (h0 + h1 + h2) / 3;
            }
        }
    }
}

CLineGeometry CLineExtractor::MakeGeometry() const {
    CLineGeometry g;
    g.entry = (*m_entries)[m_current];
    // Extents become relative to the left limit, where a cropped image starts: limit 50 turns
    // extent 70 into 20. The limits themselves stay in band columns, because CropColumns still
    // reads them from this copy.
    g.entry.extentLeft -= g.entry.leftLimit;
    g.entry.extentRight -= g.entry.leftLimit;
    g.regionLeft = m_regionLeft;
    g.regionTop = m_regionTop;
    g.lineStyle = m_lineStyle;
    AboveHint(*m_entries, m_current, g);
    BelowHint(*m_entries, m_current, g);
    return g;
}

namespace {

// The columns [start, end) of a band that a limited line keeps; false: the whole band.
bool CropColumns(const CLineEntry& e, int width, int& start, int& end) {
    if (e.leftLimit <= 0 && e.rightLimit >= 32767) return false;
    // The clamping leaves at least one column even for limits outside the band: width 200 with
    // limits 250 to 300 keeps [199, 200), and crossed limits 80 to 60 keep [80, 81).
    start = std::min(std::max(e.leftLimit, 0), width - 1);
    end = std::max(std::min(e.rightLimit, width), 1);
    if (end <= start) end = start + 1;
    return true;
}

}  // namespace

Mrw::CPtr<CTopLevelLineImage> CLineExtractor::MakeBilevelLine(const CRLEImage& band) const {
    const CLineGeometry g = MakeGeometry();
    CRLEImage image = band;
    int start = 0, end = 0;
    if (CropColumns(g.entry, band.GetWidth(), start, end))
        image = band.CropToRect(Mrw::CRect(start, 0, end, band.GetHeight()));
    return Mrw::CPtr<CTopLevelLineImage>(new CTopLevelLineImage(image, g, 0, m_resolution));
}

void CLineExtractor::ProcessBilevelBand(const Mrw::CPtr<CRLEImageData>& band) {
    Mrw::CPtr<CTopLevelLineImage> line = MakeBilevelLine(CRLEImage(band.Get()));
    DeliverLine(*line);
}

void CLineExtractor::ProcessGrayBand(const Mrw::CPtr<CGrayImageBody>& band) {
    // The gray line image is built without m_resolution, so the band must already agree with it.
    if (band->resolution != m_resolution) Mrw::GenerateInternalError(kSource, __LINE__);
    const CLineGeometry g = MakeGeometry();
    CGrayImage image(band);
    int start = 0, end = 0;
    if (CropColumns(g.entry, band->width, start, end))
        image = CGrayImage::CreateForRect(image, Mrw::CRect(start, 0, end, band->height));
    Mrw::CPtr<CTopLevelLineImage> line(new CTopLevelLineImage(image, g, (m_lineStyle & 0x4000000) != 0));
    DeliverLine(*line);
}

void CLineExtractor::DeliverLine(CTopLevelLineImage& line) {
    const CLineEntry& e = (*m_entries)[m_current];
    // Looked up for each line, so a change of the current receiver takes effect from the next line
    // on.
    ILineReceiver* receiver = m_receiver ? m_receiver : GetCurrentLineReceiver();
    if (receiver == nullptr) Mrw::GenerateInternalError(kSource, __LINE__);
    const CRLEImage& raster = line.GetRaster();
    if (e.blank || (!raster.IsEmpty() && raster.GetRunDataLength() > kMaxRunWords)) {
        const int h = e.lowerBound - e.upperBound;
        // One end word per row and no runs: a band of three rows becomes three words.
        std::vector<uint32_t> words(size_t(h), RLE_LINE_END);
        const CRLEImage empty = CRLEImage::FromRunWords(1, h, words.data(), words.size());
        CLineGeometry g = MakeGeometry();
        Mrw::CPtr<CTopLevelLineImage> blank(new CTopLevelLineImage(empty, g, 0, m_resolution));
        receiver->RecognizeLine(*blank);
    } else {
        receiver->RecognizeLine(line);
    }
    ++m_current;
    // After the last entry this requests nothing, which ends the chain of bands.
    RequestNextBand();
}

void CHeightHistogram::Serialize(Mrw::CArchive&) { Mrw::GenerateInternalError(kSource, __LINE__); }
