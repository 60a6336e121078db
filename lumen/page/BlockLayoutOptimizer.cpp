// The block layout optimizer.
#include "lumen/page/BlockLayoutOptimizer.h"

#include <cstdlib>

#include "lumen/page/ImageReader.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Format.h"
#include "platform/Marrow/ObjectFactory.h"

using Mrw::operator""_us;

namespace {

constexpr const char* kSource = "Lumen/BlockLayoutOptimizer";

[[noreturn]] void LayoutError(int line) { Mrw::GenerateInternalError(kSource, line); }

int LineCount(IRecognizerBlock& block) {
    Mrw::CPtr<IRecognizerObjectList<IRecognizerBlockLine>> lines = block.GetLines();
    return lines ? lines->GetCount() : 0;
}

Mrw::CPtr<IRecognizerBlockLine> GetLine(IRecognizerBlock& block, int j) {
    Mrw::CPtr<IRecognizerBlockLine> line = block.GetLines()->GetAt(j);
    if (!line) LayoutError(__LINE__);
    return line;
}

}  // namespace

CBlockLayoutOptimizer::CBlockLayoutOptimizer(const CRecognizerBlocks& blocks, const IPageParams& params,
                                             Mrw::IMemoryManager* hostManager)
    : m_hostManager(hostManager), m_params(params) {
    for (int i = 0; i < blocks.GetSize(); ++i) {
        if (!blocks[i]) LayoutError(__LINE__);
        m_blocks.Add(blocks[i]);
    }
    BuildLineRecords();
    HarmonizeScales();
    BuildBlockTables();
}

int CBlockLayoutOptimizer::PageExponent(int resolution) {
    if (resolution <= 0)
        Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, Mrw::Format("resolution %d", resolution));
    int g = 0;
    for (int64_t r = resolution; r < 295; r *= 2) ++g;
    return g;
}

int CBlockLayoutOptimizer::LineScale(int height, int g, int limit) {
    int64_t h = int64_t(height) << g;
    int scale;
    if (h <= 14) {
        scale = g + 1;
    } else if (h < 60) {
        scale = g;
    } else {
        scale = g;
        while (h >= 60) {
            h /= 2;
            --scale;
        }
    }
    return std::min(scale, limit);
}

void CBlockLayoutOptimizer::BuildLineRecords() {
    const int count = m_blocks.GetSize();
    if (count == 0) return;
    int resolution = 0;
    for (int i = 0; i < count; ++i) {
        if (LineCount(*m_blocks[i]) == 0) continue;
        Mrw::CPtr<IRecognizerImageSource> source = m_blocks[i]->GetImageSource();
        if (!source) LayoutError(__LINE__);
        const int r = source->GetResolution();
        if (r <= 0) Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, Mrw::Format("resolution %d", r));
        if (resolution == 0)
            resolution = r;
        else if (r != resolution)
            LayoutError(__LINE__);
    }
    if (resolution == 0) return;
    const int g = PageExponent(resolution);

    for (int i = 0; i < count; ++i) {
        IRecognizerBlock& block = *m_blocks[i];
        const int n = LineCount(block);
        if (n == 0) continue;
        Mrw::CPtr<IRecognizerImageSource> source = block.GetImageSource();
        const int64_t w = source->GetWidth(), h = source->GetHeight();
        if (w <= 0 || h <= 0)
            Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, Mrw::Format("image size %d x %d", int(w), int(h)));
        int m = 0;
        while ((w << (m + 1)) < 32767 && (h << (m + 1)) < 32767) ++m;
        const uint32_t flags = m_params.GetParams(block.GetParamsHandle()).GetFlags();
        for (int j = 0; j < n; ++j) {
            Mrw::CPtr<IRecognizerBlockLine> line = GetLine(block, j);
            CLayoutLineRecord record;
            record.height = line->B() - line->U();
            record.scale = LineScale(record.height, g, m);
            record.limit = m;
            record.continues = ((line->GetFlags() & 1) != 0 || (flags & 0x40) != 0) ? 0 : 1;
            m_records.Add(record);
        }
        const bool mayJoin = (flags & (0x40 | 0x200)) == 0 && i + 1 < count && CanJoinBlocks(block, *m_blocks[i + 1]);
        if (!mayJoin) m_records[m_records.GetSize() - 1].continues = 0;
    }
}

