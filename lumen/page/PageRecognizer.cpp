// The page recognition driver.
#include "lumen/page/PageRecognizer.h"

#include <utility>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/LanguageIdSet.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/BlockRecognizer.h"
#include "lumen/page/DropCapitals.h"
#include "lumen/page/ImageReader.h"
#include "lumen/page/Line.h"
#include "lumen/page/TextStyle.h"
#include "lumen/public/Tips.h"
#include "platform/Marrow/Format.h"
#include "platform/Marrow/ObjectFactory.h"

using Mrw::operator""_us;

namespace {

constexpr const char* kSource = "Lumen/Pagerec";

[[noreturn]] void DriverError(int line) { Mrw::GenerateInternalError(kSource, line); }

CPageRecognizer* g_current = nullptr;
TextRecognizerMaker g_maker = nullptr;

Mrw::rational PowerOfTwo(int k) {
    if (k >= 0) return Mrw::rational(int64_t(1) << std::min(k, 30), 1);
    return Mrw::rational(1, int64_t(1) << std::min(-k, 30));
}

// Whether one of the languages of params belongs to the Thai group ("@Thai").
bool HasThaiLanguage(const IRecognizerParams& params) {
    const CLanguageIdSet& thai = Lumen::ModuleConstants().Get<CLanguageIdSet>("DraftprnLanguages1");
    const Mrw::CArray<uint16_t> languages = params.GetLanguages();
    for (int i = 0; i < languages.GetSize(); ++i)
        if (thai.Has(languages[i])) return true;
    return false;
}

}  // namespace

Mrw::CUnicodeString CTerminateSignal::GetMessageText() const { DriverError(__LINE__); }

void SetTextRecognizerMaker(TextRecognizerMaker maker) noexcept { g_maker = maker; }
TextRecognizerMaker GetTextRecognizerMaker() noexcept { return g_maker; }

int32_t ScaleByExponent(int32_t v, int k) {
    if (k > 0) return int32_t(int64_t(v) << std::min(k, 30));
    if (k < 0) return int32_t(int64_t(v) / (int64_t(1) << std::min(-k, 31)));
    return v;
}

CPageRecognizer::CPageRecognizer(const IPageParams& params, const CRecognizerBlocks& blocks,
                                 IRecognizerProgressCallback* callback, Mrw::IMemoryManager* hostManager,
                                 ITextRecognizer* recognizer, ILineFactory* factory)
    : m_hostManager(hostManager),
      m_callback(callback),
      m_params(params),
      m_hostBlocks(blocks),
      m_layout(blocks, params, hostManager),
      m_blockImages(size_t(m_layout.GetBlockCount())) {
    if (g_current != nullptr) DriverError(__LINE__);
    if (recognizer == nullptr) {
        if (g_maker != nullptr) m_ownRecognizer = g_maker(m_layout, hostManager);
        if (!m_ownRecognizer) m_ownRecognizer = std::make_unique<CPlainTextRecognizer>();
        recognizer = m_ownRecognizer.get();
    }
    m_recognizer = recognizer;
    if (factory == nullptr) {
        m_ownFactory = std::make_unique<CLineFactory>();
        factory = m_ownFactory.get();
    }
    m_factory = factory;
    g_current = this;
    SetCurrentLineReceiver(this);
}

CPageRecognizer::~CPageRecognizer() {
    g_current = nullptr;
    SetCurrentLineReceiver(nullptr);
}

CPageRecognizer* CPageRecognizer::Current() noexcept { return g_current; }

const CBlockPageImage& CPageRecognizer::GetBlockImage(int i) const {
    if (i < 0 || i >= int(m_blockImages.size())) DriverError(__LINE__);
    return m_blockImages[size_t(i)];
}

CBlockPageImage& CPageRecognizer::GetBlockImage(int i) {
    return const_cast<CBlockPageImage&>(std::as_const(*this).GetBlockImage(i));
}

