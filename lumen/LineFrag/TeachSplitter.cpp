#include "lumen/LineFrag/TeachSplitter.h"

#include "platform/Marrow/Exception.h"

namespace LineFrag {

namespace {
TeachRequestHook g_teachHook = nullptr;
}

void SetTeachRequestHook(TeachRequestHook hook) noexcept { g_teachHook = hook; }
TeachRequestHook GetTeachRequestHook() noexcept { return g_teachHook; }

}  // namespace LineFrag

CTeachImageSplitter::CTeachImageSplitter(const CGraphBound& cut, int baseLine, LineFrag::IGraphFragment& fragment)
    : CSecondPassSplitter(cut, baseLine, fragment)
{
}

CRasterImageSplitter* CTeachImageSplitter::CreateSuccessor(const CGraphBound& cut)
{
    return new CTeachImageSplitter(cut, GetBaseLine(), GetFragment());
}

void CTeachImageSplitter::SortArcs() { CSecondPassSplitter::SortArcs(); }
bool CTeachImageSplitter::CheckArc(CGLDArc& arc) { return CSecondPassSplitter::CheckArc(arc); }
bool CTeachImageSplitter::OnRollback(const CGLDRollbackException& e) { return CSecondPassSplitter::OnRollback(e); }
void CTeachImageSplitter::OnStart() { CSecondPassSplitter::OnStart(); }
LineFrag::TeachCandidates CTeachImageSplitter::CollectCandidates() { return {}; }
int CTeachImageSplitter::ChoosePreselected(const LineFrag::TeachCandidates&) const { return 0; }
bool CTeachImageSplitter::NeedsTeaching(const LineFrag::TeachCandidates&) const { return false; }
bool CTeachImageSplitter::HasStyleConflictBefore(bool) const { return false; }
bool CTeachImageSplitter::CanSkip() const { return false; }
void CTeachImageSplitter::Teach(int, const LineFrag::TeachCandidates&) {}
void CTeachImageSplitter::ApplyAnswer(const LineFrag::TeachResult&) {}
int CTeachImageSplitter::CompareEdgesForTeaching(const CImageRecognizer&, const CImageRecognizer&) { return 0; }
int CTeachImageSplitter::CompareCompositeReadings(const CImageRecognizer&, const CImageRecognizer&) { return 0; }
CCache* CTeachImageSplitter::LineCache() const { return nullptr; }
