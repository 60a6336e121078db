// The patterns manager: which pattern sets exist for which text type, their files in the
// "StandardPatterns" folder, and one loaded copy of each set per process.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "lumen/public/RecognizerContext.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/HeapManager.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"

// A loaded pattern set, as a pattern base supplies it.
class IPatternSet : public virtual Mrw::IObject {
public:
    // The shared body that classifiers use.
    virtual Mrw::CPtr<Mrw::IObject> GetBody() = 0;
    // Brings the set up to date for the graphemes of the live contexts.
    virtual void Update(const CContextGraphemeSet& graphemes) = 0;
    // Loads the set again from its file.
    virtual void Reload() = 0;
    // Whether the set holds a pattern of the grapheme; a set that cannot tell answers false.
    virtual bool HasGraphemePatterns(int) const { return false; }
};

// Fixed thresholds that a request hands to the loader of a set: the session asks for the
// "Omnifont" sets of "Normal" and "Bold" with 77, 26 and 62 and a fourth field 0.
struct CPatternThresholds {
    int32_t values[3] = {};
    int32_t extra = 0;
};
inline constexpr CPatternThresholds kOmnifontSessionThresholds{{77, 26, 62}, 0};

// Makes the set of a kind: (subtype name, file path, grapheme set or null, thresholds or
// null). Called with the patterns manager's own heap current, so that the set outlives the
// request that first asked for it. Errors of loading pass to the caller.
using CreatePatternsFunction = Mrw::CPtr<IPatternSet> (*)(const Mrw::CUnicodeString& subtype,
                                                          const Mrw::CUnicodeString& path,
                                                          const CContextGraphemeSet* graphemes,
                                                          const CPatternThresholds* thresholds);

// A pattern kind as a pattern base registers it: a static record linked into the
// process-wide list, newest first.
struct CPatternsKindRecord {
    Mrw::CUnicodeString name;
    Mrw::CUnicodeString extension;
    CreatePatternsFunction create = nullptr;
    CPatternsKindRecord* next = nullptr;
};
// Links record under name. A record registered already, a null factory or a name
// registered already is an internal error. Done by static initialisation, not thread-safe.
void RegisterPatternsKind(const Mrw::CUnicodeString& name, CPatternsKindRecord& record,
                          const Mrw::CUnicodeString& extension, CreatePatternsFunction create);
// Unlinks record; a record that is not linked is an internal error.
void UnregisterPatternsKind(CPatternsKindRecord& record);
// The record of a kind, or null.
const CPatternsKindRecord* FindPatternsKind(std::u16string_view name) noexcept;
inline const CPatternsKindRecord* FindPatternsKind(const Mrw::CUnicodeString& name) noexcept {
    return FindPatternsKind(name.View());
}
inline const CPatternsKindRecord* FindPatternsKind(const char16_t* name) noexcept {
    return FindPatternsKind(std::u16string_view(name));
}

// The number of pattern subtype rows.
inline constexpr int kPatternSubtypeCount = 15;
// Bit of the flags that asks for the "Part" subtype.
inline constexpr uint32_t kPatternFlagPart = 0x40000000;

// The subtype row of the flags: the first row whose mask lies wholly in them ("Normal" last).
int FindPatternSubtypeRow(uint32_t flags) noexcept;
const char16_t* GetPatternSubtypeName(int row);
// The subtype whose patterns a kind uses for a requested one: the requested one itself, a
// substitute, or null when the kind has no patterns of it. "Typewriter" maps to "Normal" for
// every kind while "MapTypewriterToNormal" is set.
const char16_t* SubstitutePatternSubtype(const Mrw::CUnicodeString& kind, const char16_t* subtype);
// The subtypes of a text type. Types 4 and 9 are internal errors; an unknown type is traced
// and gives "Part" alone.
std::vector<Mrw::CUnicodeString> GetPatternSubtypes(int textType, uint32_t styleFlags);

class CRecognizerPatternsManager;

