#include "lumen/LineFrag/TeacherInformation.h"

#include "platform/Marrow/Exception.h"

namespace LineFrag {

CSessionTeachingEnvironment::CSessionTeachingEnvironment() { m_graphemes.Clear(); }
bool CSessionTeachingEnvironment::IsMirrored() const { return false; }
bool CSessionTeachingEnvironment::RestrictsTextLookups() const { return false; }
Mrw::CUnicodeString CSessionTeachingEnvironment::GetUserPatternText() const { return {}; }
CCache* CSessionTeachingEnvironment::GetUserPatternCache(bool) const { return nullptr; }
void CSessionTeachingEnvironment::SetSavePatterns(bool) {}
int CSessionTeachingEnvironment::GetReferenceHeight(const CLine&) const { return 0; }
int CSessionTeachingEnvironment::GetOmnifontDistance(const CLine&, const CMetricImage&, int) const { return -1; }
const CGrayImage* CSessionTeachingEnvironment::GetLineGray(const CLine&) const { return nullptr; }

CTeacherInformation::CTeacherInformation(const std::vector<CImageRecognizer*>& candidates, int index, int flags,
                                         ITeachingEnvironment& environment)
    : m_creationManager(Mrw::GetCurrentMemoryManager()), m_environment(&environment), m_line(nullptr),
      m_candidates(candidates), m_flags(flags)
{
    (void)index;
    MRW_INTERNAL_ERROR();
}
CTeacherInformation::~CTeacherInformation() = default;
Mrw::CPtr<CDibBitmap> CTeacherInformation::CreateImageBitmap() const { MRW_INTERNAL_ERROR(); }
Mrw::CRect CTeacherInformation::GetFragmentRect() const { MRW_INTERNAL_ERROR(); }
Mrw::CRect CTeacherInformation::GetImageRect() const { MRW_INTERNAL_ERROR(); }
void CTeacherInformation::SelectPrevious() { MRW_INTERNAL_ERROR(); }
void CTeacherInformation::SelectNext() { MRW_INTERNAL_ERROR(); }
bool CTeacherInformation::HasPrevious() const { MRW_INTERNAL_ERROR(); }
bool CTeacherInformation::HasNext() const { MRW_INTERNAL_ERROR(); }
void CTeacherInformation::SetFragmentRect(const Mrw::CRect&) { MRW_INTERNAL_ERROR(); }
Mrw::CUnicodeSet CTeacherInformation::GetAllowedCharacters() const { MRW_INTERNAL_ERROR(); }
bool CTeacherInformation::SetName(const Mrw::CUnicodeString&) { MRW_INTERNAL_ERROR(); }
int CTeacherInformation::GraphemeFromText(const Mrw::CUnicodeString&, bool) { MRW_INTERNAL_ERROR(); }
int CTeacherInformation::ChooseGraphemeByOmnifont(const CGraphemeSet&) const { MRW_INTERNAL_ERROR(); }

void FillTeachResult(const CTeacherInformation&, TeachResult&) { MRW_INTERNAL_ERROR(); }

}  // namespace LineFrag
