// Configuration values and the INI file store behind them.
#include "platform/Marrow/Setup.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/IniFile.h"
#include "platform/Marrow/Module.h"

namespace Mrw {

// Turns named configuration texts into typed values and back, with one process-wide store behind
// them. A read goes from Get through FindString, which brings the store up to date with the file
// and looks in the overrides, then in the INI data; the text is parsed, and the default stands in
// for a missing or malformed one. A write goes through SetString to the file. Cached values skip
// this once read, until ResetConfigurationCache. cacheSetupSection is taken before the list's or
// the store's lock, and the store's lock is released before a warning is issued.
CCriticalSection& cacheSetupSection = *new CCriticalSection;

namespace {

const char g_anchor = 0;  // an address inside this library

// What identifies one state of the file: two equal stamps are taken to mean the same content. A
// path that stat cannot reach keeps the default stamp, so a file that stays absent compares equal
// too.
struct CStamp {
    bool exists = false;
    bool regular = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const CStamp&) const = default;
};

CStamp StampOf(const CUnicodeString& path) {
    CStamp stamp;
    struct stat st;
    if (::stat(path.ToUtf8().c_str(), &st) == 0) {
        stamp.exists = true;
        stamp.regular = S_ISREG(st.st_mode);
        stamp.dev = st.st_dev;
        stamp.ino = st.st_ino;
        stamp.size = st.st_size;
        stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * INT64_C(1000000000) + st.st_mtim.tv_nsec;
    }
    return stamp;
}

// Only A to Z are folded; other letters must match exactly, whatever the locale.
bool SameName(const CUnicodeString& a, const CUnicodeString& b) {
    const std::u16string_view x = a.View(), y = b.View();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        const char16_t p = x[i] >= u'A' && x[i] <= u'Z' ? x[i] - u'A' + u'a' : x[i];
        const char16_t q = y[i] >= u'A' && y[i] <= u'Z' ? y[i] - u'A' + u'a' : y[i];
        if (p != q) return false;
    }
    return true;
}

struct COverride {
    CUnicodeString section, name, text;
    bool Is(const CUnicodeString& s, const CUnicodeString& n) const { return SameName(section, s) && SameName(name, n); }
};

// While loaded is true, stamp, ini and bad all describe the same look at the file named by path.
// overrides stay apart and survive a reload or a change of path.
struct CStore {
    std::mutex lock;  // guards the rest; never held while calling out
    bool overridden = false;
    CUnicodeString overridePath;
    bool resolved = false;
    CUnicodeString path;
    bool loaded = false;
    CStamp stamp;
    CIniFile ini;
    bool bad = false;
    std::vector<COverride> overrides;  // answered ahead of ini

    // Under lock. Settles the path from the override, the environment or the default.
    void Resolve() {
        if (!resolved) {
            if (overridden) {
                path = overridePath;
            } else if (const char* env = std::getenv("LUMEN_CONFIG"); env && *env) {
                path = CUnicodeString::FromUtf8(env);
            } else {
                path = GetModuleFolder(GetModuleHandle(&g_anchor)) + u"lumen.ini";
            }
            resolved = true;
            // The stamps of two paths can be equal, for example when neither file exists, so a new
            // path must force a read.
            loaded = false;
        }
    }

    // Under lock. Answers the text of a new problem with the file, to be reported once the
    // lock is released.
    std::optional<CUnicodeString> Refresh() {
        Resolve();
        // Taken before the file is read: a write that lands during the load then shows up as a
        // different stamp on the next call, which reads again.
        CStamp now = StampOf(path);
        if (loaded && now == stamp) return std::nullopt;
        stamp = now;
        // Set before the outcome is known, so a bad file is reported once and not again until its
        // stamp changes or the store is reset.
        loaded = true;
        bad = false;
        ini = CIniFile();
        if (!now.exists) return std::nullopt;
        // Refused before it is opened: opening a FIFO waits for a writer, and a device may
        // never end.
        if (!now.regular || static_cast<std::uint64_t>(now.size) > CIniFile::MaxFileBytes) {
            bad = true;
            return u"The configuration file " + path +
                   (now.regular ? u" is larger than " + CUnicodeString::FromAscii(std::to_string(CIniFile::MaxFileBytes)) +
                                      u" bytes."
                                : CUnicodeString(u" is not a regular file.")) +
                   u" The configuration defaults are used.";
        }
        try {
            ini.Load(path);
        } catch (const CException& e) {
            ini = CIniFile();
            bad = true;
            return e.GetMessageText() + u" The configuration defaults are used.";
        }
        return std::nullopt;
    }
};

