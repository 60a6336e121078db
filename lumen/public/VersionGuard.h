// Version guards: tables of engine version ranges that a data object carries, checked when
// the object is loaded, and the process-wide switch of that check.
//
// Archive form of a guard (small values in the archive's compact form, see Archive.h):
//   offset  size  field
//   0       1/5   archive version, a small value, 0
//   v       4     attribute word (32-bit)
//   v+4     1/5   number of ranges n, a small value
//   c       16n   the ranges: minimum low word, minimum high word, maximum low word,
//                 maximum high word (32-bit each)
// A version other than 0 raises ERR_BAD_ARCHIVE_VERSION, a negative count or one that the
// bytes left cannot hold ERR_BAD_ARCHIVE, both with the archive's name.
#pragma once

#include <cstdint>

#include "lumen/public/BinaryAttributes.h"
#include "platform/Marrow/Array.h"

// A version a.b.c.d as one value: (a << 48) | (b << 32) | (c << 16) | d, so that the high
// word (a, b) compares first.
using CEngineVersion = uint64_t;
constexpr CEngineVersion MakeEngineVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (static_cast<uint64_t>((a << 16) | (b & 0xFFFF)) << 32) | ((c << 16) | (d & 0xFFFF));
}
// The version of this engine, which a guard must admit: 8.0.0.1126.
inline constexpr CEngineVersion kEngineVersion = MakeEngineVersion(8, 0, 0, 1126);

struct CVersionRange {
    CEngineVersion minimum = 0;
    CEngineVersion maximum = 0;
};

class IVersionGuard : public IBinaryAttributes {
public:
    // An index outside the table is an internal error.
    virtual void GetRange(int index, CEngineVersion& minimum, CEngineVersion& maximum) const = 0;
    virtual void AddRange(CEngineVersion minimum, CEngineVersion maximum) = 0;
    // Later ranges move down by one.
    virtual void RemoveRange(int index) = 0;
    virtual void RemoveAllRanges() = 0;
};

class IVersionGuardControl : public virtual Mrw::IObject {
public:
    // Sets the process-wide check switch; answers its previous value. Thread-safe.
    virtual bool SetCheck(bool on) = 0;
};

// The guard created by the name "VersionGuard". Not thread-safe.
class CVersionGuard : public IVersionGuard {
public:
    uint32_t GetAttributes() const override { return m_attributes.Get(); }
    uint32_t SetAttributes(uint32_t mask, uint32_t value) override {
        return m_attributes.Set(mask, value);
    }
    void GetRange(int index, CEngineVersion& minimum, CEngineVersion& maximum) const override;
    void AddRange(CEngineVersion minimum, CEngineVersion maximum) override;
    void RemoveRange(int index) override;
    void RemoveAllRanges() override { m_ranges.SetSize(0); }
    int GetRangeCount() const { return m_ranges.GetSize(); }

    // Reads or writes the archive form above. After reading, while the check switch is on,
    // a non-empty table that admits no version up to kEngineVersion in a range reaching it
    // raises ERR_LU_OBJECT_PROTECTED_AGAINST_VERSION with "8.0.0.1126"; the table stays
    // loaded.
    void Serialize(Mrw::CArchive& archive) override;
    // Whether the table admits kEngineVersion (an empty table does).
    bool Admits() const;

private:
    CBinaryAttributes m_attributes;
    Mrw::CArray<CVersionRange> m_ranges;
};

// The switch object created by the name "VersionGuardControl".
class CVersionGuardControl : public IVersionGuardControl {
public:
    bool SetCheck(bool on) override;
};

// The check switch, on at start.
bool IsVersionCheckOn() noexcept;
