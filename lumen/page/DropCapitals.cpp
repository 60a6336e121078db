#include "lumen/page/DropCapitals.h"

#include <algorithm>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/classifiers/ClassifierInterfaces.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/ImageReader.h"
#include "lumen/page/LineServices.h"
#include "lumen/public/RecognizerContext.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "lumen/public/Session.h"
#include "platform/Marrow/Exception.h"

using Mrw::operator""_us;

namespace DropCapitals {
namespace {

std::vector<SDropCapital> g_page;
int g_firstLine = 1;

// Among the records of a block's line, the one reaching furthest right (the first on ties).
const SDropCapital* Lookup(int blockIndex, int lineIndex)
{
    const SDropCapital* best = nullptr;
    for (const SDropCapital& d : g_page)
        if (d.block == blockIndex && d.line == lineIndex && (best == nullptr || d.rect.right > best->rect.right)) best = &d;
    return best;
}

bool HasEmptyRow(const CRLEImage& image)
{
    // Rows without runs show as rows whose black box is empty.
    for (int y = 0; y < image.GetHeight(); ++y)
        if (image.CountBlackPixelsInRect(Mrw::CRect(0, y, image.GetWidth(), y + 1)) == 0) return true;
    return false;
}

}  // namespace

bool IsCandidate(const CRLEImage& image, const Mrw::CRect& regionRect, bool anySize, Mrw::CRect& box, CRLEImage& cropped)
{
    if (image.IsEmpty()) return false;
    if (image.GetWidth() != regionRect.Width() || image.GetHeight() != regionRect.Height())
        Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, u"a drop capital's image differs in size from its region"_us);
    const Mrw::CRect black = image.GetBlackBox();
    if (black.IsRectEmpty()) return false;
    const int bw = black.Width(), bh = black.Height();
    if (!anySize && (2 * (regionRect.Width() - bw) > bw || 2 * (regionRect.Height() - bh) > bh)) return false;
    cropped = image.CropToRect(black);
    if (HasEmptyRow(cropped)) return false;
    box = Mrw::CRect(black.left + regionRect.left, black.top + regionRect.top, black.right + regionRect.left,
                     black.bottom + regionRect.top);
    return true;
}

bool WantsOmnifont(int width, int height) { return width < 3 * height && height < 3 * width; }

bool Accepts(const CShortRecResult& result, const std::u16string& alphabet)
{
    if (result.IsEmpty()) return false;
    const CRecVariant& best = result[0];
    bool letter = false;
    const CTranslationTable::CEntry& entry = GetGlobalTranslationTable().Get(best.grapheme);
    for (int i = 0; i < entry.count && !letter; ++i) {
        const CTranslation& t = *entry.translations[i];
        if ((t.Flags() & 0x8u) == 0 || (t.Flags() & 0x3u) != 0) continue;
        bool inAlphabet = true;
        for (int k = 0; k < t.Length() && inAlphabet; ++k) inAlphabet = alphabet.find(t.Text()[k]) != std::u16string::npos;
        letter = inAlphabet;
    }
    return best.weight > (letter ? 39 : 42);
}

std::u16string SessionAlphabet(uint32_t paramsHandle)
{
    CRecognizerSession* session = CRecognizerSession::Current();
    if (session == nullptr) return std::u16string();
    const CContextGraphemeSet* graphemes = session->Pool().GetContext(paramsHandle).GetGraphemeSet();
    if (graphemes == nullptr || graphemes->IsEmpty()) return std::u16string();
    std::vector<bool> seen(65536, false);
    std::u16string alphabet;
    const CTranslationTable& table = GetGlobalTranslationTable();
    for (int g = 0; g < CContextGraphemeSet::kLimit; ++g) {
        if (!graphemes->Has(g) || !IsDefinedGrapheme(g)) continue;
        const CTranslationTable::CEntry& entry = table.Get(g);
        for (int i = 0; i < entry.count; ++i)
            for (int k = 0; k < entry.translations[i]->Length(); ++k) {
                const char16_t c = entry.translations[i]->Text()[k];
                if (!seen[c]) alphabet.push_back(c);
                seen[c] = true;
            }
    }
    return alphabet;
}

