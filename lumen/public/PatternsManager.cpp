// The patterns manager and the registry of pattern kinds.
#include "lumen/public/PatternsManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "lumen/engine/ConfigValues.h"
#include "lumen/engine/EnginePools.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/MessageIds.h"
#include "lumen/engine/StartupTable.h"
#include "lumen/public/FrameTools.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/File.h"
#include "platform/Marrow/FileSystem.h"

using Mrw::operator""_us;

namespace {

// Views, so that the names' lengths are known when they are compared: the manager looks
// them up on every request for a set.
struct SubtypeRow {
    // A mask may hold several bits, and all of them must be set for the row to match. The mask 0
    // of "Normal" matches whatever the flags are, which is why that row has to stay last.
    uint32_t mask;
    std::u16string_view name;
};
// Searched in order; the first row whose mask lies wholly in the flags wins.
constexpr SubtypeRow kSubtypeRows[kPatternSubtypeCount] = {
    {0x40000000, u"Part"},      {0x00020000, u"Gothic"},     {0x00000400, u"Index"},
    {0x00002000, u"OCR_A"},     {0x00004000, u"OCR_B"},      {0x00008000, u"E13B"},
    {0x00010000, u"CMC7"},      {0x00000020, u"Printer"},    {0x00000040, u"Typewriter"},
    {0x00000001, u"Italic"},    {0x00000004, u"Underline"},  {0x00000008, u"Underline"},
    {0x02000000, u"Fax"},       {0x00000002, u"Bold"},       {0x00000000, u"Normal"},
};

// One exception to the rule that a kind uses the very subtype it is asked for. A pair of kind and
// subtype not listed has no exception; a listed pair with a null third field means that the
// request gets no set at all. Names are compared exactly, with regard to case.
struct Substitution {
    std::u16string_view kind;
    std::u16string_view requested;
    const char16_t* used;  // null: the kind has no patterns of the subtype
};
constexpr Substitution kSubstitutions[] = {
    {u"Raster", u"Bold", u"Normal"},          {u"Raster", u"Underline", u"Normal"},
    {u"Contour", u"Part", nullptr},           {u"StructCode", u"Bold", u"Normal"},
    {u"StructCode", u"Italic", u"Normal"},    {u"StructCode", u"Typewriter", u"Normal"},
    {u"StructCode", u"Underline", u"Normal"}, {u"StructCode", u"Fax", u"Normal"},
    {u"StructCode", u"Part", nullptr},        {u"Structural", u"Part", nullptr},
    {u"DiffItalic", u"Bold", u"Normal"},      {u"DiffItalic", u"Underline", u"Normal"},
    {u"DiffItalic", u"Italic", u"Normal"},    {u"DiffItalic", u"Fax", u"Normal"},
    {u"DiffItalic", u"Printer", u"Normal"},   {u"DiffItalic", u"Typewriter", u"Normal"},
    {u"DiffItalic", u"Index", u"Normal"},     {u"DiffItalic", u"OCR_A", u"Normal"},
    {u"DiffItalic", u"OCR_B", u"Normal"},     {u"DiffItalic", u"E13B", u"Normal"},
    {u"DiffItalic", u"CMC7", u"Normal"},      {u"DiffItalic", u"Part", nullptr},
};

// Head of an intrusive list through CPatternsKindRecord::next. The registry owns no record, so a
// record must stay alive while linked. The constant initializer sets the pointer before any
// dynamic initialisation runs, so pattern bases may register from their own static initialisation
// in whatever order.
CPatternsKindRecord* g_kinds = nullptr;

// Gives the first row of that name, which matters for "Underline": it stands in rows 10 and 11,
// and both lead to 10, so the two flag bits share one slot. The match is exact; -1 means no such
// name.
int FindRowByName(std::u16string_view name) {
    for (int i = 0; i < kPatternSubtypeCount; ++i)
        if (name == kSubtypeRows[i].name) return i;
    return -1;
}

// Subtype names as the text types list them ("GOTHIC" for the row "Gothic").
int FindRowByNameNoCase(std::u16string_view name) {
    // Folds the letters A to Z only, by adding 32 ('G', 0x47, becomes 'g', 0x67). Other
    // characters, such as the underscore of "OCR_A", pass unchanged, which is enough for the names
    // in the table.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    for (int i = 0; i < kPatternSubtypeCount; ++i) {
        const std::u16string_view row(kSubtypeRows[i].name);
        if (row.size() == name.size() &&
            std::equal(row.begin(), row.end(), name.begin(), [&](char16_t a, char16_t b) { return lower(a) == lower(b); }))
            return i;
    }
    return -1;
}

