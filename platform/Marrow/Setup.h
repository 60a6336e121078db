// Configuration values: named settings read from the configuration store, plain or cached.
//
// The store is one INI file (see IniFile.h). Its path is the environment variable
// LUMEN_CONFIG when that is set and not empty, else "lumen.ini" in the folder of this
// library's own file (which is also the folder of the module and its companions). A value
// lives under its section, exactly as callers write it ("Lumen\Logs" is the section header
// "[Lumen\Logs]"), and its name as the key; both compare without regard to ASCII case.
// A missing file holds nothing; a name that is not a regular file (a FIFO, a device) or a file
// larger than CIniFile::MaxFileBytes is bad input and not read. A file that is bad input is
// reported once with Warning and holds nothing until it changes; writing into it is refused,
// so it is not overwritten.
// The store reads the file again whenever its identity, size or modification time changed.
//
// Text forms:
//   bool    true, yes, on, false, no, off (any ASCII case), or an integer: 0 is false, any
//           other true. Written as "true" or "false".
//   int     decimal with an optional sign, or "0x" and hex digits after the optional sign;
//           the value must fit in 32 signed bits. Written in decimal.
//   colour  a colour reference 0x00BBGGRR, written in the store as an integer 0..0xFFFFFF
//           (decimal or 0x hex, so "0x0000FF" is red), or as "R,G,B" with each part 0..255.
//           Written as "0x" and six hex digits.
// An empty text gives the default. A text that does not parse gives the default and a
// Warning naming the value and the text; nothing raises.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Marrow/CriticalSection.h"
#include "platform/Marrow/UnicodeString.h"

namespace Mrw {

// Guards every cached value: taken to fill or write a cache. Process-wide, never destroyed.
extern CCriticalSection& cacheSetupSection;

// Points the store at path (empty: back to the environment and the default), then clears
// every cache as ResetConfigurationCache does. Thread-safe.
void SetConfigurationFile(const CUnicodeString& path);
// The path of the file the store uses now.
CUnicodeString GetConfigurationFile();
// The same without reading the file (which GetConfigurationFile does when it changed).
CUnicodeString GetConfigurationPath();
// Makes every cached value fetch again at its next Get and the store read its file again
// and look at the environment again. Thread-safe.
void ResetConfigurationCache();

// Values the store answers ahead of its file, held in memory only (a host's settings for the
// pages it runs). A value set twice counts from the last call; removing one that is not set
// does nothing. Each call clears every cache as ResetConfigurationCache does. Thread-safe.
void SetConfigurationOverride(const CUnicodeString& section, const CUnicodeString& name,
                              const CUnicodeString& text);
void RemoveConfigurationOverride(const CUnicodeString& section, const CUnicodeString& name);

// A value's place in the store. Every object is registered, from construction to
// destruction, so that ResetConfigurationCache reaches it. Thread-safe.
class __attribute__((visibility("default"))) CSetupBase {
public:
    // setupType is kept for callers; the one store serves every type.
    CSetupBase(const CUnicodeString& section, const CUnicodeString& name, int setupType = 1);
    CSetupBase(const CSetupBase&) = delete;
    CSetupBase& operator=(const CSetupBase&) = delete;
    virtual ~CSetupBase();

    // The default value as text.
    virtual CUnicodeString GetDefaultString() const = 0;

    const CUnicodeString& Section() const noexcept { return m_section; }
    const CUnicodeString& Name() const noexcept { return m_name; }
    int SetupType() const noexcept { return m_setupType; }

    // The value's text in the store, or empty when the store does not hold it.
    CUnicodeString GetString() const;
    // Whether the store holds the value; its text in text when it does.
    bool FindString(CUnicodeString& text) const;
    // Stores text and writes the file back. Raises the file's errors (see CIniFile::Save)
    // and ERR_BAD_INI_FILE when the file present is bad input.
    void SetString(const CUnicodeString& text);

protected:
    // Forgets a cached value; called by ResetConfigurationCache under cacheSetupSection.
    virtual void ResetCache() noexcept {}
    // Reports a text that does not parse; the default is used.
    void WarnMalformed(const CUnicodeString& text) const;

private:
    friend void ResetConfigurationCache();
    CUnicodeString m_section;
    CUnicodeString m_name;
    int m_setupType;
    CSetupBase* m_prev = nullptr;  // the list of all values
    CSetupBase* m_next = nullptr;
};

// A value fetched from the store at every Get and written at every Set. T is bool, int or
// CUnicodeString. For text, a value present in the store (even empty) is the value.
template <class T>
class __attribute__((visibility("default"))) CSetup : public CSetupBase {
public:
    CSetup(const CUnicodeString& section, const CUnicodeString& name, const T& defaultValue,
           int setupType = 1)
        : CSetupBase(section, name, setupType), m_default(defaultValue) {}

    CUnicodeString GetDefaultString() const override { return ToString(m_default); }
    // The value, with the default when the store holds none or a text that does not parse.
    virtual T Get() const;
    virtual void Set(const T& value);
    // Text to value: the default when the text is empty or does not parse (with a Warning).
    virtual T FromString(const CUnicodeString& text) const;
    virtual CUnicodeString ToString(const T& value) const;

    const T& Default() const noexcept { return m_default; }

protected:
    T m_default;
};

// A value fetched once and then answered from its cache; Set writes the cache and the
// store. T is bool or int. A cached Get takes no lock (the cache is atomic); a miss and a Set
// take cacheSetupSection.
template <class T>
class __attribute__((visibility("default"))) CCacheSetup : public CSetup<T> {
public:
    using CSetup<T>::CSetup;

    T Get() const override;
    void Set(const T& value) override;
    // Whether the cache holds the value.
    bool IsCached() const noexcept { return m_cached.load(std::memory_order_acquire); }

protected:
    void ResetCache() noexcept override { m_cached.store(false, std::memory_order_release); }

private:
    mutable std::atomic<T> m_value{};
    mutable std::atomic<bool> m_cached{false};
};

// A cached colour reference 0x00BBGGRR; its text forms are given at the top of the file.
class __attribute__((visibility("default"))) CCacheSetupColor : public CCacheSetup<int> {
public:
    CCacheSetupColor(const CUnicodeString& section, const CUnicodeString& name,
                     std::uint32_t defaultColor, int setupType = 1);

    int FromString(const CUnicodeString& text) const override;
    CUnicodeString ToString(const int& value) const override;
};

extern template class CSetup<bool>;
extern template class CSetup<int>;
extern template class CSetup<CUnicodeString>;
extern template class CCacheSetup<bool>;
extern template class CCacheSetup<int>;

}  // namespace Mrw