bool CBlockLayoutOptimizer::CanJoinBlocks(IRecognizerBlock& a, IRecognizerBlock& b) const {
    const IRecognizerParams& pa = m_params.GetParams(a.GetParamsHandle());
    const IRecognizerParams& pb = m_params.GetParams(b.GetParamsHandle());
    return pa.GetTextTypeCode() == pb.GetTextTypeCode() &&
           m_params.SamePatterns(a.GetParamsHandle(), b.GetParamsHandle()) && pa.GetName() == pb.GetName() &&
           (pa.GetFlags() & 0x100) == (pb.GetFlags() & 0x100);
}

void CBlockLayoutOptimizer::HarmonizeScales() {
    Mrw::CArray<CLayoutLineRecord>& r = m_records;
    const int n = r.GetSize();
    for (int i = 0; i + 1 < n; ++i) {
        const int64_t h0 = r[i].height, h1 = r[i + 1].height;
        if (5 * h0 > 9 * h1 || 5 * h1 > 9 * h0 || std::abs(r[i].scale - r[i + 1].scale) > 1) r[i].continues = 0;
    }
    for (int p = 0; p < n - 1;) {
        int q = p;
        while (q < n - 1 && r[q].continues != 0) ++q;
        const int c = q - p + 1;
        int sum = 0;
        for (int k = p; k <= q; ++k) sum += r[k].scale;
        const int avg = (sum > 0 ? sum + c / 2 : sum - c / 2) / c;
        for (int k = p; k <= q; ++k) {
            if (std::abs(r[k].scale - avg) <= 1) r[k].scale = std::min(avg, r[k].limit);
            if (k > p && r[k].scale != r[k - 1].scale) r[k - 1].continues = 0;
        }
        p = q + 1;
    }
}

void CBlockLayoutOptimizer::BuildBlockTables() {
    Mrw::CArray<Mrw::CPtr<IRecognizerBlock>> kept;
    int total = 0;
    for (int i = 0; i < m_blocks.GetSize(); ++i) {
        IRecognizerBlock& block = *m_blocks[i];
        const int n = LineCount(block);
        Mrw::CPtr<IRecognizerBlockText> text = block.GetText();
        if (!text) LayoutError(__LINE__);
        if (n == 0) {
            text->SetState(2);
            continue;
        }
        text->SetState(0);
        const int keptIndex = kept.Add(m_blocks[i]);
        m_hostIndex.Add(i);
        for (int j = 0; j < n; ++j) m_lineBlock.Add(keptIndex);
        m_firstLine.Add(total);
        total += n;
    }
    m_blocks = std::move(kept);
}

Mrw::CPtr<IRecognizerObjectList<IRecognizerTextWord>> CBlockLayoutOptimizer::ResultWords(int lineNumber) {
    const int n = lineNumber - 1;
    if (n < 0 || n >= m_lineBlock.GetSize()) LayoutError(__LINE__);
    const int b = m_lineBlock[n];
    const int j = n - m_firstLine[b];
    Mrw::CPtr<IRecognizerBlockText> text = m_blocks[b]->GetText();
    Mrw::CPtr<IRecognizerObjectList<IRecognizerTextLine>> lines = text->GetLines();
    if (!lines) LayoutError(__LINE__);
    while (lines->GetCount() <= j)
        lines->InsertAt(Mrw::DoCreateObject<IRecognizerTextLine>(u"RecognizerTextLine"_us), lines->GetCount());
    Mrw::CPtr<IRecognizerTextLine> line = lines->GetAt(j);
    if (!line) LayoutError(__LINE__);
    Mrw::CPtr<IRecognizerObjectList<IRecognizerTextWord>> words = line->GetWords();
    if (!words) LayoutError(__LINE__);
    return words;
}

namespace {

int FindWord(const IRecognizerObjectList<IRecognizerTextWord>& words, const IRecognizerTextWord* word) {
    for (int i = 0; i < words.GetCount(); ++i)
        if (words.GetAt(i).Get() == word) return i;
    return -1;
}

}  // namespace

Mrw::CPtr<IRecognizerTextWord> CBlockLayoutOptimizer::InsertWord(int lineNumber, IRecognizerTextWord* after) {
    Mrw::CMemoryManagerSwitcher switcher(m_hostManager);
    Mrw::CPtr<IRecognizerObjectList<IRecognizerTextWord>> words = ResultWords(lineNumber);
    int index = 0;
    if (after != nullptr) {
        index = FindWord(*words, after);
        if (index < 0) LayoutError(__LINE__);
        ++index;
    }
    Mrw::CPtr<IRecognizerTextWord> word = Mrw::DoCreateObject<IRecognizerTextWord>(u"RecognizerTextWord"_us);
    words->InsertAt(word, index);
    return word;
}

