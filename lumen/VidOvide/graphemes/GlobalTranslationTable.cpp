// The global translation table built from the old translation table, the user graphemes and
// the callbacks told when they change.
#include "lumen/VidOvide/graphemes/TranslationTable.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/OldTranslationTable.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/CodePage.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Format.h"
#include "platform/Marrow/MemoryManager.h"

namespace {

// Message identifiers of the training entry; their texts live with the host.
const Mrw::CMessage MSG_LU_USER_PATTERN_LIGATUTRE_IS_TOO_LONG(u"MSG_LU_USER_PATTERN_LIGATUTRE_IS_TOO_LONG", 1);
const Mrw::CMessage MSG_LU_USER_PATTERN_CONFIRM_CREATE_NEW_LIGATURE(u"MSG_LU_USER_PATTERN_CONFIRM_CREATE_NEW_LIGATURE", 0);
const Mrw::CMessage MSG_LU_USER_PATTERN_GRAPHEMES_LIMIT_EXCEEDED_WHEN_TRAINING(
    u"MSG_LU_USER_PATTERN_GRAPHEMES_LIMIT_EXCEEDED_WHEN_TRAINING", 0);

constexpr int MB_OK = 0x0, MB_YESNO = 0x4, MB_ICONEXCLAMATION = 0x30;
// Counted by the text's Length: 16 is still accepted, 17 is refused.
constexpr int kMaxLigature = 16;

// The table itself is built by its first reader: most sessions that only start and stop never
// read it.
struct CGlobalTable {
    // Owns the table and is read and set under buildLock. The atomic pointer next to it publishes
    // the same object, so readers after the build need no lock.
    std::unique_ptr<CTranslationTable> built;
    std::atomic<CTranslationTable*> table{nullptr};
    std::mutex buildLock;
    std::vector<CUserGraphemesCallback*> callbacks;
    // Set when a user grapheme is added or removed and cleared once the callbacks have been told.
    bool changed = false;
    // Depth of nested notification locks; callbacks are held back while it is above 0.
    int deferral = 0;
};

CGlobalTable* g_global = nullptr;

// Everything that goes through here needs CreateGlobalTranslationTable to have run and the table
// not yet to be destroyed.
CGlobalTable& Global() {
    MRW_ASSERT(g_global != nullptr);
    return *g_global;
}

void Build(CTranslationTable& table);

// The built table. Sessions on several threads may be the first reader; the table lives as
// long as the module, so it comes from the default manager whatever the reader made current.
// A build that fails leaves nothing built and reaches the reader; the next reader tries again.
CTranslationTable& Table() {
    CGlobalTable& global = Global();
    // The acquire pairs with the release store below: a thread that sees the pointer also sees the
    // finished contents of the table.
    if (CTranslationTable* table = global.table.load(std::memory_order_acquire)) return *table;
    std::lock_guard<std::mutex> lock(global.buildLock);
    // Asked again under the lock, because another thread may have finished the build while this
    // one waited.
    if (!global.built) {
        Mrw::CMemoryManagerSwitcher defaultManager(nullptr);
        // The table is filled as a local object and handed over only when Build has returned, so
        // an exception discards the partial table.
        auto fresh = std::make_unique<CTranslationTable>();
        Build(*fresh);
        global.built = std::move(fresh);
        global.table.store(global.built.get(), std::memory_order_release);
    }
    return *global.built;
}

// Names in this file are written in UTF-8; the tables take Windows-1251 bytes.
Mrw::CString Cp1251(const char* utf8) { return Mrw::ToWindows1251(Mrw::CUnicodeString::FromUtf8(utf8)); }
int Grapheme(const char* utf8) { return GetGraphemeByName(Cp1251(utf8).Ptr()); }
char16_t Character(const char* utf8) { return UnicodeLangInfo::GetCharacter(Cp1251(utf8).Ptr()); }
CGraphemeSet Graphemes(const char* utf8) {
    CGraphemeSet set;
    set.FromString(Cp1251(utf8).Ptr());
    return set;
}
CLanguageIdSet Languages(const char* names) {
    CLanguageIdSet set;
    set.SetFromNames(names);
    return set;
}

// Adds again to grapheme every translation of from whose text begins with one of starts.
void Readd(CTranslationTable& table, int from, int to, std::initializer_list<char16_t> starts, bool reverse,
           uint16_t addFlags, const CTranslationGeometry* geometry, uint16_t mask, const CLanguageIdSet& languages) {
    const CTranslationTable::CEntry& e = table.Get(from);
    // Copies the list of translations first, since from and to may be the same grapheme and the
    // loop then adds to the very entry it reads from.
    std::vector<const CTranslation*> source(e.translations, e.translations + e.count);
    if (reverse) std::reverse(source.begin(), source.end());
    for (const CTranslation* t : source) {
        // Empty texts are skipped, and only the first character of a text is compared with starts.
        if (t->Length() == 0 || std::find(starts.begin(), starts.end(), t->Text()[0]) == starts.end()) continue;
        // The added flags join the translation's own flags; without a given geometry the
        // translation keeps the one it had.
        AddTranslation(to, t->Text(), t->Flags() | addFlags, table, geometry ? *geometry : t->Geometry(), mask,
                       &languages);
    }
}

// The order of the steps matters: the rows of the old table go in first, because the calls of
// Readd copy translations that are already there. Build runs while Table holds buildLock, so it
// must work on the table it is given; calling Table from here would lock the same mutex again.
void Build(CTranslationTable& table) {
    const CLanguageIdSet oldLanguages = Languages("OldEnglish OldFrench OldGerman OldItalian OldSpanish");
    const CLanguageIdSet serbian = Languages("SerbianCyrillic Macedonian");
    const CLanguageIdSet bulgarian = Languages("Bulgarian");
    const CLanguageIdSet hebrew = Languages("Hebrew");
    const struct {
        int grapheme;
        char16_t lower, upper;
    } italics[] = {
        {Grapheme("delta"), Character("_б"), Character("_б")},
        {Grapheme("г1|"), Character("_г"), Character("_Г")},
        {Grapheme("u1|"), Character("_п"), Character("_П")},
        {Grapheme("ш|"), Character("_т"), Character("_Т")},
    };
    const CGraphemeSet bulgarianGraphemes = Graphemes("ж1 в3 ю1");
    const CGraphemeSet hebrewGraphemes = Graphemes("h_, h_( h_) h_.");

    for (const COldTranslationRow& row : GetOldTranslationTable().Rows()) {
        // Rows with 0x0400 are left out unless they also carry 0x0002: 0x0400 is skipped, 0x0402
        // is kept.
        if ((row.flags & 0x0400) && !(row.flags & 0x0002)) continue;
        // The two top bits of an old row are exclusions, so they are removed and turned into their
        // opposites. A row with neither bit gets both TF_Capital and TF_Small, one with 0x4000
        // gets only TF_Capital, and one with both bits gets neither.
        uint32_t flags = row.flags & ~0xC000u;
        if (!(row.flags & 0x8000)) flags |= TF_Capital;
        if (!(row.flags & 0x4000)) flags |= TF_Small;
        flags |= TF_Source;
        // The cases below run from weakest to strongest, and a later one replaces the set chosen
        // before. A row with 0x2000 whose grapheme is in the Hebrew set ends up with the Hebrew
        // languages.
        const CLanguageIdSet* languages = nullptr;
        if (row.flags & 0x2000) languages = &oldLanguages;
        // Only a text of exactly one character can match an italic form; a longer text of the same
        // grapheme keeps its languages.
        if (row.Length() == 1)
            for (const auto& italic : italics)
                if (row.grapheme == italic.grapheme && (row.text[0] == italic.lower || row.text[0] == italic.upper))
                    languages = &serbian;
        if (bulgarianGraphemes.Has(row.grapheme)) languages = &bulgarian;
        if (hebrewGraphemes.Has(row.grapheme)) languages = &hebrew;
        AddTranslation(row.grapheme, row.text, static_cast<uint16_t>(flags), table, *InternGeometry(row.geometry),
                       OrdinaryTranslationMask, languages);
    }
    const CLanguageIdSet ukrainian = Languages("Ukrainian");
    Readd(table, Grapheme("'"), Grapheme("\""), {u'\''}, false, 0, nullptr, 2, ukrainian);
    const CLanguageIdSet estonian = Languages("Estonian");
    int oBreve = Grapheme("O(");
    // Source and target are the same grapheme here, and its matching translations are added again
    // in reverse order.
    Readd(table, oBreve, oBreve, {Character("O~"), Character("o~")}, true, 0x0010, nullptr, 2, estonian);
    const CTranslationGeometry* any = DefaultTranslationGeometry();
    ForEachDefinedGrapheme(FirstCharacterGrapheme, GraphemeIdsCount - 1, [&](int g) {
        // The distance of a code from FirstCharacterGrapheme is the character itself: distance
        // 0x41 gives the text "A", ended by a zero.
        const char16_t text[2] = {static_cast<char16_t>(g - FirstCharacterGrapheme), 0};
        AddTranslation(g, text, TF_Unicode, table, *any);
    });
    const CTranslationGeometry* hebrewPunctuation = InternGeometry(HebrewPunctuationGeometry);
    Readd(table, Grapheme("!"), Grapheme("!"), {u'!'}, false, 0, hebrewPunctuation, 1, hebrew);
    Readd(table, Grapheme(":"), Grapheme(":"), {u':'}, false, 0, hebrewPunctuation, 1, hebrew);
    // Runs last, when all translations of the initial table have been added.
    Compact(table);
}

}  // namespace