bool CPageRecognizer::Run() {
    if (setupLinesExtractionOnly->Get()) {
        m_layout.WriteLinesOnly();
        return true;
    }
    CheckPageWarnings();
    const int count = m_layout.GetBlockCount();
    try {
        for (m_blockIndex = 0; m_blockIndex < count; ++m_blockIndex) RecognizeBlock(m_blockIndex);
    } catch (const CTerminateSignal&) {
        // The page stops where it stands; what was written stays.
    }
    m_recognizer->Flush();
    if (m_blockIndex < count) return false;
    m_recognizer->Flush();
    {
        // Whether the cache read many characters is known once the blocks are written.
        const Mrw::CArray<CTipBlock> written = TipBlocks();
        CTipSender(m_callback, m_hostManager, written).CheckFlaggedObjects();
    }
    const int64_t pages = m_recognizer->GetPageCount();
    const int64_t average = pages == 0 ? 0 : m_recognizer->GetPageTotal() / pages;
    m_recognizer->SetPageTotal(average);
    m_recognizer->RunSecondStage(average > 50);
    const Mrw::CArray<CTipBlock> tips = TipBlocks();
    CTipSender sender(m_callback, m_hostManager, tips);
    m_recognizer->SendTips(sender, m_layout);
    return true;
}

// The page warnings before the first block: the resolution and user pattern tips of the
// host's blocks, in the host's order.
void CPageRecognizer::CheckPageWarnings() {
    const Mrw::CArray<CTipBlock> tips = TipBlocks();
    CTipSender sender(m_callback, m_hostManager, tips);
    sender.CheckResolutions();
    sender.CheckUserPatterns();
}

// The tip records of the host's blocks, in the host's order.
Mrw::CArray<CTipBlock> CPageRecognizer::TipBlocks() const {
    Mrw::CArray<CTipBlock> tips;
    for (int i = 0; i < m_hostBlocks.GetSize(); ++i) {
        const IRecognizerBlock& block = *m_hostBlocks[i];
        const IRecognizerParams& params = m_params.GetParams(block.GetParamsHandle());
        CTipBlock tip;
        tip.styleFlags = params.GetStyleFlags();
        tip.textType = params.GetTextTypeCode();
        tip.xDpi = block.GetXResolution();
        tip.yDpi = block.GetYResolution();
        tip.flaggedObjects = size_t(i) < m_cacheCharacters.size() ? m_cacheCharacters[size_t(i)] : 0;
        tip.userPatterns = Mrw::CPtr<IUserPatternCache>(m_params.GetNamedCache(block.GetParamsHandle()));
        tips.Add(tip);
    }
    return tips;
}

void CPageRecognizer::CountCacheCharacters(int i, int count) {
    if (i < 0 || i >= m_layout.GetBlockCount()) return;
    const int host = m_layout.GetHostIndex(i);
    if (host < 0 || host >= m_hostBlocks.GetSize()) return;
    if (m_cacheCharacters.size() < size_t(m_hostBlocks.GetSize())) m_cacheCharacters.resize(size_t(m_hostBlocks.GetSize()), 0);
    m_cacheCharacters[size_t(host)] += count;
}

void CPageRecognizer::RecognizeBlock(int i) {
    IRecognizerBlock& block = m_layout.GetBlock(i);
    IRecognizerParams& params = m_params.GetParams(block.GetParamsHandle());
    // The block's drop capitals, kept for its lines.
    const std::u16string alphabet = DropCapitals::SessionAlphabet(block.GetParamsHandle());
    std::vector<SDropCapital> capitals = DropCapitals::Find(params.GetFlags(), block, i, alphabet);
    {
        Mrw::CPtr<IRecognizerImageSource> source = block.GetImageSource();
        CBlockPageImage& image = m_blockImages[size_t(i)];
        image = CBlockPageImage(Mrw::CRect(0, 0, source->GetWidth(), source->GetHeight()));
        for (const SDropCapital& capital : capitals) image.AddPiece(capital.image, capital.rect.left, capital.rect.top);
    }
    DropCapitals::SetPageList(std::move(capitals), m_lineNumber + 1);
    Mrw::CPtr<IRecognizerBlockText> text = block.GetText();
    text->SetState(1);
    CBlockRecognizer recognizer(params, block, i, m_lineNumber, nullptr);
    m_linesInBlock = 0;
    m_lineStyle = recognizer.GetLineStyle();
    Mrw::CPtr<IRecognizerImageSource> source = block.GetImageSource();
    SetTextRecognizerOptions(params, (source->GetCapabilities() & 1) != 0);
    m_params.SelectBlock(block.GetParamsHandle());
    recognizer.Run(this);
    text->SetState(2);
}

