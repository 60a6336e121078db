// Stand-in for the object library's configuration values until the library provides them:
// CSetupBase over a process-wide store of texts by section and name, the cached integer and
// colour values, and the lock that guards every cached value.
#pragma once

#include <cstdint>

#include "platform/Marrow/CriticalSection.h"
#include "platform/Marrow/UnicodeString.h"

namespace Shim {

using namespace ::Mrw;

// Guards every cached configuration value of the process.
extern CCriticalSection cacheSetupSection;

// A named value in the configuration store. GetString answers the empty text for a key the
// store does not hold. Thread-safe.
class CSetupBase {
public:
    CSetupBase(const CUnicodeString& section, const CUnicodeString& name, int setupType);
    virtual ~CSetupBase();
    CSetupBase(const CSetupBase&) = delete;
    CSetupBase& operator=(const CSetupBase&) = delete;

    CUnicodeString GetString() const;
    void SetString(const CUnicodeString& text);
    const CUnicodeString& Section() const noexcept { return m_section; }
    const CUnicodeString& Name() const noexcept { return m_name; }

private:
    CUnicodeString m_section;
    CUnicodeString m_name;
    int m_type;
};

// Writes a text into the store directly, as another process or an edited file would; the
// empty text removes the key. For tests and tools.
void SetSetupStoreText(const CUnicodeString& section, const CUnicodeString& name,
                       const CUnicodeString& text);
// Forgets every stored text.
void ClearSetupStore();

template <class T>
class CSetup;

// An integer value fetched on every Get; a text that is not a decimal or 0x-prefixed
// hexadecimal 32-bit number gives the default.
template <>
class CSetup<int> : public CSetupBase {
public:
    CSetup(const CUnicodeString& section, const CUnicodeString& name, int defaultValue,
           int setupType)
        : CSetupBase(section, name, setupType), m_default(defaultValue) {}
    int Get() const;
    void Set(int value);
    int Default() const noexcept { return m_default; }

private:
    int m_default;
};

// An integer value fetched once per process and then answered from the cache.
template <class T>
class CCacheSetup;

template <>
class CCacheSetup<int> : public CSetup<int> {
public:
    CCacheSetup(const CUnicodeString& section, const CUnicodeString& name, int defaultValue,
                int setupType)
        : CSetup<int>(section, name, defaultValue, setupType) {}
    // The cached path takes no lock; the value is written before the flag, under the lock.
    int Get();
    void Set(int value);

    int m_cachedValue = 0;
    bool m_cached = false;
};

// A colour reference (0x00BBGGRR), cached like the integer value.
class CCacheSetupColor : public CCacheSetup<int> {
public:
    CCacheSetupColor(const CUnicodeString& section, const CUnicodeString& name,
                     uint32_t defaultValue, int setupType)
        : CCacheSetup<int>(section, name, static_cast<int>(defaultValue), setupType) {}
    uint32_t Get() { return static_cast<uint32_t>(CCacheSetup<int>::Get()); }
};

}  // namespace Shim