// Makes only the holder; the costly table waits for the first call of Table. A second call without
// a destroy between them fails the assertion.
void CreateGlobalTranslationTable() {
    MRW_ASSERT(g_global == nullptr);
    g_global = new CGlobalTable;
}

void DestroyGlobalTranslationTable() {
    CGlobalTable* global = &Global();
    // The state is judged before the holder is deleted but asserted only afterwards, so the global
    // is gone even when a callback is still registered, a change is unreported or a lock is still
    // held.
    bool clean = global->callbacks.empty() && !global->changed && global->deferral == 0;
    g_global = nullptr;
    delete global;
    MRW_ASSERT(clean);
}

bool GlobalTranslationTableExists() noexcept { return g_global != nullptr; }

const CTranslationTable& GetGlobalTranslationTable() { return Table(); }

// Registers the object by address, so the global table must already exist, and the destructor must
// take the entry out again.
CUserGraphemesCallback::CUserGraphemesCallback() { Global().callbacks.push_back(this); }

CUserGraphemesCallback::~CUserGraphemesCallback() {
    // A destructor must not throw: a missing table or registration is reported as a warning.
    if (!g_global) {
        Mrw::Warning(u"user grapheme callback outlived the global translation table");
        return;
    }
    // Uses g_global directly, because Global asserts and this destructor has to cope with a
    // missing table.
    auto& list = g_global->callbacks;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) {
        Mrw::Warning(u"user grapheme callback was not registered");
        return;
    }
    list.erase(it);
}