// The classifier kinds whose files a recognition reads, in the order the messages name them.
// The omnifont base names the characters; the raster and contour bases are stages of its
// recognizer, which reads a page without them.
constexpr const char16_t* kClassifierKinds[] = {u"Omnifont", u"Raster", u"Contour"};
// Must also be one of kClassifierKinds: RaiseNoPatternFiles collects the files for its message
// from that list alone.
constexpr std::u16string_view kRequiredKind = u"Omnifont";

bool IsClassifierKind(const Mrw::CUnicodeString& name) {
    return std::any_of(std::begin(kClassifierKinds), std::end(kClassifierKinds),
                       [&](const char16_t* k) { return name.View() == k; });
}

// Why the pattern file at path cannot be used, or empty when it is a regular file that opens.
// Opened without blocking and checked with fstat, so that a FIFO or a device is refused
// before anything waits on it; the loader opens the file itself afterwards.
Mrw::CUnicodeString ProbePatternFile(const Mrw::CUnicodeString& path) {
    int fd;
    // A signal can interrupt the open before it completes; that says nothing about the file, so
    // the call is repeated. O_NOCTTY keeps a terminal device at this path from becoming the
    // process's controlling terminal.
    do {
        fd = ::open(path.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Saved at once, because building the message may call functions that change errno.
        const int error = errno;
        // The fixed texts here begin with "the pattern file is ", a prefix that
        // RaiseNoPatternFiles recognises and turns into the plural. Keep the two in step when
        // rewording.
        if (error == ENOENT) return u"the pattern file is missing."_us;
        return u"the pattern file cannot be opened: "_us + Mrw::GetSystemErrorText(error);
    }
    struct stat st {};
    const int rc = ::fstat(fd, &st);
    // Taken before close, which may set errno itself. The value has a meaning only when rc is not
    // 0.
    const int error = errno;
    ::close(fd);
    if (rc != 0) return u"the pattern file cannot be opened: "_us + Mrw::GetSystemErrorText(error);
    if (!S_ISREG(st.st_mode))
        return u"the pattern file is not a regular file (a FIFO, a device or a folder)."_us;
    // Empty says only that a regular file could be opened. Damage inside it comes to light in
    // Load, when the kind's loader reads it.
    return {};
}

// The name of path after its last separator.
Mrw::CUnicodeString FileNameOf(const Mrw::CUnicodeString& path) {
    const std::u16string_view v = path.View();
    // A path without a slash is returned whole; one that ends in a slash gives an empty name.
    const std::size_t slash = v.rfind(u'/');
    return Mrw::CUnicodeString(slash == v.npos ? v : v.substr(slash + 1));
}

}  // namespace

void RegisterPatternsKind(const Mrw::CUnicodeString& name, CPatternsKindRecord& record,
                          const Mrw::CUnicodeString& extension, CreatePatternsFunction create) {
    MRW_ASSERT(create != nullptr && !name.IsEmpty());
    MRW_ASSERT(FindPatternsKind(name) == nullptr);
    // A record linked a second time would corrupt the list: if it were the head, its next would
    // point to itself and every walk that finds no match would run for ever. The name check above
    // does not catch this when the same record comes back under another name.
    for (CPatternsKindRecord* r = g_kinds; r; r = r->next) MRW_ASSERT(r != &record);
    record.name = name;
    record.extension = extension;
    record.create = create;
    record.next = g_kinds;
    g_kinds = &record;
}

void UnregisterPatternsKind(CPatternsKindRecord& record) {
    // Walks the links rather than the records, so that removing the head and removing a later
    // record are the same assignment.
    for (CPatternsKindRecord** p = &g_kinds; *p; p = &(*p)->next)
        if (*p == &record) {
            *p = record.next;
            record.next = nullptr;
            return;
        }
    MRW_INTERNAL_ERROR();
}

