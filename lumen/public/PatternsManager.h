// The patterns manager: which pattern sets exist for which text type, their files in the
// "StandardPatterns" folder, and one loaded copy of each set per process.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/public/RecognizerContext.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "platform/Marrow/Array.h"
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
};

// Makes the set of a kind: (subtype name, file path, grapheme set or null). Errors of
// loading pass to the caller.
using CreatePatternsFunction = Mrw::CPtr<IPatternSet> (*)(const Mrw::CUnicodeString& subtype,
                                                          const Mrw::CUnicodeString& path,
                                                          const CContextGraphemeSet* graphemes);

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
const CPatternsKindRecord* FindPatternsKind(const Mrw::CUnicodeString& name) noexcept;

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

// The process-wide manager. Used from the one live session's thread; no lock of its own.
class CRecognizerPatternsManager {
public:
    static CRecognizerPatternsManager& Instance();

    // The folder of the pattern files (the shared folder "StandardPatterns"), looked up
    // once per process.
    Mrw::CUnicodeString GetPatternsFolder();
    // For tests and hosts that place the files themselves: the folder to use from now on.
    void SetPatternsFolder(const Mrw::CUnicodeString& folder);
    // The file of a kind: its first 8 characters, a dot and the registered extension, in the
    // patterns folder. An unregistered kind is an internal error.
    Mrw::CUnicodeString GetPatternFilePath(const Mrw::CUnicodeString& kind);

    // The set of kind for the subtype row of flags, loaded on first use; the manager's
    // grapheme set goes to the loader unless the flags ask for "Part". Null when the kind has
    // no patterns of that subtype, or when its file is missing: that is reported once with
    // Warning (ERR_CANT_OPEN_FILE) and recognition goes on without the set. An unregistered
    // kind is an internal error; errors of loading pass on.
    Mrw::CPtr<IPatternSet> GetPatterns(uint32_t flags, const Mrw::CUnicodeString& kind);
    // Whether the set is loaded.
    bool IsLoaded(uint32_t flags, const Mrw::CUnicodeString& kind) const;

    // Keeps the union of the live contexts' graphemes and brings the loaded sets up to date.
    void Update(const CContextGraphemeSet& graphemes);
    // Reloads the loaded sets of every subtype of the parameters' text type.
    void Reload(const IRecognizerParams& params);
    // Releases every set (module termination).
    void Empty();

private:
    struct Slot {
        Mrw::CPtr<IPatternSet> set;
        bool missing = false;  // the file was missing and reported
    };
    struct Kind {
        Mrw::CUnicodeString name;
        Slot slots[kPatternSubtypeCount];
    };
    Kind& KindOf(const Mrw::CUnicodeString& name);

    std::vector<Kind> m_kinds;
    CContextGraphemeSet m_graphemes;
    Mrw::CUnicodeString m_folder;
    bool m_folderKnown = false;
};