// A counted view of the patterns manager for one kind and subtype, held by whoever needs
// that set (a pattern base holding its companions). Made under the manager's heap; it must
// be released before the manager is emptied. Used from the session's thread.
class CRecognizerPatternsProxy : public Mrw::IObject, public Mrw::CAllocatedOn<Mrw::CurrentManager> {
public:
    ~CRecognizerPatternsProxy() override;

    const Mrw::CUnicodeString& GetKind() const noexcept { return m_kind; }
    const Mrw::CUnicodeString& GetSubtype() const noexcept { return m_subtype; }
    const CContextGraphemeSet* GetList() const noexcept { return m_hasList ? &m_list : nullptr; }

    // The set of the proxy's kind and subtype, loaded on first use; null when the kind's file
    // is missing or cannot be used (reported as the manager's GetPatterns does, and raised for
    // the omnifont kind). A kind without patterns of that subtype is an internal error.
    Mrw::CPtr<IPatternSet> GetPatterns();
    // Proxies make no restricted copies: an internal error, and no proxy.
    Mrw::CPtr<CRecognizerPatternsProxy> CreateRestrictedCopy(const CContextGraphemeSet* list);

private:
    friend class CRecognizerPatternsManager;
    CRecognizerPatternsProxy(const Mrw::CUnicodeString& kind, const Mrw::CUnicodeString& subtype,
                             const CContextGraphemeSet* list);

    Mrw::CUnicodeString m_kind;
    Mrw::CUnicodeString m_subtype;
    CContextGraphemeSet m_list;
    bool m_hasList = false;
    // Looked up once: kinds are registered at static initialisation and the subtype is fixed.
    const CPatternsKindRecord* m_record = nullptr;
    int m_row = -1;
};

// The process-wide manager. Sets and proxies live on the manager's own heap, whatever
// manager is current when they are first asked for. Used from the one live session's thread;
// no lock of its own.
class CRecognizerPatternsManager {
public:
    static CRecognizerPatternsManager& Instance();

    // The folder of the pattern files (the shared folder "StandardPatterns"), looked up
    // once per process. A SharedFiles.ini that cannot be read (not a regular file, too large,
    // not an INI file) raises ERR_LU_SHARED_FILES_UNUSABLE and is looked up again next time.
    Mrw::CUnicodeString GetPatternsFolder();
    // For tests and hosts that place the files themselves: the folder to use from now on.
    void SetPatternsFolder(const Mrw::CUnicodeString& folder);
    // The file of a kind: its first 8 characters, a dot and the registered extension, in the
    // patterns folder. An unregistered kind is an internal error.
    Mrw::CUnicodeString GetPatternFilePath(const Mrw::CUnicodeString& kind);

    // The set of kind for the subtype row of flags, loaded on first use; the manager's
    // grapheme set goes to the loader unless the flags ask for "Part". Null when the kind has
    // no patterns of that subtype, or when its file cannot be used: missing, not a regular
    // file (a FIFO or a device is refused before any blocking open) or refused by the loader
    // as damaged. Such a file is reported once with Warning (ERR_LU_PATTERN_FILE_UNUSABLE, the
    // text starting with the file) and recognition goes on without the kind, except for the
    // omnifont kind, without which no character can be named: that raises
    // ERR_LU_NO_PATTERN_FILES, naming every classifier file that cannot be used and the
    // command that builds them. A SharedFiles.ini that cannot be read raises
    // ERR_LU_SHARED_FILES_UNUSABLE. An unregistered kind is an internal error.
    // The thresholds, when given, go to the loader with the request that loads the set.
    Mrw::CPtr<IPatternSet> GetPatterns(uint32_t flags, const Mrw::CUnicodeString& kind,
                                       const CPatternThresholds* thresholds = nullptr);
    // The same for a registered kind's record.
    Mrw::CPtr<IPatternSet> GetPatterns(uint32_t flags, const CPatternsKindRecord& kind,
                                       const CPatternThresholds* thresholds = nullptr);
    // The proxy of a kind and a subtype name with an optional restricting list: an existing
    // one with equal kind, subtype and list is shared, else a new one is made. An
    // unregistered kind is an internal error.
    Mrw::CPtr<CRecognizerPatternsProxy> GetProxy(const Mrw::CUnicodeString& kind,
                                                 const Mrw::CUnicodeString& subtype,
                                                 const CContextGraphemeSet* list = nullptr);
    int ProxyCount() const noexcept { return static_cast<int>(m_proxies.size()); }
    // For tests of the recognition road on stand-in classifiers, which run without trained
    // files: while not required, a missing or unusable omnifont file is warned of like the
    // others and its sets are null. Required by default.
    void SetOmnifontFileRequired(bool required) noexcept { m_omnifontRequired = required; }
    // Whether the set is loaded.
    bool IsLoaded(uint32_t flags, const Mrw::CUnicodeString& kind) const;
    // Whether the file of a registered kind exists (usable or not). The file is looked for at
    // the first question of a request; the answer holds until the next Update, Reload,
    // SetPatternsFolder or Empty, so that the classifiers asking for nearly every character
    // touch the file system once a page.
    bool PatternFileExists(const CPatternsKindRecord& record);

