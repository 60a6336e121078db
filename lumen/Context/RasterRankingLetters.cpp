// The readings' letters kept for the length of one ranking, so that the image rules read each
// reading's fragments once a ranking rather than once a pair of readings compared.
#include "lumen/Context/RasterExperts.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "lumen/LineFrag/ContextVariant.h"

namespace Context {

using LineFrag::CContextVariant;

// A reading's letters, with the storage and length they were read from: a reading moved or
// rebuilt in the same place is read again.
struct CRasterFragmentComparator::SLettersMemo {
    struct SEntry {
        const void* storage = nullptr;
        int length = 0;
        std::vector<Raster::SRasterLetter> letters;
        std::optional<Raster::SZeroSummary> zero;  // made at its first request
    };
    std::unordered_map<const CContextVariant*, SEntry> entries;
};

CRasterFragmentComparator::CRasterFragmentComparator(const IComparatorOwner* owner) noexcept
    : CFragmentComparator(owner)
{
}

CRasterFragmentComparator::~CRasterFragmentComparator() = default;

CRasterFragmentComparator::SLettersMemo& CRasterFragmentComparator::LettersMemo() const
{
    if (m_letters == nullptr) m_letters = std::make_unique<SLettersMemo>();
    return *m_letters;
}

void CRasterFragmentComparator::RankingBoundary(bool begins) noexcept
{
    CFragmentComparator::RankingBoundary(begins);
    // Only the outermost ranking's ends forget: an inner one's readers may still hold letters.
    if (OutermostRanking(begins) && m_letters != nullptr) m_letters->entries.clear();
}

const std::vector<Raster::SRasterLetter>& Raster::RankingLetters(const CRasterFragmentComparator& c,
                                                                 const CContextVariant& v,
                                                                 std::vector<SRasterLetter>& scratch)
{
    if (!c.IsRanking()) {
        scratch = LettersOf(c, v);
        return scratch;
    }
    auto [it, added] = c.LettersMemo().entries.try_emplace(&v);
    CRasterFragmentComparator::SLettersMemo::SEntry& e = it->second;
    if (added || e.storage != v.Letters || e.length != v.Length) {
        e.letters = LettersOf(c, v);
        e.zero.reset();
        e.storage = v.Letters;
        e.length = v.Length;
    }
    return e.letters;
}

const Raster::SZeroSummary& Raster::RankingZeroSummary(const CRasterFragmentComparator& c, const CContextVariant& v,
                                                       std::vector<SRasterLetter>& letters, SZeroSummary& scratch)
{
    const std::vector<SRasterLetter>& read = RankingLetters(c, v, letters);
    if (!c.IsRanking()) {
        scratch = ZeroSummaryOf(read);
        return scratch;
    }
    CRasterFragmentComparator::SLettersMemo::SEntry& e = c.LettersMemo().entries.at(&v);
    if (!e.zero) e.zero = ZeroSummaryOf(read);
    return *e.zero;
}

}  // namespace Context
