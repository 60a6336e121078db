// Translations of graphemes into text: the process-wide pool of translation records, the
// translation table of grapheme codes, and the global table with the user graphemes.
//
// Nothing here takes a lock: the pool and the global table are built during the module's
// single-threaded initialisation, and later changes (user graphemes, callbacks) happen on the
// caller's thread one call at a time. Violations of the rules are internal errors.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/LanguageIdSet.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

namespace Mrw {
class CStackManager;
}
struct COldGeometry;

// Six signed values in three pairs; compared by value.
struct CGlyphLevel {
    int32_t values[6];
    friend bool operator==(const CGlyphLevel&, const CGlyphLevel&) = default;
};

// Top, body top, bottom, body bottom. Pooled geometries reference pooled levels.
struct CTranslationGeometry {
    const CGlyphLevel* levels[4];
};

// Translation flags of this library.
enum : uint16_t {
    TF_Capital = 0x0004,
    TF_Small = 0x0008,
    TF_Unicode = 0x0308,
    TF_Source = 0x0300,
    TF_AnyLength = 0x0002,
};
inline constexpr uint16_t OrdinaryTranslationMask = 0x7FF;

// A pooled translation: immutable, lives as long as the pool.
class CTranslation {
public:
    uint16_t Flags() const noexcept { return m_flags; }
    uint16_t Mask() const noexcept { return m_mask; }
    // None means every language.
    const CLanguageIdSet* Languages() const noexcept { return m_languages; }
    const CTranslationGeometry& Geometry() const noexcept { return *m_geometry; }
    const char16_t* Text() const noexcept { return reinterpret_cast<const char16_t*>(this + 1); }
    int Length() const noexcept { return m_length; }

private:
    friend class CTranslationPool;
    // Pointers first: a record of one character and its text fill 32 bytes of the pool.
    const CLanguageIdSet* m_languages;
    const CTranslationGeometry* m_geometry;
    uint16_t m_flags, m_mask;
    int32_t m_length;
};

// Run by the module's initializer list (priority 3), before and after everything that uses it.
// A second creation or a destruction without a pool is an internal error.
void CreateTranslationPool();
void DestroyTranslationPool();
bool TranslationPoolExists() noexcept;

// The pooled object equal to the argument, made in the pool on first use whatever memory
// manager is current. No pool is an internal error.
const CGlyphLevel* InternGlyphLevel(const CGlyphLevel& level);
const CTranslationGeometry* InternGeometry(const CTranslationGeometry& geometry);
const CLanguageIdSet* InternLanguageSet(const CLanguageIdSet* languages);
const CTranslation* InternTranslation(const char16_t* text, const CTranslationGeometry& geometry,
                                      uint16_t flags, uint16_t mask, const CLanguageIdSet* languages);
// The pooled default geometry (any top, any bottom).
const CTranslationGeometry* DefaultTranslationGeometry();
// The pooled geometry of the built-in level names' values.
const CTranslationGeometry* InternGeometry(const COldGeometry& geometry);

class CTranslationTable;
// Chooses the translations a filtered copy keeps.
class ITranslationFilter {
public:
    virtual ~ITranslationFilter() = default;
    virtual bool Keep(int grapheme, const CTranslation& translation) const = 0;
};

// Grapheme codes 0..131071 to their translations, in pages of 256 codes. Holds references to
// pooled records, so it must not outlive the pool. Used by one thread at a time.
class CTranslationTable {
public:
    struct CEntry {
        int16_t count = 0;
        uint16_t length = 0;
        const CTranslation** translations = nullptr;
    };

    CTranslationTable();
    CTranslationTable(const CTranslationTable& source, const ITranslationFilter& filter);
    ~CTranslationTable();
    CTranslationTable(const CTranslationTable&) = delete;
    CTranslationTable& operator=(const CTranslationTable&) = delete;

    // The empty entry for an absent code or one outside the range.
    const CEntry& Get(int grapheme) const noexcept;
    bool Has(int grapheme) const noexcept;
    // Codes with an entry, ascending; -1 past the last.
    int Next(int grapheme) const noexcept;