const CPatternsKindRecord* FindPatternsKind(std::u16string_view name) noexcept {
    for (CPatternsKindRecord* r = g_kinds; r; r = r->next)
        if (r->name.View() == name) return r;
    return nullptr;
}

// Table order settles requests with several bits. Flags 0x3 hold both Italic (0x1) and Bold (0x2)
// and give row 9, Italic, because Bold comes only in row 13; flags 0x22 give Printer, row 7. Flags
// with no known bit give row 14, "Normal".
int FindPatternSubtypeRow(uint32_t flags) noexcept {
    for (int i = 0; i < kPatternSubtypeCount; ++i)
        if ((kSubtypeRows[i].mask & flags) == kSubtypeRows[i].mask) return i;
    return kPatternSubtypeCount - 1;
}

const char16_t* GetPatternSubtypeName(int row) {
    MRW_ASSERT(row >= 0 && row < kPatternSubtypeCount);
    // The views are made from string literals, so data() is null-terminated and stays valid for
    // the whole life of the process.
    return kSubtypeRows[row].name.data();
}

namespace {

// Null here means that no exception is listed. That differs from a row found whose used field is
// null, which means that the kind has no such patterns; callers must keep the two apart.
const Substitution* FindSubstitution(std::u16string_view kind, std::u16string_view requested) {
    for (const Substitution& s : kSubstitutions)
        if (kind == s.kind && requested == s.requested) return &s;
    return nullptr;
}

}  // namespace

const char16_t* SubstitutePatternSubtype(const Mrw::CUnicodeString& kind, const char16_t* subtype) {
    MRW_ASSERT(subtype != nullptr);
    const std::u16string_view requested(subtype);
    // The table comes before the setting below: "StructCode" maps "Typewriter" to "Normal"
    // whatever the setting says, while "Raster", which has no such row, follows the setting.
    // KindOf and UsedRow keep the same precedence in their cached form; change them together.
    if (const Substitution* s = FindSubstitution(kind.View(), requested)) return s->used;
    if (requested == u"Typewriter" && setupMapTypewriterToNormal->Get()) return u"Normal";
    // The caller's own pointer comes back here, so the result lives no longer than the argument
    // does.
    return subtype;
}

std::vector<Mrw::CUnicodeString> GetPatternSubtypes(int textType, uint32_t styleFlags) {
    auto list = [](std::initializer_list<const char16_t*> names) {
        std::vector<Mrw::CUnicodeString> out;
        for (const char16_t* n : names) out.emplace_back(n);
        return out;
    };
    switch (textType) {
    case 0: {
        auto out = list({u"Part", u"Bold", u"Normal", u"Fax", u"Italic", u"Printer", u"Underline"});
        // These style bits are not the masks of kSubtypeRows: OCR_A is 0x800 here and 0x2000
        // there. Flags of one sort must not be passed where the other is expected.
        if (styleFlags & 0x800) out.emplace_back(u"OCR_A");
        // Spelt in capitals, so only FindRowByNameNoCase finds its row; the exact FindRowByName
        // would give -1.
        if (styleFlags & 0x1000) out.emplace_back(u"GOTHIC");
        return out;
    }
    case 1: return list({u"Part", u"Typewriter"});
    case 2: return list({u"Part", u"Printer"});
    case 3: return list({u"Part", u"Index"});
    case 5: return list({u"Part", u"OCR_A"});
    case 6: return list({u"Part", u"OCR_B"});
    case 7: return list({u"Part", u"E13B"});
    case 8: return list({u"Part", u"CMC7"});
    case 10: return list({u"Part", u"Gothic"});
    case 4:
    case 9: MRW_INTERNAL_ERROR();
    default:
        Mrw::Trace("ERROR: Can't determine patterns subtypes for %s text type.\r\n",
                   Mrw::CUnicodeString(GetTextTypeName(textType)).ToUtf8().c_str());
        return list({u"Part"});
    }
}

CRecognizerPatternsManager& CRecognizerPatternsManager::Instance() {
    // Never destroyed: the module's exit step empties it after the process's static objects
    // may already be gone (the object is first made during a request, after that step was
    // registered).
    static CRecognizerPatternsManager* const manager = new CRecognizerPatternsManager;
    return *manager;
}

