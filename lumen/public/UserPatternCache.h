// What the parameters pool and the tips need of a user pattern cache, and the stand-in
// cache used until the pattern cache itself is built.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Object.h"

// A user pattern cache, read and written through an archive in the user patterns file
// format. Not thread-safe.
class IUserPatternCache : public virtual Mrw::IObject {
public:
    // Bit 0: converted from an older file version on load, or modified since.
    virtual uint32_t GetState() const = 0;
    // Clears the modified bit.
    virtual void ClearModified() = 0;
    virtual bool HasPatterns() const = 0;
    // Whether a pattern marked as in use belongs to the text type.
    virtual bool HasUsedPatternOfTextType(int textType) const = 0;
};

// Makes a new empty cache. The default makes a CUserPatternCacheStandIn; the pattern cache
// installs its own. Not thread-safe: set at start-up.
using CreateUserPatternCacheFunction = Mrw::CPtr<IUserPatternCache> (*)();
void SetCreateUserPatternCacheFunction(CreateUserPatternCacheFunction create) noexcept;
Mrw::CPtr<IUserPatternCache> CreateUserPatternCache();

// Keeps the file's bytes as they are: reading takes every byte left, writing puts them back.
// Changing the bytes sets the modified bit.
class CUserPatternCacheStandIn : public IUserPatternCache {
public:
    uint32_t GetState() const override { return m_state; }
    void ClearModified() override { m_state &= ~1u; }
    bool HasPatterns() const override { return !m_bytes.empty(); }
    bool HasUsedPatternOfTextType(int) const override { return false; }
    void Serialize(Mrw::CArchive& archive) override;

    const std::vector<uint8_t>& Bytes() const noexcept { return m_bytes; }
    void SetBytes(std::vector<uint8_t> bytes) {
        m_bytes = std::move(bytes);
        m_state |= 1u;
    }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_state = 0;
};
