#include "lumen/LineFrag/WordContext.h"

#include <atomic>
#include <memory>

#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/LineFrag/LeftContext.h"
#include "lumen/LineFrag/LineFragment.h"
#include "lumen/LineFrag/PathGaps.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Exception.h"
#include "lumen/page/GapHistogram.h"
#include "lumen/page/Line.h"

namespace LineFrag {
namespace {

CWordContextStandIn g_standIn;
IWordContext* g_installed = nullptr;

}  // namespace

namespace {
std::atomic<uint32_t> g_modelSequence{0};
}

// fetch_add returns the old value, so the first model gets 0 and the next 1, even when threads
// construct them together.
CModel::CModel(EModelKind kind) noexcept : m_kind(kind), m_sequence(g_modelSequence.fetch_add(1)) {}

void CModel::AddKind(EModelKind kind)
{
    // A model holds at most two kinds, and they must differ.
    if (m_hasSecond || kind == m_kind) MRW_INTERNAL_ERROR();
    m_second = kind;
    m_hasSecond = true;
}

bool CModel::AcceptsByItself(const CContextVariant&) const { return false; }
bool CModel::ReportsDictionary() const { return false; }

const CModel& EmergencyModel()
{
    static const CModel model(EModelKind::Emergency);
    return model;
}

IWordContext& GetWordContext() { return g_installed != nullptr ? *g_installed : g_standIn; }

IWordContext* SetWordContext(IWordContext* context) noexcept
{
    IWordContext* old = g_installed;
    g_installed = context;
    return old;
}

void CWordContextStandIn::GenerateWordVariants(const CContextFragment& word, const std::vector<SPathItem>& path,
                                               std::vector<CContextVariant>& variants)
{
    if (IsMarkedLanguage() && word.EndsAtHyphenatedLineEnd()) return;
    std::unique_ptr<CContextVariant> v(
        CContextVariant::Create(path.data(), static_cast<int>(path.size()), 0, GetGlobalTranslationTable()));
    if (v == nullptr) return;
    v->Model = &EmergencyModel();
    variants.push_back(std::move(*v));
}

int32_t CWordContextStandIn::ScoreVariants(const CContextFragment&, std::vector<CContextVariant>&) { return 0; }

SHeightStatistics CWordContextStandIn::HeightStatistics(const CLeftContext& context) const
{
    SHeightStatistics s;
    context.Histogram(0).GetStatistics(s);
    return s;
}

SSpaceEstimate CWordContextStandIn::CorrectSpaces(const CLineFragment& fragment, int scale) const
{
    SSpaceEstimate e;
    if (fragment.GetPath().size() < 2) return e;
    CGapHistogram h;
    h.BuildFromPath(CPathGaps(fragment), scale);
    // The best valley is sought only when no clear one is found; if both fail, the default
    // estimate goes back.
    if (!h.FindClearValley() && !h.FindBestValley()) return e;
    if (h.t1 <= 0) return e;
    // Capping t2 at t1 keeps space from exceeding sureSpace: t1 = 10 with t2 = 6 gives 9 and 5,
    // while t2 = 14 or 0 gives 9 for both.
    const int t2 = (h.t2 <= 0 || h.t2 > h.t1) ? h.t1 : h.t2;
    e.sureSpace = h.t1 - 1;
    e.space = t2 - 1;
    e.state = 1;
    e.gapsFound = true;
    return e;
}

}  // namespace LineFrag