Mrw::CHeapManager& CRecognizerPatternsManager::Heap() { return patternsManagerHeap.Get(); }

std::size_t CRecognizerPatternsManager::HeapBytes() const noexcept {
    // Asks IsBuilt first, so that the size can be queried before the heap is built, when Heap()
    // would be an internal error.
    return patternsManagerHeap.IsBuilt() ? patternsManagerHeap.Get().ReservedBytes() : 0;
}

namespace {
// Step 8 of the module initializer list empties the manager at module termination.
void EmptyPatternsManager() { CRecognizerPatternsManager::Instance().Empty(); }
// The table counts from 0, so index 7 is step 8.
void FillPatternsManagerStep() { moduleSteps[7].deinitialize = &EmptyPatternsManager; }
void ClearPatternsManagerStep() { moduleSteps[7].deinitialize = nullptr; }
}  // namespace

LUMEN_STARTUP_STEP(kPatternsManagerStep, EStartupRank::InitializerSteps, 0, "patterns manager step",
                   FillPatternsManagerStep, ClearPatternsManagerStep);

Mrw::CUnicodeString CRecognizerPatternsManager::GetPatternsFolder() {
    if (!m_folderKnown) {
        const Mrw::CUnicodeString module = GetPublicModuleFolder();
        const Mrw::CUnicodeString ini = Mrw::FileSystem::Merge(module, u"SharedFiles.ini"_us);
        try {
            // When this fails the check below raises and m_folderKnown stays false, so nothing
            // half-found is kept and the next call reads the file again.
            m_folder = GetSharedFolder(module, u"StandardPatterns"_us, Mrw::CUnicodeString());
        } catch (const Mrw::CErrorException& e) {
            // The file's own reason, without its name again when the error gives one apart.
            const bool fileError =
                e.Id() == Mrw::ERR_CANT_OPEN_FILE.Id() || e.Id() == Mrw::ERR_FILE_IO.Id();
            Mrw::GenerateCheck(ERR_LU_SHARED_FILES_UNUSABLE, ini,
                               fileError ? e.Param(1) : e.GetMessageText());
        }
        m_folderNote = m_folder == module
                           ? ini + u" names no folder of pattern files ([Folders], StandardPatterns ="
                                   u" FOLDER), so the module looks for them in its own folder."_us
                           : u"The module looks for them in the folder that "_us + ini + u" names."_us;
        // Set last, after both the folder and its note are in place.
        m_folderKnown = true;
    }
    return m_folder;
}

void CRecognizerPatternsManager::SetPatternsFolder(const Mrw::CUnicodeString& folder) {
    // The answers kept were about files in the former folder. Loaded sets and the kinds' unusable
    // marks are left as they are; the marks go with Reload or Empty.
    m_fileExists.clear();
    m_folder = folder;
    m_folderNote = Mrw::CUnicodeString();
    m_folderKnown = true;
}

Mrw::CUnicodeString CRecognizerPatternsManager::GetPatternFilePath(const Mrw::CUnicodeString& kind) {
    const CPatternsKindRecord* record = FindPatternsKind(kind);
    MRW_ASSERT(record != nullptr);
    // The cut to 8 characters makes "Structural" into "Structur" and "StructCode" into "StructCo",
    // while "Omnifont" fits whole. Two kinds that agree in their first 8 characters need different
    // extensions, or they would name the same file.
    return Mrw::FileSystem::Merge(GetPatternsFolder(), kind.Left(8) + u'.' + record->extension);
}