// Never destroyed: values are read and destroyed by other modules' exit-time code.
CStore& Store() {
    static CStore* store = new CStore;
    return *store;
}

struct CValueList {
    std::mutex lock;
    CSetupBase* head = nullptr;
};

// Built on first use, since a value may be constructed during static initialisation, before the
// objects of this file. Its lock is apart from the store's, so registering a value never waits for
// a file to be read.
CValueList& Values() {
    static CValueList* values = new CValueList;
    return *values;
}

// To be called with the store's lock released, since Warning leaves this code.
void Report(const std::optional<CUnicodeString>& problem) {
    if (problem) Warning(*problem);
}

// Text forms. Each answers Empty for an empty text, Bad for one that does not parse.
enum class Parsed { Ok, Empty, Bad };

// s without spaces and tabs at either end.
std::string_view TrimBlanks(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The trimmed text when it is all ASCII.
std::optional<std::string> AsciiTrimmed(const CUnicodeString& text) {
    std::string s;
    for (char16_t c : text.View()) {
        if (c > 0x7F) return std::nullopt;
        s += static_cast<char>(c);
    }
    return std::string(TrimBlanks(s));
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Unsigned digits in base, all of s, into value.
bool ParseDigits(std::string_view s, int base, std::uint64_t& value) {
    if (s.empty()) return false;
    // from_chars stops at the first character that is no digit, so "12x" leaves end short of the
    // text and is refused, as is a number beyond 64 bits.
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    return error == std::errc() && end == s.data() + s.size();
}

// Optional sign, then decimal or 0x hex digits, within lo..hi.
bool ParseInteger(std::string_view s, std::int64_t lo, std::int64_t hi, std::int64_t& value) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is too short for a prefix; it is read as decimal, stops at the x and is refused.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Digits only: from_chars would take no sign here, but keep "0x-1" and " 1" out too.
    std::uint64_t magnitude = 0;
    if (s.empty() || s.front() == '+' || s.front() == '-' || !ParseDigits(s, base, magnitude))
        return false;
    // Bounds the magnitude before the sign is applied, so the cast and the negation cannot
    // overflow. The real limits follow: for an int, "-2147483648" has the magnitude 2^31, which
    // passes here and then meets lo exactly.
    if (magnitude > (1ULL << 32)) return false;
    value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return value >= lo && value <= hi;
}

Parsed Parse(const CUnicodeString& text, int& value) {
    auto s = AsciiTrimmed(text);
    if (!s) return Parsed::Bad;
    if (s->empty()) return Parsed::Empty;
    std::int64_t v = 0;
    if (!ParseInteger(*s, INT32_MIN, INT32_MAX, v)) return Parsed::Bad;
    value = static_cast<int>(v);
    return Parsed::Ok;
}

Parsed Parse(const CUnicodeString& text, bool& value) {
    auto s = AsciiTrimmed(text);
    if (!s) return Parsed::Bad;
    if (s->empty()) return Parsed::Empty;
    std::string lower = *s;
    for (char& c : lower) c = LowerAscii(c);
    if (lower == "true" || lower == "yes" || lower == "on") {
        value = true;
        return Parsed::Ok;
    }
    if (lower == "false" || lower == "no" || lower == "off") {
        value = false;
        return Parsed::Ok;
    }
    int number = 0;
    // Anything else is read as an integer, so "0x0" is false, "2" is true and "maybe" is Bad.
    Parsed parsed = Parse(text, number);
    if (parsed == Parsed::Ok) value = number != 0;
    return parsed;
}

Parsed Parse(const CUnicodeString& text, CUnicodeString& value) {
    // The text is kept untrimmed and an empty one counts as a value, so a string entry that is
    // present but empty does not fall back to its default.
    value = text;
    return Parsed::Ok;
}

Parsed ParseColor(const CUnicodeString& text, int& value) {
    auto s = AsciiTrimmed(text);
    if (!s) return Parsed::Bad;
    if (s->empty()) return Parsed::Empty;
    std::string_view rest = *s;
    if (rest.find(',') == std::string_view::npos) {
        std::int64_t v = 0;
        if (!ParseInteger(rest, 0, 0xFFFFFF, v)) return Parsed::Bad;
        value = static_cast<int>(v);
        return Parsed::Ok;
    }
    int color = 0;
    for (int part = 0; part < 3; ++part) {
        size_t comma = rest.find(',');
        // The first two parts must end in a comma and the third must not, which refuses both "1,2"
        // and "1,2,3,4".
        if ((part < 2) != (comma != std::string_view::npos)) return Parsed::Bad;
        const std::string_view piece = TrimBlanks(rest.substr(0, comma));
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
        std::uint64_t channel = 0;
        if (!ParseDigits(piece, 10, channel) || channel > 255) return Parsed::Bad;
        // The first channel takes the lowest byte: "255,128,0" gives 255 + 128 * 256 = 33023, the
        // same value as 0x0080FF.
        color |= static_cast<int>(channel) << (8 * part);
    }
    value = color;
    return Parsed::Ok;
}

CUnicodeString ToText(bool value) { return value ? u"true" : u"false"; }
CUnicodeString ToText(int value) { return CUnicodeString::FromAscii(std::to_string(value)); }
CUnicodeString ToText(const CUnicodeString& value) { return value; }

// Whether a parse gave a value: an empty text gives none, a bad one none and a warning.
template <class Warn>
bool Accepted(Parsed parsed, Warn warn) {
    if (parsed == Parsed::Bad) warn();
    return parsed == Parsed::Ok;
}

}  // namespace

