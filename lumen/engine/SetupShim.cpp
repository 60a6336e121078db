// The stand-in configuration store and cached integer values.
#include "lumen/engine/SetupShim.h"

#include <charconv>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/Marrow/MemoryManager.h"

namespace Shim {

using namespace ::Mrw;

CCriticalSection cacheSetupSection;

namespace {

std::mutex& StoreLock() {
    static std::mutex lock;
    return lock;
}
std::map<std::pair<CUnicodeString, CUnicodeString>, CUnicodeString>& Store() {
    static std::map<std::pair<CUnicodeString, CUnicodeString>, CUnicodeString> store;
    return store;
}

bool ParseInt(const CUnicodeString& text, int& value) {
    std::string s = text.ToUtf8();
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end && *p == ' ') ++p;
    while (end > p && end[-1] == ' ') --end;
    if (p == end) return false;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        uint32_t u = 0;
        auto r = std::from_chars(p + 2, end, u, 16);
        if (r.ec != std::errc() || r.ptr != end) return false;
        value = static_cast<int>(u);
        return true;
    }
    auto r = std::from_chars(p, end, value);
    return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

CSetupBase::CSetupBase(const CUnicodeString& section, const CUnicodeString& name, int setupType)
    : m_section(section), m_name(name), m_type(setupType) {}
CSetupBase::~CSetupBase() = default;

CUnicodeString CSetupBase::GetString() const {
    std::lock_guard<std::mutex> g(StoreLock());
    auto it = Store().find({m_section, m_name});
    return it == Store().end() ? CUnicodeString() : it->second;
}

void CSetupBase::SetString(const CUnicodeString& text) {
    SetSetupStoreText(m_section, m_name, text);
}

void SetSetupStoreText(const CUnicodeString& section, const CUnicodeString& name,
                       const CUnicodeString& text) {
    std::lock_guard<std::mutex> g(StoreLock());
    if (text.IsEmpty())
        Store().erase({section, name});
    else
        Store()[{section, name}] = text;
}

void ClearSetupStore() {
    std::lock_guard<std::mutex> g(StoreLock());
    Store().clear();
}

int CSetup<int>::Get() const {
    int value = m_default;
    return ParseInt(GetString(), value) ? value : m_default;
}

void CSetup<int>::Set(int value) {
    SetString(CUnicodeString::FromAscii(std::to_string(value)));
}

int CCacheSetup<int>::Get() {
    if (__atomic_load_n(&m_cached, __ATOMIC_ACQUIRE)) return m_cachedValue;
    CCriticalSectionLock lock(cacheSetupSection);
    CMemoryManagerSwitcher defaultManager;
    int value = CSetup<int>::Get();
    m_cachedValue = value;
    __atomic_store_n(&m_cached, true, __ATOMIC_RELEASE);
    return value;
}

void CCacheSetup<int>::Set(int value) {
    CCriticalSectionLock lock(cacheSetupSection);
    CMemoryManagerSwitcher defaultManager;
    m_cachedValue = value;
    __atomic_store_n(&m_cached, true, __ATOMIC_RELEASE);
    CSetup<int>::Set(value);
}

}  // namespace Shim