CRecognizerPatternsManager::Kind& CRecognizerPatternsManager::KindOf(const CPatternsKindRecord& record) {
    // The name is compared as well as the address, since a record can be unlinked and registered
    // again under another name.
    for (Kind& k : m_kinds)
        if (k.record == &record && k.name == record.name) return k;
    for (Kind& k : m_kinds)
        if (k.name == record.name) {
            // A kind registered anew through another record takes over the entry of its name, with
            // the sets already loaded.
            k.record = &record;
            return k;
        }
    // Appending to a deque leaves references to its elements valid, so a Kind or Slot held further
    // up the call stack survives a new kind being added by a nested request.
    Kind& k = m_kinds.emplace_back();
    k.name = record.name;
    k.record = &record;
    // The kind's substitutions, worked out once per requested row: a request names the row
    // its flags select, and the slot is that of the subtype the kind uses for it.
    for (int r = 0; r < kPatternSubtypeCount; ++r) {
        // Examples: for "Raster", row 13 (Bold) is listed and gives 14 (Normal). For "Omnifont",
        // row 11 (the second Underline) is not listed and gives 10, the first row of that name.
        // For "Contour", row 0 (Part) is listed with null and gives -1.
        const Substitution* s = FindSubstitution(k.name.View(), kSubtypeRows[r].name);
        k.usedRows[r] = static_cast<int8_t>(s == nullptr ? FindRowByName(kSubtypeRows[r].name)
                                            : s->used == nullptr ? -1
                                                                 : FindRowByName(s->used));
        k.typewriterRule[r] = s == nullptr && kSubtypeRows[r].name == u"Typewriter";
    }
    return k;
}

int CRecognizerPatternsManager::UsedRow(const Kind& kind, int requested) {
    MRW_ASSERT(requested >= 0 && requested < kPatternSubtypeCount);
    // The setting is read at each call instead of being stored in usedRows, so that a change of it
    // takes effect with the next request.
    if (kind.typewriterRule[requested] && setupMapTypewriterToNormal->Get()) {
        static const int normal = FindRowByName(u"Normal");
        return normal;
    }
    return kind.usedRows[requested];
}

bool CRecognizerPatternsManager::IsLoaded(uint32_t flags, const Mrw::CUnicodeString& kind) const {
    const char16_t* used =
        SubstitutePatternSubtype(kind, GetPatternSubtypeName(FindPatternSubtypeRow(flags)));
    if (!used) return false;
    // Not -1: the name passed in comes from the table, and every substitute is a name in the table
    // too. The lookup is still needed, since the slot in use may differ from the row of the flags.
    const int row = FindRowByName(used);
    for (const Kind& k : m_kinds)
        if (k.name == kind) return !k.slots[row].set.IsNull();
    // A kind not asked for yet has no entry. This query neither makes one nor loads anything.
    return false;
}

bool CRecognizerPatternsManager::PatternFileExists(const CPatternsKindRecord& record) {
    for (const auto& [known, exists] : m_fileExists)
        if (known == &record) return exists;
    std::error_code error;
    // The overload with an error code does not throw for a file system error; such an error counts
    // as "does not exist". Unlike ProbePatternFile, this does not open the file, so a folder of
    // that name also counts as existing.
    const bool exists = std::filesystem::exists(GetPatternFilePath(record.name).ToUtf8(), error);
    m_fileExists.emplace_back(&record, exists);
    return exists;
}

// The row is the slot after substitution, not the row requested. The order is: a loaded set, else
// a probe and the loader, else the failure is recorded on the kind and reported. Exceptions other
// than the two types caught here pass through and leave the kind unmarked, so the next request
// tries again.
Mrw::CPtr<IPatternSet> CRecognizerPatternsManager::Load(const CPatternsKindRecord& record, Kind& kind,
                                                        int row, const CContextGraphemeSet* graphemes,
                                                        const CPatternThresholds* thresholds) {
    MRW_ASSERT(row >= 0 && row < kPatternSubtypeCount);
    Slot& slot = kind.slots[row];
    // From here on the graphemes and thresholds of the request have no effect; only the request
    // that loads the set passes them to the loader.
    if (slot.set) return slot.set;
    const char16_t* used = kSubtypeRows[row].name.data();
    const bool required = m_omnifontRequired && record.name.View() == kRequiredKind;
    if (!kind.unusable) {
        const Mrw::CUnicodeString path = GetPatternFilePath(record.name);
        Mrw::CUnicodeString problem = ProbePatternFile(path);
        if (problem.IsEmpty()) {
            try {
                // The set outlives the request (and its heap) that first asks for it.
                Mrw::CMemoryManagerSwitcher switcher(&Heap());
                // The loader may come back to the manager for further sets. The slot is assigned
                // only once the loader returns, so it stays empty if the loader throws.
                slot.set = record.create(used, path, graphemes, thresholds);
                MRW_ASSERT(slot.set);
                return slot.set;
            } catch (const Mrw::CErrorException& e) {
                // A companion's missing file is that file's to report, not this one's.
                if (e.Id() == ERR_LU_NO_PATTERN_FILES->Id() ||
                    e.Id() == ERR_LU_SHARED_FILES_UNUSABLE->Id())
                    throw;
                problem = u"the pattern file cannot be read: "_us + e.GetMessageText();
            } catch (const Mrw::CLastErrorException& e) {
                problem = u"the pattern file cannot be read: "_us + e.GetMessageText();
            }
        }
        // The kind has one file for every subtype: none of its sets is tried again until a
        // reload.
        kind.unusable = true;
        kind.problem = problem;
        // Without the omnifont file the one error names this file too; no warning before it.
        if (!required && m_omnifontRequired && IsClassifierKind(record.name) && RequiredFileUnusable())
            RaiseNoPatternFiles();
        // Reached once per failure: the kind is already marked, so later requests skip this whole
        // block and get null silently.
        if (!required)
            Mrw::Warning(Mrw::CErrorException(
                ERR_LU_PATTERN_FILE_UNUSABLE->Id(),
                ERR_LU_PATTERN_FILE_UNUSABLE->SubstParam(path, problem, {}), path, problem, {}));
    }
    // Stands outside the block above, so each request for the required kind raises as long as its
    // file is marked unusable, not just the first.
    if (required) RaiseNoPatternFiles();
    return nullptr;
}