    std::size_t HandedOutBytes() const noexcept;
    std::size_t WastedBytes() const noexcept { return m_wasted; }

private:
    friend void AddTranslation(int, const char16_t*, uint16_t, CTranslationTable&,
                               const CTranslationGeometry&, uint16_t, const CLanguageIdSet*);
    friend void RemoveGrapheme(CTranslationTable&, int);
    friend void Compact(CTranslationTable&);
    struct CPage {
        CEntry entries[256];
        uint32_t present[8] = {};
    };
    CEntry& Touch(int grapheme);
    const CTranslation** NewArray(int capacity);

    std::vector<std::unique_ptr<CPage>> m_pages;
    std::unique_ptr<Mrw::CStackManager> m_arrays;
    std::size_t m_wasted = 0;
};

// Adds a translation unless the entry already holds the same pooled record. Without
// TF_AnyLength the text's length must match the entry's (the first sets it, 1..32766).
void AddTranslation(int grapheme, const char16_t* text, uint16_t flags, CTranslationTable& table,
                    const CTranslationGeometry& geometry, uint16_t mask = OrdinaryTranslationMask,
                    const CLanguageIdSet* languages = nullptr);
// Drops the entry; compacts when the abandoned bytes pass half of the bytes handed out.
void RemoveGrapheme(CTranslationTable& table, int grapheme);
void Compact(CTranslationTable& table);
// Fills set (cleared first) with the codes that have a translation holding one of characters.
void CollectGraphemesWithCharacters(const CTranslationTable& table, CGraphemeSet& set,
                                    const Mrw::CUnicodeSet& characters);
// Appends the geometries the character may have as a reading of the grapheme; none found is an
// internal error.
void CollectGeometries(std::vector<const CTranslationGeometry*>& list, const CTranslationTable& table,
                       int grapheme, char16_t character, bool digitsSpecial, bool capital);

// Depends on the user graphemes: registers itself when made and unregisters when destroyed
// (both need the global table).
class CUserGraphemesCallback {
public:
    CUserGraphemesCallback();
    virtual ~CUserGraphemesCallback();
    CUserGraphemesCallback(const CUserGraphemesCallback&) = delete;
    CUserGraphemesCallback& operator=(const CUserGraphemesCallback&) = delete;

    virtual void OnUserGraphemesChanged() {}
    // Fills set with the user graphemes still in use and answers it; the default empties it.
    virtual CGraphemeSet& CollectUsedGraphemes(CGraphemeSet& set);
};

// Run by the initializer list (priority 4) after the translation pool; the table itself is
// built by its first reader (thread-safe, from the default memory manager; a failed build
// reaches that reader and the next one tries again). Destroying with
// callbacks left, a pending change or deferred notifications is an internal error raised after
// the table is gone.
void CreateGlobalTranslationTable();
void DestroyGlobalTranslationTable();
// No global table is an internal error.
const CTranslationTable& GetGlobalTranslationTable();
// Whether the global table has been created (it is not before start-up and after shut-down).
bool GlobalTranslationTableExists() noexcept;

// The first free user code 0x4000..0x43FF with the text (flags TF_Unicode, default geometry),
// or 0 when all are taken. An empty text or no global table is an internal error.
int AddUserGrapheme(const Mrw::CUnicodeString& text);
// The training entry: refuses texts longer than 16 characters and, for 2 to 16, asks the host
// first (through Mrw::MessageBoxW; without a host the answer is Yes). 0 when refused.
int AskAndAddUserGrapheme(const Mrw::CUnicodeString& text);
// The user grapheme whose text is text, or 0.
int FindUserGrapheme(const Mrw::CUnicodeString& text);
// The grapheme a trained pattern of the given name stands for: refused (false) for a name
// that is empty or holds a control character; the grapheme of a name that is exactly one
// grapheme's text; else the user grapheme of that text, found or made through
// AskAndAddUserGrapheme (which may refuse). grapheme is set only on success.
bool ResolvePatternGrapheme(const Mrw::CUnicodeString& name, int& grapheme);
void PurgeUserGraphemes();
void LockUserGraphemeNotifications();
void UnlockUserGraphemeNotifications();
void NotifyUserGraphemesChanged();