// Answers an empty set, so a callback that leaves it at that keeps no user grapheme alive in
// PurgeUserGraphemes.
CGraphemeSet& CUserGraphemesCallback::CollectUsedGraphemes(CGraphemeSet& set) {
    set.FreePages();
    set.Clear();
    return set;
}

// Takes the lowest free code of the user range and answers 0 when none is left. It does not look
// whether the text already has a code; ResolvePatternGrapheme calls FindUserGrapheme first for
// that reason.
int AddUserGrapheme(const Mrw::CUnicodeString& text) {
    CGlobalTable& global = Global();
    MRW_ASSERT(!text.IsEmpty());
    CTranslationTable& table = Table();
    for (int code = FirstUserGrapheme; code <= LastUserGrapheme; ++code) {
        if (table.Has(code)) continue;
        {
            // The new translation belongs to a table that outlives the caller's session, so it is
            // allocated from the default manager and not from the one the caller made current.
            Mrw::CMemoryManagerSwitcher defaultManager(nullptr);
            AddTranslation(code, text.Ptr(), TF_Unicode, table, *DefaultTranslationGeometry());
        }
        // Set before the notification, which does nothing without it. Under a notification lock
        // the flag stays set and the change is reported at the last unlock.
        global.changed = true;
        NotifyUserGraphemesChanged();
        return code;
    }
    return 0;
}

int AskAndAddUserGrapheme(const Mrw::CUnicodeString& text) {
    MRW_ASSERT(!text.IsEmpty());
    if (text.Length() > kMaxLigature) {
        Mrw::MessageBoxW(MSG_LU_USER_PATTERN_LIGATUTRE_IS_TOO_LONG.SubstParam(Mrw::NumberToText(kMaxLigature)),
                         u"Lumen", MB_OK | MB_ICONEXCLAMATION, Mrw::IDOK);
        return 0;
    }
    // One character is added without a question, 2 to 16 need a yes, and more have been refused
    // above. Any answer but yes gives 0, as a failure does.
    if (text.Length() >= 2 &&
        Mrw::MessageBoxW(MSG_LU_USER_PATTERN_CONFIRM_CREATE_NEW_LIGATURE.UnicodeStr(), u"Lumen", MB_YESNO,
                         Mrw::IDYES) != Mrw::IDYES)
        return 0;
    int code = AddUserGrapheme(text);
    if (code == 0)
        Mrw::MessageBoxW(MSG_LU_USER_PATTERN_GRAPHEMES_LIMIT_EXCEEDED_WHEN_TRAINING.UnicodeStr(), u"Lumen",
                         MB_OK | MB_ICONEXCLAMATION, Mrw::IDOK);
    return code;
}