bool CRecognizerPatternsManager::RequiredFileUnusable() {
    const Mrw::CUnicodeString name(kRequiredKind);
    // With no omnifont kind registered there is no file to blame, so the other kinds are warned of
    // one by one.
    if (!FindPatternsKind(name)) return false;
    for (const Kind& k : m_kinds)
        if (k.name == name) {
            if (k.unusable) return true;
            const auto loaded = [](const Slot& s) { return !s.set.IsNull(); };
            // A loaded set proves that the file was readable, which saves touching the file system
            // again.
            if (std::any_of(std::begin(k.slots), std::end(k.slots), loaded)) return false;
        }
    return !ProbePatternFile(GetPatternFilePath(name)).IsEmpty();
}

void CRecognizerPatternsManager::RaiseNoPatternFiles() {
    // Every classifier file that cannot be used, the ones not asked for yet probed here; the
    // files that share a problem are named together, the first with its folder.
    struct Entry {
        Mrw::CUnicodeString problem;
        std::vector<Mrw::CUnicodeString> paths;
    };
    // A vector searched in sequence rather than a map, so that the groups keep the order of
    // kClassifierKinds.
    std::vector<Entry> entries;
    for (const char16_t* name : kClassifierKinds) {
        const Mrw::CUnicodeString kindName(name);
        if (!FindPatternsKind(kindName)) continue;
        const Kind* known = nullptr;
        for (const Kind& k : m_kinds)
            if (k.name == kindName) known = &k;
        Mrw::CUnicodeString problem;
        const auto loaded = [](const Slot& s) { return !s.set.IsNull(); };
        // Three cases: a kind that failed before gives its recorded reason, a kind with a loaded
        // set gives none and is left out, and a kind not loaded yet is probed now.
        if (known && known->unusable)
            problem = known->problem;
        else if (!known || std::none_of(std::begin(known->slots), std::end(known->slots), loaded))
            problem = ProbePatternFile(GetPatternFilePath(kindName));
        if (problem.IsEmpty()) continue;
        auto same = std::find_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return e.problem == problem; });
        if (same == entries.end()) same = entries.insert(entries.end(), Entry{problem, {}});
        same->paths.push_back(GetPatternFilePath(kindName));
    }
    Mrw::CUnicodeString files;
    bool first = true;
    // With all three files missing in folder /p and the extension x for each, the text becomes
    // "/p/Omnifont.x, Raster.x and Contour.x: the pattern files are missing." Only the very first
    // file in the whole message carries its folder, as they all lie in the same one.
    for (const Entry& e : entries) {
        if (!files.IsEmpty()) files += u" "_us;
        for (std::size_t i = 0; i < e.paths.size(); ++i) {
            if (i > 0) files += i + 1 == e.paths.size() ? u" and "_us : u", "_us;
            files += first ? e.paths[i] : FileNameOf(e.paths[i]);
            first = false;
        }
        Mrw::CUnicodeString problem = e.problem;
        if (e.paths.size() > 1 && problem.View().rfind(u"the pattern file is ", 0) == 0)
            problem = u"the pattern files are "_us + Mrw::CUnicodeString(problem.View().substr(20));
        files += u": "_us + problem;
    }
    const Mrw::CUnicodeString required =
        FileNameOf(GetPatternFilePath(Mrw::CUnicodeString(kRequiredKind)));
    Mrw::GenerateCheck(ERR_LU_NO_PATTERN_FILES, files, required, m_folderNote);
}

