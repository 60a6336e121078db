// The image reader.
#include "lumen/page/ImageReader.h"

#include <algorithm>
#include <cstring>

#include "lumen/VidOvide/images/GrayImage.h"
#include "lumen/VidOvide/images/RLELines.h"

using Mrw::operator""_us;

const Mrw::CError ERR_LU_BAD_PAGE_INPUT(u"ERR_LU_BAD_PAGE_INPUT", 1);

namespace {

constexpr const char* kSource = "Lumen/ImageReader";

[[noreturn]] void ReaderError(int line) { Mrw::GenerateInternalError(kSource, line); }
#define READER_CHECK(cond) \
    do {                   \
        if (!(cond)) ReaderError(__LINE__); \
    } while (0)

[[noreturn]] void BadRuns(const char16_t* what) {
    Mrw::GenerateCheck(ERR_LU_BAD_RLE_IMAGE, Mrw::CUnicodeString(what));
}

// One window copy: the bytes of the stream at positions [a, l) go to dest[position]; bytes
// before a are skipped. Advances pos, data and count past what it consumed.
void WindowCopy(int64_t& pos, int64_t a, int64_t l, const uint8_t*& data, int64_t& count,
                uint8_t* dest) {
    const int64_t skip = std::max<int64_t>(a - pos, 0);
    if (count <= skip) {
        pos += count;
        data += count;
        count = 0;
        return;
    }
    const int64_t start = std::max(a, pos);
    const int64_t k = std::min(l - start, count - skip);
    if (k < 0) return;
    if (k > 0) std::memmove(dest + start, data + skip, size_t(k));
    pos += skip + k;
    data += skip + k;
    count -= skip + k;
}

Mrw::CPtr<CGrayImageBody> NewGrayBand(int64_t byteSize, int width, int height, int resolution) {
    if (byteSize > INT32_MAX) Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, u"gray band too large"_us);
    Mrw::CPtr<CGrayImageBody> band(new CGrayImageBody(uint32_t(byteSize)));
    band->width = width;
    band->height = height;
    band->resolution = resolution;
    return band;
}

}  // namespace

CImageReader::CImageReader() { m_lineStarts.Add(0); }

CImageReader::~CImageReader() = default;

void CImageReader::RequestBand(int keepLine, int firstLine, int endLine) {
    READER_CHECK(keepLine >= 0);
    READER_CHECK(keepLine <= firstLine && firstLine < endLine);
    m_keepLine = keepLine;
    m_bandFirst = firstLine;
    m_bandEnd = endLine;
}

void CImageReader::CheckNewKeepLine(int oldKeep) const {
    if (m_keepLine == -1) return;
    READER_CHECK(m_keepLine >= oldKeep);
    if (m_bandEnd > m_height) Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, u"a line band reaches below its region"_us);
}

int CImageReader::ReadImage(bool gray, IRecognizerImageSource& source, const IRecognizerRegion& region,
                            int parameter) {
    READER_CHECK(m_keepLine != -1);
    if (gray) READER_CHECK(source.GetCapabilities() & 1);
    const Mrw::CRect rect = region.GetRect();
    const int64_t width = int64_t(rect.right) - rect.left, height = int64_t(rect.bottom) - rect.top;
    if (width < 1 || height < 1 || width > RLE_MAX_SIZE || height > RLE_MAX_SIZE)
        Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, u"region size out of range"_us);
    const int resolution = source.GetResolution();
    if (resolution <= 0) Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, u"resolution of 0 or less"_us);
    m_gray = gray;
    m_width = int(width);
    m_height = int(height);
    m_resolution = resolution;
    if (m_bandEnd > m_height) Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, u"a line band reaches below its region"_us);
    if (gray)
        ResetGray();
    else
        ResetBilevel();
    m_manager = Mrw::GetCurrentMemoryManager();
    const int result = source.Read(region, *this, gray, std::max(parameter, 1), 0xFEFEFE);
    if (m_keepLine != -1)
        Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, u"the image source streamed fewer lines than its region has"_us);
    return result;
}

void CImageReader::AddImageData(const void* data, int byteCount) {
    if (byteCount < 0 || (byteCount > 0 && data == nullptr))
        Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, u"bad image data chunk"_us);
    if (m_keepLine == -1) return;
    Mrw::CMemoryManagerSwitcher switcher(m_manager);
    if (m_gray)
        AddGrayData(static_cast<const uint8_t*>(data), byteCount);
    else
        AddBilevelData(static_cast<const uint8_t*>(data), byteCount);
}