uint32_t CPageRecognizer::TextRecognizerOptions(uint32_t current, const IRecognizerParams& p, bool gray) {
    const uint32_t f = p.GetFlags();
    uint32_t o = current & 0x800FCE17u;
    if (f & 0x8000000) o |= (gray && !p.HasOption(0x800)) ? 0x36F000A0u : 0x125000A0u;
    if ((f & 0x80) || (f & 0x40000)) o |= 0x7FF000E0u;
    static constexpr struct {
        uint32_t option, bits;
    } kOptions[] = {{0x10, 0x20},          {0x20, 0x80},          {0x40, 0x200000},    {0x100, 0x400000},
                    {0x200, 0x800000},     {0x400, 0x1000000},    {0x2000, 0x4000000}, {0x4000, 0x8000000},
                    {0x10000, 0x2000000},  {0x20000, 0x20000000}, {0x1000, 0x40000000}, {0x8000, 0x10000000},
                    {0x80, 0x100000}};
    for (const auto& k : kOptions)
        if (p.HasOption(k.option)) o |= k.bits;
    if (f & 0x40000) o |= 0x3000;
    if (p.HasOption(0x400000)) o |= 0x1000;
    if (p.HasOption(0x800000)) o |= 0x2000;
    if ((f & 0x20) || (f & 0x100)) o |= 0x100;
    return o;
}

void CPageRecognizer::SetTextRecognizerOptions(const IRecognizerParams& params, bool gray) {
    const uint32_t options = TextRecognizerOptions(m_recognizer->GetOptions(), params, gray);
    if (options == m_recognizer->GetOptions()) return;
    m_recognizer->Flush();
    m_recognizer->SetOptions(options);
}

void CPageRecognizer::RecognizeLine(CTopLevelLineImage& line) {
    Mrw::CPtr<CLine> object = CreateLineObject(line);
    {
        // The band joins its block's page image before words of it can be written.
        const CLineGeometry& g = line.GetGeometry();
        m_blockImages[size_t(m_blockIndex)].AddPiece(line.GetRaster(), g.regionLeft + std::max(g.entry.leftLimit, 0),
                                                     g.regionTop + g.entry.upperBound, line.IsRescaled() ? 2 : 1);
    }
    const bool flowEnd = m_layout.GetLineRecord(m_lineNumber).continues == 0;
    if (m_recognizer->AddLine(*object, flowEnd, 1, 1) == 0) DriverError(__LINE__);
    object = nullptr;
    const CLineGeometry& g = line.GetGeometry();
    const int32_t ox = g.regionLeft + std::max(g.entry.leftLimit, 0);
    const int32_t oy = g.regionTop + g.entry.upperBound;
    Mrw::CRect rect(ox + g.entry.extentLeft, oy, ox + g.entry.extentRight, oy + line.GetRasterHeight());
    if (line.IsRescaled()) rect = Mrw::CRect(rect.left / 2, rect.top / 2, rect.right / 2, rect.bottom / 2);
    ReportProgress(rect);
    ++m_lineNumber;
    ++m_linesInBlock;
}