Mrw::CPtr<IPatternSet> CRecognizerPatternsManager::GetPatterns(uint32_t flags, const Mrw::CUnicodeString& kind,
                                                               const CPatternThresholds* thresholds) {
    const CPatternsKindRecord* record = FindPatternsKind(kind);
    MRW_ASSERT(record != nullptr);
    return GetPatterns(flags, *record, thresholds);
}

Mrw::CPtr<IPatternSet> CRecognizerPatternsManager::GetPatterns(uint32_t flags, const CPatternsKindRecord& record,
                                                               const CPatternThresholds* thresholds) {
    Kind& k = KindOf(record);
    const int row = UsedRow(k, FindPatternSubtypeRow(flags));
    // The kind has no patterns of this subtype. That is a normal answer, given without looking for
    // a file and without a warning.
    if (row < 0) return nullptr;
    // Testing the flag is the same as testing for the requested row 0, because "Part" heads the
    // table and wins whenever its bit is set.
    return Load(record, k, row, (flags & kPatternFlagPart) ? nullptr : &m_graphemes, thresholds);
}

Mrw::CPtr<CRecognizerPatternsProxy> CRecognizerPatternsManager::GetProxy(const Mrw::CUnicodeString& kind,
                                                                         const Mrw::CUnicodeString& subtype,
                                                                         const CContextGraphemeSet* list) {
    MRW_ASSERT(FindPatternsKind(kind) != nullptr);
    for (CRecognizerPatternsProxy* p : m_proxies) {
        // Subtypes are compared exactly, so "GOTHIC" and "Gothic" give two proxies, although both
        // resolve to the same row and the same slot.
        if (p->m_kind != kind || p->m_subtype != subtype || p->m_hasList != (list != nullptr)) continue;
        if (list && !(p->m_list == *list)) continue;
        return Mrw::CPtr<CRecognizerPatternsProxy>(p);
    }
    // The constructor adds the new proxy to this list, and the room made here means that its
    // push_back need not allocate. The list holds plain pointers that keep no proxy alive; the
    // destructor takes each one out again.
    m_proxies.reserve(m_proxies.size() + 1);
    Mrw::CMemoryManagerSwitcher switcher(&Heap());
    return Mrw::CPtr<CRecognizerPatternsProxy>(new CRecognizerPatternsProxy(kind, subtype, list));
}

void CRecognizerPatternsManager::Update(const CContextGraphemeSet& graphemes) {
    m_fileExists.clear();
    // Stored before the sets are visited, so that a set first loaded during another set's update
    // already gets the new graphemes.
    m_graphemes = graphemes;
    Mrw::CMemoryManagerSwitcher switcher(&Heap());
    const bool reload = setupForcePatternsReload->Get();
    // By index: a set may ask the manager for more sets while it updates. A set that several
    // slots share is reloaded once.
    std::vector<const IPatternSet*> reloaded;
    for (std::size_t i = 0; i < m_kinds.size(); ++i)
        for (Slot& s : m_kinds[i].slots) {
            if (!s.set) continue;
            if (reload && std::find(reloaded.begin(), reloaded.end(), s.set.Get()) == reloaded.end()) {
                // Comes before the update below, so that the freshly read set is the one brought
                // up to date. The unusable marks are not lifted here, even while reloading is
                // forced.
                s.set->Reload();
                reloaded.push_back(s.set.Get());
            }
            s.set->Update(m_graphemes);
        }
}