void CBlockLayoutOptimizer::RemoveWord(int lineNumber, IRecognizerTextWord* word) {
    Mrw::CMemoryManagerSwitcher switcher(m_hostManager);
    Mrw::CPtr<IRecognizerObjectList<IRecognizerTextWord>> words = ResultWords(lineNumber);
    const int index = FindWord(*words, word);
    if (index < 0) LayoutError(__LINE__);
    words->RemoveAt(index);
}

void CBlockLayoutOptimizer::WriteLinesOnly() {
    Mrw::CMemoryManagerSwitcher switcher(m_hostManager);
    for (int b = 0; b < m_blocks.GetSize(); ++b) {
        IRecognizerBlock& block = *m_blocks[b];
        Mrw::CPtr<IRecognizerRegions> regions = block.GetRegions();
        if (!regions) LayoutError(__LINE__);
        const int n = LineCount(block);
        for (int j = 0; j < n; ++j) {
            Mrw::CPtr<IRecognizerBlockLine> line = GetLine(block, j);
            const int32_t u = line->U(), base = line->B(), l = line->L(), r = line->R();
            const Mrw::CUnicodeString text = Mrw::Format("Line:U=%d,B=%d,H=%d,UB=%d,LB=%d,L=%d,R=%d", u, base,
                                                         base - u, line->UB(), line->LB(), l, r);
            Mrw::CPtr<IRecognizerRegion> region = regions->Create();
            if (!region) LayoutError(__LINE__);
            region->SetRect(l, u, r, base);
            WriteLineWord(b, j, text, *region);
        }
        Mrw::CPtr<IRecognizerObjectList<IRecognizerDropCap>> caps = block.GetDropCaps();
        for (int k = 0; caps && k < caps->GetCount(); ++k) {
            Mrw::CPtr<IRecognizerDropCap> cap = caps->GetAt(k);
            if (!cap) LayoutError(__LINE__);
            Mrw::CPtr<IRecognizerRegion> region = cap->GetRegion();
            if (!region) LayoutError(__LINE__);
            const int index = cap->GetLineIndex();
            if (index < 0 || index >= n)
                Mrw::GenerateCheck(ERR_LU_BAD_PAGE_INPUT, Mrw::Format("drop capital of line %d", index));
            const Mrw::CRect rect = region->GetRect();
            const Mrw::CUnicodeString text =
                Mrw::Format("DropCap:%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
            WriteLineWord(b, index, text, *region);
        }
        block.GetText()->SetState(2);
    }
}

void CBlockLayoutOptimizer::WriteLineWord(int b, int j, const Mrw::CUnicodeString& text, IRecognizerRegion& region) {
    const int lineNumber = m_firstLine[b] + j + 1;
    Mrw::CPtr<IRecognizerTextWord> word = InsertWord(lineNumber, nullptr);
    Mrw::CPtr<IRecognizerTextWordVariant> variant =
        Mrw::DoCreateObject<IRecognizerTextWordVariant>(u"RecognizerTextWordVariant"_us);
    Mrw::CPtr<IRecognizerObjectList<IRecognizerTextWordVariant>> variants = word->GetVariants();
    if (!variants) LayoutError(__LINE__);
    variants->InsertAt(variant, variants->GetCount());
    Mrw::CPtr<IRecognizerBlockLine> line = GetLine(*m_blocks[b], j);
    variant->SetMeasures(1, 1, 0, 1);
    variant->SetBaseLine(line->B());
    variant->SetHeight(line->B() - line->U(), false);
    variant->SetPosition(0, 0, 0);
    variant->SetCoreLength(1);
    variant->SetName(Mrw::Format("Line %d", lineNumber));
    Mrw::CPtr<IRecognizerCharacterList> characters = variant->GetCharacters();
    if (!characters) LayoutError(__LINE__);
    const Mrw::CRect rect = region.GetRect();
    const uint16_t language = uint16_t(LangInfo::GetUserDefaultLanguage());
    for (int i = 0; i < text.Length(); ++i) {
        CRecognizerCharacter c;
        c.character = text[i];
        c.language = language;
        c.weight = 55;
        c.secondCode = 0;
        c.flags = 0x200;
        c.left = rect.left;
        c.top = rect.top;
        c.right = rect.right;
        c.bottom = rect.bottom;
        c.alternativePosition = 0;
        c.readingWeight = 0;
        c.alternativeValue = 55;
        c.letterWeight1 = 0;
        c.letterWeight2 = 0;
        c.size = 1;
        c.width = 1;
        c.readingIndex = -1;
        characters->SetCharacter(i, c);
    }
}
