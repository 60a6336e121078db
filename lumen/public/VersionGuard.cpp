// Version guards and the switch of their check.
#include "lumen/public/VersionGuard.h"

#include <atomic>

#include "lumen/engine/MessageIds.h"
#include "platform/Marrow/Format.h"

namespace {

std::atomic<bool> g_checkOn{true};

uint32_t High(CEngineVersion v) { return static_cast<uint32_t>(v >> 32); }
uint32_t Low(CEngineVersion v) { return static_cast<uint32_t>(v); }

}  // namespace

bool IsVersionCheckOn() noexcept { return g_checkOn.load(std::memory_order_acquire); }

bool CVersionGuardControl::SetCheck(bool on) { return g_checkOn.exchange(on, std::memory_order_acq_rel); }

void CVersionGuard::GetRange(int index, CEngineVersion& minimum, CEngineVersion& maximum) const {
    const CVersionRange& range = m_ranges[index];
    minimum = range.minimum;
    maximum = range.maximum;
}

void CVersionGuard::AddRange(CEngineVersion minimum, CEngineVersion maximum) {
    m_ranges.Add(CVersionRange{minimum, maximum});
}

void CVersionGuard::RemoveRange(int index) {
    MRW_ASSERT(index >= 0 && index < m_ranges.GetSize());
    m_ranges.RemoveAt(index);
}

bool CVersionGuard::Admits() const {
    if (m_ranges.IsEmpty()) return true;
    for (int i = 0; i < m_ranges.GetSize(); ++i) {
        const CVersionRange& range = m_ranges[i];
        if (range.minimum > kEngineVersion) continue;
        if (range.maximum >= kEngineVersion) return true;
    }
    return false;
}

void CVersionGuard::Serialize(Mrw::CArchive& archive) {
    if (archive.IsStoring()) {
        archive.WriteSmallValue(0);
        m_attributes.Serialize(archive);
        archive.WriteSmallValue(m_ranges.GetSize());
        for (int i = 0; i < m_ranges.GetSize(); ++i) {
            const CVersionRange& range = m_ranges[i];
            archive.WriteInt<uint32_t>(Low(range.minimum));
            archive.WriteInt<uint32_t>(High(range.minimum));
            archive.WriteInt<uint32_t>(Low(range.maximum));
            archive.WriteInt<uint32_t>(High(range.maximum));
        }
        return;
    }
    if (archive.ReadSmallValue() != 0) archive.ThrowBadVersion();
    m_attributes.Serialize(archive);
    const std::size_t count = archive.ReadCount(16);
    Mrw::CArray<CVersionRange> ranges;
    ranges.SetBufferSize(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        CVersionRange range;
        const uint32_t minLow = archive.ReadInt<uint32_t>();
        const uint32_t minHigh = archive.ReadInt<uint32_t>();
        const uint32_t maxLow = archive.ReadInt<uint32_t>();
        const uint32_t maxHigh = archive.ReadInt<uint32_t>();
        range.minimum = (static_cast<uint64_t>(minHigh) << 32) | minLow;
        range.maximum = (static_cast<uint64_t>(maxHigh) << 32) | maxLow;
        ranges.Add(range);
    }
    m_ranges = std::move(ranges);
    if (IsVersionCheckOn() && !Admits())
        Mrw::GenerateCheck(ERR_LU_OBJECT_PROTECTED_AGAINST_VERSION.Get(),
                           Mrw::Format(u"%d.%d.%d.%d", 8, 0, 0, 1126));
}