void CRecognizerPatternsManager::Reload(const IRecognizerParams& params) {
    m_fileExists.clear();
    Mrw::CMemoryManagerSwitcher switcher(&Heap());
    std::vector<const IPatternSet*> reloaded;
    for (const Mrw::CUnicodeString& subtype : GetPatternSubtypes(params.GetTextTypeCode(), params.GetStyleFlags())) {
        // Needs the search without regard to case because of "GOTHIC", which leads to row 1.
        const int requested = FindRowByNameNoCase(subtype.View());
        if (requested < 0) continue;
        for (std::size_t i = 0; i < m_kinds.size(); ++i) {
            Kind& k = m_kinds[i];
            const char16_t* used = SubstitutePatternSubtype(k.name, kSubtypeRows[requested].name.data());
            if (!used) continue;
            Slot& s = k.slots[FindRowByName(used)];
            // A file put in place (or mended) since is tried again.
            k.unusable = false;
            k.problem = Mrw::CUnicodeString();
            // Several subtypes can end in one slot: for text type 0, "Raster" reaches "Normal"
            // from Bold, Normal and Underline, yet reloads it once. The mark is lifted before this
            // test, because a kind whose file failed may have no set in the slot and must still
            // get its new try.
            if (!s.set || std::find(reloaded.begin(), reloaded.end(), s.set.Get()) != reloaded.end()) continue;
            s.set->Reload();
            reloaded.push_back(s.set.Get());
        }
    }
}

void CRecognizerPatternsManager::Empty() {
    m_fileExists.clear();
    {
        // Releasing a set releases the proxies it holds of its companions.
        Mrw::CMemoryManagerSwitcher switcher(&Heap());
        // The entries themselves stay, with their worked-out rows, and so does the folder; only
        // the sets and the failures are dropped.
        for (Kind& k : m_kinds) {
            for (Slot& s : k.slots) s = Slot{};
            k.unusable = false;
            k.problem = Mrw::CUnicodeString();
        }
        m_graphemes = CContextGraphemeSet();
    }
    // A proxy held from outside lives on the heap: the heap stays until it goes.
    MRW_ASSERT(m_proxies.empty());
    // Comes last, since sets and proxies live on this heap and their destructors must run while it
    // still exists.
    Heap().Destroy();
}

// ---- CRecognizerPatternsProxy

CRecognizerPatternsProxy::CRecognizerPatternsProxy(const Mrw::CUnicodeString& kind,
                                                   const Mrw::CUnicodeString& subtype,
                                                   const CContextGraphemeSet* list)
    : m_kind(kind),
      m_subtype(subtype),
      m_hasList(list != nullptr),
      m_record(FindPatternsKind(kind)),
      m_row(FindRowByNameNoCase(subtype.View())) {
    if (list) m_list = *list;
    // Room was reserved by the manager, so this cannot throw.
    CRecognizerPatternsManager::Instance().m_proxies.push_back(this);
}

CRecognizerPatternsProxy::~CRecognizerPatternsProxy() {
    auto& proxies = CRecognizerPatternsManager::Instance().m_proxies;
    // The proxy only leaves the list; the set it gave access to stays loaded in its slot.
    proxies.erase(std::remove(proxies.begin(), proxies.end(), this), proxies.end());
}

Mrw::CPtr<IPatternSet> CRecognizerPatternsProxy::GetPatterns() {
    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    const int row = m_row;
    // The row is -1 when the constructor did not find the subtype name. GetProxy checks the kind
    // but not the subtype, so a wrong name shows up only here.
    MRW_ASSERT(m_record != nullptr && row >= 0);
    CRecognizerPatternsManager::Kind& kind = manager.KindOf(*m_record);
    // Worked out at each call, as the setting for "Typewriter" may have changed since the proxy
    // was made.
    const int used = manager.UsedRow(kind, row);
    MRW_ASSERT(used >= 0);
    // The proxy's own list comes first, then null for a requested "Part", else the manager's
    // current graphemes. The slot is shared with every other user of this kind and subtype, so the
    // choice counts only when this call is the one that loads the set.
    const CContextGraphemeSet* graphemes = m_hasList ? &m_list
                                           : row == 0 ? nullptr
                                                      : &manager.m_graphemes;
    return manager.Load(*m_record, kind, used, graphemes, nullptr);
}

Mrw::CPtr<CRecognizerPatternsProxy> CRecognizerPatternsProxy::CreateRestrictedCopy(const CContextGraphemeSet*) {
    MRW_INTERNAL_ERROR();
}