    // Keeps the union of the live contexts' graphemes and brings the loaded sets up to date;
    // the session calls it at the start of every request. While "ForcePatternsReload" is set,
    // every loaded set is first loaded again from its file (a shared set once).
    void Update(const CContextGraphemeSet& graphemes);
    // Reloads the loaded sets of every subtype of the parameters' text type (through the
    // kind's substitutions, each set once; subtype names compare without regard to case).
    void Reload(const IRecognizerParams& params);
    // Releases every set (and the proxies the sets hold), then the manager's heap (module
    // termination). Sets handed out must have been released before. A proxy still alive
    // afterwards is an internal error; the heap is then kept, so that the proxy stays valid.
    void Empty();
    // Bytes the manager's heap holds.
    std::size_t HeapBytes() const noexcept;

private:
    friend class CRecognizerPatternsProxy;
    struct Slot {
        Mrw::CPtr<IPatternSet> set;
    };
    struct Kind {
        Mrw::CUnicodeString name;
        const CPatternsKindRecord* record = nullptr;  // the record that last asked for it
        Slot slots[kPatternSubtypeCount];
        // By requested subtype row: the slot of the subtype used for it (-1: none), and
        // whether "MapTypewriterToNormal" decides instead (read at every request).
        int8_t usedRows[kPatternSubtypeCount] = {};
        bool typewriterRule[kPatternSubtypeCount] = {};
        // The kind's one file could not be used (and was reported); problem says why.
        bool unusable = false;
        Mrw::CUnicodeString problem;
    };
    Kind& KindOf(const CPatternsKindRecord& record);
    // The slot of the subtype the kind uses for a requested subtype row (after
    // substitution), or -1 when it has none.
    static int UsedRow(const Kind& kind, int requested);
    // The set of the kind's slot, loaded on first use, or null.
    Mrw::CPtr<IPatternSet> Load(const CPatternsKindRecord& record, Kind& kind, int row,
                                const CContextGraphemeSet* graphemes,
                                const CPatternThresholds* thresholds);
    // Whether the omnifont kind's file is known unusable, or, none of its sets loaded yet,
    // fails the probe.
    bool RequiredFileUnusable();
    // Raises ERR_LU_NO_PATTERN_FILES for the classifier files that cannot be used.
    [[noreturn]] void RaiseNoPatternFiles();

    // The process-wide heap that the module's start-up builds for the manager; the sets and
    // proxies live on it. Not built is an internal error.
    static Mrw::CHeapManager& Heap();
    // A deque, so that a slot stays put while a loader asks the manager for further sets.
    std::deque<Kind> m_kinds;
    std::vector<CRecognizerPatternsProxy*> m_proxies;
    CContextGraphemeSet m_graphemes;
    // The answers of PatternFileExists since the last Update, by kind record.
    std::vector<std::pair<const CPatternsKindRecord*, bool>> m_fileExists;
    Mrw::CUnicodeString m_folder;
    Mrw::CUnicodeString m_folderNote;  // how the folder was found, for the messages
    bool m_folderKnown = false;
    bool m_omnifontRequired = true;
};
