// The item of one cached pattern. It keeps the pattern's id and finds the pattern again on each
// call, so an item outliving its pattern is harmless.
#pragma once

#include "lumen/LineFrag/Cache.h"
#include "lumen/public/UserPatternItem.h"

class CUserPatternItem : public IUserPatternItem {
public:
    CUserPatternItem(CCache& cache, int32_t id) : m_cache(&cache), m_id(id) {}

    // Items are not stored: the object library's internal error.
    void Serialize(Mrw::CArchive& archive) override;
    Mrw::CUnicodeString GetName() const override;
    int32_t GetFlags() const override;
    Mrw::CPtr<CDibBitmap> GetBitmap(int width, int height) const override;
    int32_t GetId() const override { return m_id; }
    bool SetName(const Mrw::CUnicodeString& name) override;
    void SetFlags(int32_t value, int32_t mask) override;
    Mrw::CUnicodeString GetComment() const override { return Mrw::CUnicodeString(); }

private:
    CCachePattern* Pattern() const { return m_cache->FindPatternById(m_id); }

    Mrw::CPtr<CCache> m_cache;
    int32_t m_id;
};
