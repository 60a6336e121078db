// Boolean configuration values: fetched on every use (CSetup<bool>) or once per process and
// then answered from the cache (CCacheSetup<bool>).
#pragma once

#include "lumen/engine/SetupShim.h"
#include "platform/Marrow/MemoryManager.h"

namespace Shim {

using namespace ::Mrw;

// Text forms: "1", "true", "yes", "on" and "0", "false", "no", "off", in any case and with
// blanks around; any other text (and an absent key) gives the default. Written as "1" or "0".
template <>
class CSetup<bool> : public CSetupBase {
public:
    CSetup(const CUnicodeString& section, const CUnicodeString& name, bool defaultValue,
           int setupType)
        : CSetupBase(section, name, setupType), m_default(defaultValue) {}
    virtual CUnicodeString DefaultText() const { return ValueToText(m_default); }
    ~CSetup() override = default;
    virtual bool Get() { return TextToValue(GetString()); }
    virtual void Set(bool value) { SetString(ValueToText(value)); }
    virtual bool TextToValue(const CUnicodeString& text) const;
    virtual CUnicodeString ValueToText(bool value) const { return value ? u"1" : u"0"; }
    bool Default() const noexcept { return m_default; }

protected:
    bool m_default;
};

// Thread-safe: every fetch and write happens under cacheSetupSection, with the default memory
// manager current so that the text fetched belongs to no session.
template <>
class CCacheSetup<bool> : public CSetup<bool> {
public:
    using CSetup<bool>::CSetup;
    bool Get() override {
        CCriticalSectionLock lock(cacheSetupSection);
        if (!m_cached) {
            CMemoryManagerSwitcher defaultManager;
            m_cachedValue = TextToValue(GetString());
            m_cached = true;
        }
        return m_cachedValue;
    }
    void Set(bool value) override {
        CCriticalSectionLock lock(cacheSetupSection);
        CMemoryManagerSwitcher defaultManager;
        m_cachedValue = value;
        m_cached = true;
        SetString(ValueToText(value));
    }

private:
    bool m_cachedValue = false;
    bool m_cached = false;
};

}  // namespace Shim