Mrw::CPtr<CLine> CPageRecognizer::CreateLineObject(CTopLevelLineImage& line) {
    IRecognizerBlock& block = m_layout.GetBlock(m_blockIndex);
    const int blockLines = block.GetLines()->GetCount();
    if (m_linesInBlock < 0 || m_linesInBlock >= blockLines || m_lineNumber >= m_layout.GetLineCount())
        DriverError(__LINE__);
    const IRecognizerParams& params = m_params.GetParams(block.GetParamsHandle());
    Mrw::CPtr<IRecognizerImageSource> source = block.GetImageSource();
    const uint32_t flags = params.GetFlags();
    const int blockScale = m_layout.GetLineRecord(m_lineNumber).scale;
    const int lineScale = blockScale - (line.IsRescaled() ? 1 : 0);
    const CLineGeometry& g = line.GetGeometry();
    const CLineEntry& e = g.entry;

    CLineRequest r;
    r.lineNumber = m_lineNumber + 1;
    r.carriedValue = m_carriedValue;
    r.blockIndex = m_blockIndex;
    r.originX = ScaleByExponent(g.regionLeft + std::max(e.leftLimit, 0), lineScale);
    r.originY = ScaleByExponent(g.regionTop + e.upperBound, lineScale);
    // A line needs a base line below its band's top and a height: the host's geometry must
    // give both; a value that only the scale brings below 1 is raised to 1.
    if (e.base - e.upperBound < 1 || e.base - e.top < 1)
        Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT,
                           Mrw::Format("line %d: base line %d, top %d, band top %d", m_lineNumber + 1, e.base,
                                       e.top, e.upperBound));
    r.baseInBand = std::max(1, ScaleByExponent(e.base - e.upperBound, lineScale));
    r.lineHeight = std::max(1, ScaleByExponent(e.base - e.top, lineScale));
    r.rasterWidth = ScaleByExponent(line.GetFilterWidth(), lineScale);
    r.rasterHeight = ScaleByExponent(line.GetFilterHeight(), lineScale);
    r.resolution = Mrw::rational(ScaleByExponent(source->GetResolution(), blockScale), 1);
    r.scale = PowerOfTwo(blockScale);
    r.unit = Mrw::rational(1, 1);
    uint8_t mode = 1;
    if (flags & 2) mode |= 2;
    if (params.GetTextTypeCode() == 0) {
        if (flags & 0x400) mode |= 0x8;
        if (flags & 0x800) mode |= 0x10;
        if (flags & 0x1000) mode |= 0x20;
    }
    if (line.GetFilterFlag(0) != 0) mode |= 0x40;
    r.modeBits = mode;
    uint8_t position = 0;
    if (m_linesInBlock == 0) position |= 1;
    if (m_linesInBlock == blockLines - 1) position |= 2;
    if (source->GetCapabilities() & 4) position |= 4;
    r.positionBits = position;
    r.blockScale = blockScale;
    const Mrw::CPoint point = source->GetPoint();
    r.pointX = point.x;
    r.pointY = point.y;
    r.hostValue = e.hostValue == -1 ? -1 : ScaleByExponent(e.hostValue, blockScale);
    r.style = m_lineStyle;
    if (HasThaiLanguage(params)) r.style |= Lumen::LS_THAI;

    CRLEImage raster = line.GetLineRaster().ScaleByPowerOfTwo(lineScale);
    m_factory->PrepareRaster(r, raster);
    Mrw::CPtr<CLine> object = m_factory->CreateLine(r, raster, &line);
    if (!object) DriverError(__LINE__);
    if (object->GetCarryCount() > 0) m_carriedValue = object->GetCarryValue();
    return object;
}

void CPageRecognizer::ReportProgress(const Mrw::CRect& rect) {
    if (m_callback == nullptr) return;
    Mrw::CPtr<IRegion> region = Mrw::DoCreateObject<IRegion>(u"Region"_us);
    region->AddRect(rect);
    const int percent = m_recognizer->GetPercent(m_layout.GetLineCount());
    bool go;
    {
        Mrw::CMemoryManagerSwitcher switcher(m_hostManager);
        go = m_callback->OnProgress(false, percent, m_layout.GetHostIndex(m_blockIndex), region.Get());
    }
    if (!go) throw CTerminateSignal();
}

bool CPageRecognizer::ReportSecondStageProgress(const Mrw::CRect& rect, int block) {
    if (m_callback == nullptr) return true;
    if (block < 0 || block >= m_layout.GetBlockCount()) DriverError(__LINE__);
    Mrw::CPtr<IRegion> region = Mrw::DoCreateObject<IRegion>(u"Region"_us);
    region->AddRect(rect);
    const int percent = m_recognizer->GetPercent(m_layout.GetLineCount());
    Mrw::CMemoryManagerSwitcher switcher(m_hostManager);
    return m_callback->OnProgress(true, percent, m_layout.GetHostIndex(block), region.Get());
}

bool CPageRecognizer::ReportSecondStageProgress(const CLine& line) {
    if (m_callback == nullptr) return true;
    const CLineRequest& r = line.GetRequest();
    if (r.blockIndex < 0 || r.blockIndex >= m_layout.GetBlockCount()) DriverError(__LINE__);
    const CRLEImage& raster = line.GetRaster();
    const int k = -r.blockScale;
    const Mrw::CRect rect(ScaleByExponent(r.originX, k), ScaleByExponent(r.originY, k),
                          ScaleByExponent(r.originX + raster.GetWidth(), k),
                          ScaleByExponent(r.originY + raster.GetHeight(), k));
    return ReportSecondStageProgress(rect, r.blockIndex);
}

// The plain line services.

int CPlainTextRecognizer::AddLine(CLine& line, bool flowEnd, int a, int b) {
    (void)line, (void)flowEnd, (void)a, (void)b;
    ++m_lines;
    return 1;
}

int CPlainTextRecognizer::GetPercent(int totalLines) const {
    if (totalLines <= 0) return 100;
    return int(std::min<int64_t>(100, int64_t(m_lines) * 100 / totalLines));
}