// Bilevel.

void CImageReader::ResetBilevel() {
    m_firstBuffered = 0;
    m_runs.SetSize(0);
    m_lineStarts.SetSize(0);
    m_lineStarts.Add(0);
    m_lineEnd = -1;
    m_partialCount = 0;
}

void CImageReader::AddRunWord(uint32_t word) {
    if (word == RLE_LINE_END) {
        m_runs.Add(word);
        m_lineStarts.Add(m_runs.GetSize());
        m_lineEnd = -1;
        return;
    }
    const int s = RLEStart(word), e = int16_t(word >> 16);
    if (s == RLE_END_START) BadRuns(u"bad line end");
    if (s <= m_lineEnd) BadRuns(u"runs out of order");
    if (e <= s) BadRuns(u"empty run");
    if (e > m_width) BadRuns(u"run beyond the width");
    m_lineEnd = e;
    m_runs.Add(word);
}

void CImageReader::AddBilevelData(const uint8_t* data, int byteCount) {
    int i = 0;
    // Complete a run word that the previous chunk ended inside.
    while (m_partialCount > 0 && m_partialCount < 4 && i < byteCount) m_partial[m_partialCount++] = data[i++];
    if (m_partialCount == 4) {
        uint32_t word;
        std::memcpy(&word, m_partial, 4);
        m_partialCount = 0;
        AddRunWord(word);
    }
    for (; i + 4 <= byteCount; i += 4) {
        uint32_t word;
        std::memcpy(&word, data + i, 4);
        AddRunWord(word);
    }
    while (i < byteCount) m_partial[m_partialCount++] = data[i++];

    while (m_keepLine != -1 && m_lineStarts.GetSize() > m_bandEnd - m_firstBuffered) EmitBilevelBand();
    DropConsumedLines();
}

void CImageReader::DropConsumedLines() {
    if (m_keepLine == -1) return;
    const int k = std::min(m_keepLine - m_firstBuffered, m_lineStarts.GetSize() - 1);
    if (k <= 0) return;
    const int words = m_lineStarts[k];
    m_runs.RemoveAt(0, words);
    m_lineStarts.RemoveAt(0, k);
    for (int32_t& start : m_lineStarts) start -= words;
    m_firstBuffered += k;
}

void CImageReader::EmitBilevelBand() {
    READER_CHECK(m_keepLine != -1 && m_firstBuffered <= m_keepLine);
    READER_CHECK(m_lineStarts.GetSize() > m_bandEnd - m_firstBuffered);
    const int a = m_lineStarts[m_bandFirst - m_firstBuffered];
    const int b = m_lineStarts[m_bandEnd - m_firstBuffered];
    Mrw::CPtr<CRLEImageData> band(CRLEImageData::Create(b - a));
    band->SetSize(m_width, m_bandEnd - m_bandFirst);
    if (b > a) std::memcpy(band->Words(), m_runs.GetBuffer() + a, size_t(b - a) * sizeof(uint32_t));
    const int oldKeep = m_keepLine;
    m_keepLine = -1;
    ProcessBilevelBand(band);
    CheckNewKeepLine(oldKeep);
}

// Gray.

void CImageReader::ResetGray() {
    READER_CHECK(m_keepLine != -1);
    m_streamPos = -int64_t(m_width) * m_bandFirst;
    m_grayBand = NewGrayBand(int64_t(m_width) * (m_bandEnd - m_bandFirst), m_width, m_bandEnd - m_bandFirst,
                             m_resolution);
    m_pending.SetSize(0);
    m_pending.SetSize((m_bandFirst - m_keepLine) * m_width);
}