void SetConfigurationFile(const CUnicodeString& path) {
    {
        CStore& store = Store();
        std::lock_guard<std::mutex> guard(store.lock);
        store.overridden = !path.IsEmpty();
        store.overridePath = path;
    }
    // Called after the block has released the store's lock: the reset takes that lock itself, and
    // only after cacheSetupSection.
    ResetConfigurationCache();
}

CUnicodeString GetConfigurationFile() {
    CStore& store = Store();
    std::optional<CUnicodeString> problem;
    CUnicodeString path;
    {
        std::lock_guard<std::mutex> guard(store.lock);
        problem = store.Refresh();
        path = store.path;
    }
    Report(problem);
    return path;
}

void SetConfigurationOverride(const CUnicodeString& section, const CUnicodeString& name,
                              const CUnicodeString& text) {
    {
        CStore& store = Store();
        std::lock_guard<std::mutex> guard(store.lock);
        auto& list = store.overrides;
        // Dropping the earlier entry, whatever its ASCII case, keeps at most one per section and
        // name, so the newest text answers.
        list.erase(std::remove_if(list.begin(), list.end(), [&](const COverride& o) { return o.Is(section, name); }),
                   list.end());
        list.push_back({section, name, text});
    }
    ResetConfigurationCache();
}

void RemoveConfigurationOverride(const CUnicodeString& section, const CUnicodeString& name) {
    {
        CStore& store = Store();
        std::lock_guard<std::mutex> guard(store.lock);
        auto& list = store.overrides;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const COverride& o) { return o.Is(section, name); }),
                   list.end());
    }
    ResetConfigurationCache();
}

CUnicodeString GetConfigurationPath() {
    CStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    store.Resolve();
    return store.path;
}

void ResetConfigurationCache() {
    // Held throughout, so a cached value cannot be filled from the old path or text between the
    // clearing of the values and that of the store.
    CCriticalSectionLock cacheGuard(cacheSetupSection);
    {
        CValueList& values = Values();
        std::lock_guard<std::mutex> guard(values.lock);
        for (CSetupBase* value = values.head; value; value = value->m_next) value->ResetCache();
    }
    CStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    store.resolved = false;
    store.loaded = false;
}

CSetupBase::CSetupBase(const CUnicodeString& section, const CUnicodeString& name, int setupType)
    : m_section(section), m_name(name), m_setupType(setupType) {
    CValueList& values = Values();
    std::lock_guard<std::mutex> guard(values.lock);
    m_next = values.head;
    if (m_next) m_next->m_prev = this;
    values.head = this;
}

CSetupBase::~CSetupBase() {
    CValueList& values = Values();
    std::lock_guard<std::mutex> guard(values.lock);
    if (m_prev)
        m_prev->m_next = m_next;
    else
        values.head = m_next;
    if (m_next) m_next->m_prev = m_prev;
}

bool CSetupBase::FindString(CUnicodeString& text) const {
    CStore& store = Store();
    std::optional<CUnicodeString> problem;
    bool found;
    {
        std::lock_guard<std::mutex> guard(store.lock);
        // Runs even when an override will answer, so a problem with the file is still found and
        // reported.
        problem = store.Refresh();
        const auto over = std::find_if(store.overrides.begin(), store.overrides.end(),
                                       [&](const COverride& o) { return o.Is(m_section, m_name); });
        if (over != store.overrides.end()) {
            text = over->text;
            found = true;
        } else {
            found = store.ini.GetString(m_section, m_name, text);
        }
    }
    Report(problem);
    return found;
}

