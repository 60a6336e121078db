// The display text of a grapheme for the training dialogs.
#include "lumen/VidOvide/charclasses/GridToNameConverter.h"

#include <atomic>
#include <algorithm>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Lumen {

namespace {

int CaseClass(const Mrw::CUnicodeString& text) {
    if (text.IsEmpty()) return 0;
    char16_t c = text[0];
    if (UnicodeLangInfo::LowercaseLetters.Has(c)) return 1;
    if (UnicodeLangInfo::UppercaseLetters.Has(c)) return 2;
    if (UnicodeLangInfo::TitlecaseLetters.Has(c)) return 3;
    return 0;
}

int64_t Penalty(const Mrw::CUnicodeString& text, const CGridToNameConverter& converter,
                const SGridToNameSources& sources) {
    if (converter.Reference().empty()) return 0;
    int64_t sum = 0;
    for (char16_t c : text.View()) {
        std::vector<int> graphemes = sources.graphemesOf(c);
        int best = 32767;
        for (int g : graphemes) best = std::min(best, sources.penalty(g, converter.Reference()));
        sum += best;
    }
    return sum;
}

int Block(const Mrw::CUnicodeString& text) {
    int largest = 0;
    for (char16_t c : text.View()) largest = std::max<int>(largest, c);
    return largest / 128;
}

bool AllAllowed(const Mrw::CUnicodeString& text, const Mrw::CUnicodeSet& allowed) {
    for (char16_t c : text.View())
        if (!allowed.Has(c)) return false;
    return true;
}

}  // namespace

namespace {
std::atomic<TGridGeometryPenalty> g_geometryPenalty{nullptr};
}

void SetGridGeometryPenalty(TGridGeometryPenalty penalty) noexcept { g_geometryPenalty.store(penalty); }
TGridGeometryPenalty GetGridGeometryPenalty() noexcept { return g_geometryPenalty.load(); }

SGridToNameSources GridToNameTableSources(
    std::function<int(int, const std::vector<int16_t>&)> penalty) {
    SGridToNameSources sources;
    sources.isDefined = [](int grid) { return IsDefinedGrapheme(grid); };
    sources.translations = [](int grid) {
        std::vector<SGridToNameSources::STranslation> list;
        const CTranslationTable::CEntry& entry = GetGlobalTranslationTable().Get(grid);
        for (int i = 0; i < entry.count; ++i) {
            const CTranslation& t = *entry.translations[i];
            list.push_back({Mrw::CUnicodeString(t.Text(), t.Length()), t.Flags()});
        }
        return list;
    };
    sources.graphemesOf = [](char16_t c) {
        CGraphemeSet set;
        CollectGraphemesWithCharacters(GetGlobalTranslationTable(), set,
                                       Mrw::CUnicodeSet(Mrw::CUnicodeString(&c, 1)));
        std::vector<int> graphemes;
        for (int id = set.GetFirst(); id >= 0; id = set.GetNext(id)) graphemes.push_back(id);
        return graphemes;
    };
    if (penalty)
        sources.penalty = std::move(penalty);
    else
        sources.penalty = [](int grid, const std::vector<int16_t>& reference) -> int {
            // The one installed when the penalty is asked, so a later installation counts.
            if (TGridGeometryPenalty installed = GetGridGeometryPenalty()) return installed(grid, reference);
            Mrw::GenerateInternalError(0, u"a geometric reference without a geometry description",
                                       u"", __FILE__, __LINE__);
        };
    return sources;
}

void CGridToNameConverter::SetAllowedCharacters(const Mrw::CUnicodeSet& allowed) {
    m_allowed = allowed - ModuleConstants().Get<Mrw::CUnicodeSet>("ServiceCharacters");
}

Mrw::CUnicodeString ConvertGridToName(int grid, const CGridToNameConverter& converter,
                                      const SGridToNameSources& sources) {
    MRW_ASSERT(sources.isDefined(grid));
    const Mrw::CUnicodeString* best = nullptr;
    std::vector<SGridToNameSources::STranslation> translations = sources.translations(grid);
    for (const auto& t : translations) {
        if ((t.flags & 3) != 0 || (t.flags & 8) == 0 ||
            !AllAllowed(t.text, converter.AllowedCharacters()))
            continue;
        if (!best) {
            best = &t.text;
            continue;
        }
        const Mrw::CUnicodeString& b = *best;
        const Mrw::CUnicodeString& n = t.text;
        int preferred = converter.PreferredCase();
        if (preferred != 0 && (CaseClass(b) == preferred) != (CaseClass(n) == preferred)) {
            if (CaseClass(n) == preferred) best = &t.text;
            continue;
        }
        int64_t pb = Penalty(b, converter, sources), pn = Penalty(n, converter, sources);
        if (pb != pn) {
            if (pn < pb) best = &t.text;
            continue;
        }
        int bb = Block(b), bn = Block(n);
        if (bb != bn) {
            if (bn < bb) best = &t.text;
            continue;
        }
        if (CaseClass(n) == 1 && CaseClass(b) != 1) best = &t.text;
    }
    return best ? *best : Mrw::CUnicodeString();
}

}  // namespace Lumen