void CImageReader::AddGrayData(const uint8_t* data, int byteCount) {
    int64_t count = byteCount;
    while (m_keepLine != -1) {
        const int64_t pendingSize = m_pending.GetSize();
        WindowCopy(m_streamPos, -pendingSize, 0, data, count, m_pending.GetBuffer() + pendingSize);
        const int64_t bandSize = m_grayBand->DataSize();
        WindowCopy(m_streamPos, 0, bandSize, data, count, m_grayBand->Data());
        if (bandSize > m_streamPos) return;
        Mrw::CPtr<CGrayImageBody> band = m_grayBand;
        m_grayBand = nullptr;
        const int oldKeep = m_keepLine, oldFirst = m_bandFirst;
        m_keepLine = -1;
        // A re-banded body may hold lines past its end that were streamed already; the
        // derived class sees exactly its lines.
        const int64_t exact = int64_t(band->width) * band->height;
        if (band->DataSize() > exact) {
            Mrw::CPtr<CGrayImageBody> trimmed = NewGrayBand(exact, band->width, band->height, band->resolution);
            if (exact > 0) std::memcpy(trimmed->Data(), band->Data(), size_t(exact));
            ProcessGrayBand(trimmed);
        } else {
            ProcessGrayBand(band);
        }
        CheckNewKeepLine(oldKeep);
        if (m_keepLine != -1) Reband(oldFirst, band);
    }
}

void CImageReader::Reband(int oldFirst, const Mrw::CPtr<CGrayImageBody>& oldBand) {
    READER_CHECK(m_keepLine != -1);
    const int64_t w = m_width;
    const int64_t oldSize = oldBand->DataSize();
    const int64_t newSize = std::max(w * (m_bandEnd - m_bandFirst), oldSize + (oldFirst - m_bandFirst) * w);
    m_grayBand = NewGrayBand(newSize, m_width, m_bandEnd - m_bandFirst, m_resolution);

    const int64_t oldPendingSize = m_pending.GetSize();
    const int64_t firstOld = (oldFirst - m_bandFirst) * w - oldPendingSize;
    m_streamPos = firstOld;
    {
        const uint8_t* p = m_pending.GetBuffer();
        int64_t n = oldPendingSize;
        WindowCopy(m_streamPos, 0, newSize, p, n, m_grayBand->Data());
        READER_CHECK(n == 0);
        p = oldBand->Data();
        n = oldSize;
        WindowCopy(m_streamPos, 0, newSize, p, n, m_grayBand->Data());
        READER_CHECK(n == 0);
    }

    const int64_t newPendingSize = (m_bandFirst - m_keepLine) * w;
    READER_CHECK(firstOld <= -newPendingSize);
    if (newPendingSize > INT32_MAX) Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, u"gray band too large"_us);
    Mrw::CFastArray<uint8_t, 1> pending;
    pending.SetSize(int(newPendingSize));
    int64_t pos = firstOld;
    const uint8_t* p = m_pending.GetBuffer();
    int64_t n = oldPendingSize;
    WindowCopy(pos, -newPendingSize, 0, p, n, pending.GetBuffer() + newPendingSize);
    if (n == 0) {
        p = oldBand->Data();
        n = oldSize;
        WindowCopy(pos, -newPendingSize, 0, p, n, pending.GetBuffer() + newPendingSize);
    }
    READER_CHECK(pos <= m_streamPos);
    m_pending = std::move(pending);
}

// The whole-region reader.

Mrw::CPtr<CRLEImageData> CSimpleImageReader::ReadWholeImage(IRecognizerImageSource& source,
                                                            const IRecognizerRegion& region, int parameter) {
    READER_CHECK(IsIdle());
    const Mrw::CRect rect = region.GetRect();
    if (rect.bottom <= rect.top) Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, u"region of no height"_us);
    m_result = nullptr;
    RequestBand(0, 0, rect.bottom - rect.top);
    ReadImage(false, source, region, parameter);
    READER_CHECK(m_result);
    Mrw::CPtr<CRLEImageData> result = m_result;
    m_result = nullptr;
    return result;
}

void CSimpleImageReader::ProcessGrayBand(const Mrw::CPtr<CGrayImageBody>&) { ReaderError(__LINE__); }

void CSimpleImageReader::ProcessBilevelBand(const Mrw::CPtr<CRLEImageData>& band) { m_result = band; }

Mrw::CPtr<CGrayImageBody> DoubleLowResolutionGray(const Mrw::CPtr<CGrayImageBody>& body, bool& doubled) {
    doubled = false;
    if (!body || body->resolution >= 250 || 2 * int64_t(body->width) >= 32767 || 2 * int64_t(body->height) >= 32767)
        return body;
    CGrayImage source(body);
    CGrayImage twice = CGrayImage::CreateDoubled(source);
    doubled = true;
    return twice;
}