CUnicodeString CSetupBase::GetString() const {
    CUnicodeString text;
    return FindString(text) ? text : CUnicodeString();
}

void CSetupBase::SetString(const CUnicodeString& text) {
    CStore& store = Store();
    std::optional<CUnicodeString> problem;
    {
        std::lock_guard<std::mutex> guard(store.lock);
        problem = store.Refresh();
        // The change is made on a copy; if Load or Save throws, store.ini keeps the contents it
        // had.
        CIniFile updated;
        // A bad file is read again to raise its error rather than be overwritten.
        if (store.bad) updated.Load(store.path);
        else updated = store.ini;
        updated.SetString(m_section, m_name, text);
        updated.Save(store.path);
        store.ini = std::move(updated);
        store.bad = false;
        // Stamped again after the save, so the store's own write is not taken for a foreign change
        // and read back.
        store.stamp = StampOf(store.path);
    }
    Report(problem);
}

void CSetupBase::WarnMalformed(const CUnicodeString& text) const {
    Warning(u"The configuration value " + m_name + u" in " + m_section + u" has the text \"" +
            text + u"\", which is not valid; its default " + GetDefaultString() + u" is used.");
}

template <class T>
T CSetup<T>::Get() const {
    CUnicodeString text;
    // A text that is found can still lead to the default: FromString answers it for a malformed
    // text and, with bool and int, for an empty one.
    return FindString(text) ? FromString(text) : m_default;
}

template <class T>
void CSetup<T>::Set(const T& value) {
    SetString(ToString(value));
}

template <class T>
T CSetup<T>::FromString(const CUnicodeString& text) const {
    T value{};
    if (!Accepted(Parse(text, value), [&] { WarnMalformed(text); })) return m_default;
    return value;
}

template <class T>
CUnicodeString CSetup<T>::ToString(const T& value) const {
    return ToText(value);
}

template <class T>
T CCacheSetup<T>::Get() const {
    // Fast path without the lock: the acquire pairs with the release store of m_cached, so a
    // thread that sees true also sees the value written before it.
    if (m_cached.load(std::memory_order_acquire)) return m_value.load(std::memory_order_relaxed);
    CCriticalSectionLock guard(cacheSetupSection);
    // Another thread may have filled the cache while this one waited for the lock.
    if (m_cached.load(std::memory_order_acquire)) return m_value.load(std::memory_order_relaxed);
    // Read under the lock: a reset waits for it and then clears the value, so a text read before
    // the reset cannot stay cached after it.
    T value = CSetup<T>::Get();
    m_value.store(value, std::memory_order_relaxed);
    m_cached.store(true, std::memory_order_release);
    return value;
}

template <class T>
void CCacheSetup<T>::Set(const T& value) {
    CCriticalSectionLock guard(cacheSetupSection);
    m_value.store(value, std::memory_order_relaxed);
    m_cached.store(true, std::memory_order_release);
    // Still under the lock, so two interleaved calls of Set cannot leave the cache with one value
    // and the file with the other.
    this->SetString(this->ToString(value));
}

CCacheSetupColor::CCacheSetupColor(const CUnicodeString& section, const CUnicodeString& name,
                                   std::uint32_t defaultColor, int setupType)
    : CCacheSetup<int>(section, name, static_cast<int>(defaultColor), setupType) {}

int CCacheSetupColor::FromString(const CUnicodeString& text) const {
    int value = 0;
    if (!Accepted(ParseColor(text, value), [&] { WarnMalformed(text); })) return m_default;
    return value;
}

CUnicodeString CCacheSetupColor::ToString(const int& value) const {
    char buf[16];
    // Writes the form that ParseColor reads back through its single-number branch: 255 becomes
    // "0x0000FF".
    std::snprintf(buf, sizeof buf, "0x%06X", static_cast<unsigned>(value));
    return CUnicodeString::FromAscii(buf);
}

// The template bodies live here, so other files can link only the types instantiated below; a
// further type also needs its own Parse and ToText.
template class CSetup<bool>;
template class CSetup<int>;
template class CSetup<CUnicodeString>;
template class CCacheSetup<bool>;
template class CCacheSetup<int>;

}  // namespace Mrw