CShortRecResult Classify(const CRLEImage& image, const Mrw::CRect& rect)
{
    CSingleCharRequest request;
    request.hasImage = true;
    request.image.image = image;
    request.image.rect = rect;
    if (WantsOmnifont(image.GetWidth(), image.GetHeight())) request.extraFlags |= 0x1u;
    if (!setupUseRasterGeometry.IsBuilt() || setupUseRasterGeometry->Get()) request.extraFlags |= 0x2u;
    std::unique_ptr<IAccentsRecognizer> recognizer = CreateAccentsRecognizer(request, nullptr, nullptr);
    recognizer->Run(nullptr, nullptr);
    const int unknown = GetGraphemeByName("UNKNOWN");
    const CGraphemeSet& excluded = Lumen::ModuleConstants().Get<CGraphemeSet>("DropcapGraphemes1");
    std::vector<CClassifierVariant> variants = recognizer->GetVariants();
    // A variant weighs what the better of the raster and omnifont patterns gave it; one that
    // neither weighed keeps the recognizer's weight.
    for (CClassifierVariant& c : variants)
        if (c.patternWeight >= 0) c.weight = c.patternWeight;
    std::stable_sort(variants.begin(), variants.end(),
                     [](const CClassifierVariant& a, const CClassifierVariant& b) { return a.weight > b.weight; });
    CShortRecResult result;
    for (const CClassifierVariant& c : variants) {
        if (c.weight < 30 || c.grapheme == unknown || !IsDefinedGrapheme(c.grapheme)) continue;
        // Marks, punctuation and shapes are never a drop capital, whatever a big blot reads as.
        if (excluded.Has(c.grapheme)) continue;
        if (result.Count() == 8) break;
        CRecVariant v;
        v.grapheme = c.grapheme;
        v.weight = c.weight;
        v.flags = c.flags;
        result.Insert(v);
    }
    return result;
}

std::vector<SDropCapital> Find(uint32_t paramsFlags, IRecognizerBlock& block, int blockIndex, const std::u16string& alphabet)
{
    std::vector<SDropCapital> found;
    if ((paramsFlags & 0x100u) != 0) return found;
    Mrw::CPtr<IRecognizerObjectList<IRecognizerDropCap>> caps = block.GetDropCaps();
    if (!caps) return found;
    Mrw::CPtr<IRecognizerImageSource> source = block.GetImageSource();
    if (!source) MRW_INTERNAL_ERROR();
    for (int k = 0; k < caps->GetCount(); ++k) {
        Mrw::CPtr<IRecognizerDropCap> cap = caps->GetAt(k);
        if (!cap) MRW_INTERNAL_ERROR();
        Mrw::CPtr<IRecognizerRegion> region = cap->GetRegion();
        if (!region) MRW_INTERNAL_ERROR();
        if (region->IsEmpty()) continue;
        CSimpleImageReader reader;
        Mrw::CPtr<CRLEImageData> data = reader.ReadWholeImage(*source, *region, block.GetReadParameter());
        if (!data) continue;
        const CRLEImage image(data.Get());
        SDropCapital record;
        if (!IsCandidate(image, region->GetRect(), false, record.rect, record.image)) continue;
        record.result = Classify(record.image, record.rect);
        if (!Accepts(record.result, alphabet)) continue;
        record.block = blockIndex;
        record.line = cap->GetLineIndex();
        found.push_back(std::move(record));
    }
    return found;
}

void SetPageList(std::vector<SDropCapital> list, int firstLineNumber)
{
    g_page = std::move(list);
    g_firstLine = firstLineNumber;
}
const std::vector<SDropCapital>& GetPageList() { return g_page; }

bool ForLine(int blockIndex, int lineIndex, int scaleShift, int originX, int originY, CShortRecResult& result,
             Mrw::CRect& rect)
{
    const SDropCapital* best = Lookup(blockIndex, lineIndex);
    if (best == nullptr) return false;
    result = best->result;
    auto scale = [scaleShift](int v) { return scaleShift >= 0 ? v * (1 << scaleShift) : v / (1 << -scaleShift); };
    rect = Mrw::CRect(scale(best->rect.left) - originX, scale(best->rect.top) - originY, scale(best->rect.right) - originX,
                      scale(best->rect.bottom) - originY);
    return true;
}

bool ForLine(const CLineRequest& line, CShortRecResult& result, Mrw::CRect& rect, CRLEImage& image)
{
    const int lineIndex = line.lineNumber - g_firstLine;
    if (!ForLine(line.blockIndex, lineIndex, line.blockScale, line.originX, line.originY, result, rect)) return false;
    image = Lookup(line.blockIndex, lineIndex)->image.ScaleByPowerOfTwo(line.blockScale);
    return true;
}

}  // namespace DropCapitals
