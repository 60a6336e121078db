// The 32-bit attribute word shared by several public objects.
#pragma once

#include <cstdint>

#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Object.h"

// An object with an attribute word. Not thread-safe.
class IBinaryAttributes : public virtual Mrw::IObject {
public:
    virtual uint32_t GetAttributes() const = 0;
    // word = (word & ~mask) | value; answers the new word.
    virtual uint32_t SetAttributes(uint32_t mask, uint32_t value) = 0;
};

// The word itself, for implementations. In an archive it is one 32-bit integer.
class CBinaryAttributes {
public:
    uint32_t Get() const noexcept { return m_word; }
    uint32_t Set(uint32_t mask, uint32_t value) noexcept { return m_word = (m_word & ~mask) | value; }
    void Serialize(Mrw::CArchive& archive) {
        if (archive.IsStoring())
            archive.WriteInt<uint32_t>(m_word);
        else
            m_word = archive.ReadInt<uint32_t>();
    }

private:
    uint32_t m_word = 0;
};