// Compares the whole text with every translation of each user code in use and answers the lowest
// code that matches, or 0.
int FindUserGrapheme(const Mrw::CUnicodeString& text) {
    const CTranslationTable& table = Table();
    const std::u16string_view wanted(text.Ptr(), size_t(text.Length()));
    for (int code = FirstUserGrapheme; code <= LastUserGrapheme; ++code) {
        if (!table.Has(code)) continue;
        const CTranslationTable::CEntry& e = table.Get(code);
        for (int i = 0; i < e.count; ++i) {
            const CTranslation* t = e.translations[i];
            if (std::u16string_view(t->Text(), size_t(t->Length())) == wanted) return code;
        }
    }
    return 0;
}

// Tries the known texts, then the existing user graphemes, and only then asks to create a new one.
// The output is written only when the answer is true, so a failed call leaves the caller's value
// alone.
bool ResolvePatternGrapheme(const Mrw::CUnicodeString& name, int& grapheme) {
    if (name.IsEmpty()) return false;
    // Control characters such as a tab (0x09) or 0x7F anywhere in the name refuse it before any
    // search or question.
    for (int i = 0; i < name.Length(); ++i)
        if (name.Ptr()[i] < 0x20 || name.Ptr()[i] == 0x7F) return false;
    int code = 0;
    if (FindGraphemeByText(name.Ptr(), code) && code != 0) {
        grapheme = code;
        return true;
    }
    code = FindUserGrapheme(name);
    if (code == 0) code = AskAndAddUserGrapheme(name);
    if (code == 0) return false;
    grapheme = code;
    return true;
}

// Unites what all callbacks report as used and then removes every user grapheme outside that
// union. With no callbacks registered the union is empty, so all user graphemes go.
void PurgeUserGraphemes() {
    CGlobalTable& global = Global();
    CGraphemeSet used;
    used.Clear();
    // Walks the live list, so CollectUsedGraphemes must not register or remove callbacks.
    for (CUserGraphemesCallback* callback : global.callbacks) {
        CGraphemeSet set;
        // The set passed in is only offered as storage; the callback may answer another one, so
        // the returned reference is what counts.
        CGraphemeSet& answer = callback->CollectUsedGraphemes(set);
        MRW_ASSERT(answer.IsBuilt());
        used.Unite(answer);
    }
    {
        Mrw::CMemoryManagerSwitcher defaultManager(nullptr);
        CTranslationTable& table = Table();
        for (int code = FirstUserGrapheme; code <= LastUserGrapheme; ++code) {
            if (!table.Has(code) || used.Has(code)) continue;
            RemoveGrapheme(table, code);
            global.changed = true;
        }
    }
    // Called even if nothing was removed: it returns at once without a pending change, and
    // otherwise also reports one left from earlier.
    NotifyUserGraphemesChanged();
}

// Locks nest by counting, and each needs its own unlock.
void LockUserGraphemeNotifications() {
    CGlobalTable& global = Global();
    MRW_ASSERT(global.deferral >= 0);
    ++global.deferral;
}

// Only the unlock that brings the count to 0 lets a notification through. After two locks the
// first unlock leaves 1 and stays silent; the second reports all changes made meanwhile in one
// round.
void UnlockUserGraphemeNotifications() {
    CGlobalTable& global = Global();
    MRW_ASSERT(global.deferral >= 1);
    --global.deferral;
    NotifyUserGraphemesChanged();
}

void NotifyUserGraphemesChanged() {
    CGlobalTable& global = Global();
    if (!global.changed || global.deferral > 0) return;
    // Works on a copy, so a callback that registers another one does not disturb the loop; the
    // newcomer is not called in this round.
    std::vector<CUserGraphemesCallback*> callbacks = global.callbacks;
    for (CUserGraphemesCallback* callback : callbacks) callback->OnUserGraphemesChanged();
    // Cleared only after the last callback, so an exception from one of them leaves the change
    // pending for the next notification.
    global.changed = false;
}
