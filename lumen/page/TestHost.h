// A small host for the page folder's tests: blocks over an in-memory page, an image source
// that streams it in chunks of a chosen size, result objects made by name, a progress
// callback that records its reports and may stop the page, a configuration store of the
// test's own. Test code only.
#pragma once

#include <errno.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "lumen/page/BlockLayoutOptimizer.h"
#include "lumen/page/HostPageObjects.h"
#include "lumen/page/HostTextResults.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/ObjectFactory.h"
#include "platform/Marrow/Setup.h"

namespace testhost {

template <class T>
class CList : public IRecognizerObjectList<T> {
public:
    int GetCount() const override { return int(items.size()); }
    Mrw::CPtr<T> GetAt(int index) const override { return items.at(size_t(index)); }
    void InsertAt(const Mrw::CPtr<T>& item, int index) override {
        items.insert(items.begin() + std::clamp(index, 0, GetCount()), item);
    }
    void RemoveAt(int index) override { items.erase(items.begin() + index); }
    std::vector<Mrw::CPtr<T>> items;
};

// Rectangles with their bounding box; a cut is recorded and leaves the box.
class CRegion : public IRecognizerRegion, public IRegion {
public:
    Mrw::CPtr<IRecognizerRegion> Clone() const override {
        return Mrw::CPtr<IRecognizerRegion>(new CRegion(*this));
    }
    void SetRect(int32_t l, int32_t t, int32_t r, int32_t b) override {
        rects = {Mrw::CRect(l, t, r, b)};
    }
    void CutRect(const Mrw::CRect& rect) override { cuts.push_back(rect); }
    void AddRectangle(const Mrw::CRect& rect) override { rects.push_back(rect); }
    void AddRect(const Mrw::CRect& rect) override { rects.push_back(rect); }
    void CopyFrom(const IRecognizerRegion& other) override {
        rects = dynamic_cast<const CRegion&>(other).rects;
    }
    bool IsEmpty() const override { return GetRect().IsRectEmpty(); }
    Mrw::CRect GetRect() const override {
        Mrw::CRect u;
        for (const Mrw::CRect& r : rects) u.UnionRect(u, r);
        return u;
    }
    std::vector<Mrw::CRect> rects;
    std::vector<Mrw::CRect> cuts;
};

class CRegions : public IRecognizerRegions {
public:
    explicit CRegions(const Mrw::CRect& r) : rect(r) {}
    Mrw::CPtr<IRecognizerRegion> Create() override {
        Mrw::CPtr<CRegion> region(new CRegion);
        region->rects = {rect};
        return region;
    }
    void GetRectangles(Mrw::CArray<Mrw::CRect>& out) const override { out.Add(rect); }
    Mrw::CRect rect;
};

class CLine : public IRecognizerBlockLine {
public:
    CLine(int32_t u, int32_t b, int32_t ub, int32_t lb, int32_t l = 0, int32_t r = 32767,
          uint32_t flags = 0)
        : m_u(u), m_b(b), m_ub(ub), m_lb(lb), m_l(l), m_r(r), m_flags(flags) {}
    uint32_t GetFlags() const override { return m_flags; }
    int32_t B() const override { return m_b; }
    int32_t U() const override { return m_u; }
    int32_t UB() const override { return m_ub; }
    int32_t LB() const override { return m_lb; }
    int32_t L() const override { return m_l; }
    int32_t R() const override { return m_r; }
    Mrw::CPtr<IRecognizerLineObject> GetObject() const override { return nullptr; }

private:
    int32_t m_u, m_b, m_ub, m_lb, m_l, m_r;
    uint32_t m_flags;
};

// A page of ink bytes (0 paper, anything else ink for the bilevel stream).
struct CPage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> ink;
    uint8_t At(int x, int y) const { return ink[size_t(y) * width + x]; }
};

// The bilevel stream of a rectangle of the page: run words relative to its left, each line
// closed by its terminator.
inline std::vector<uint8_t> BilevelStream(const CPage& page, const Mrw::CRect& r) {
    std::vector<uint32_t> words;
    for (int y = r.top; y < r.bottom; ++y) {
        int x = r.left;
        while (x < r.right) {
            while (x < r.right && page.At(x, y) == 0) ++x;
            if (x >= r.right) break;
            const int s = x;
            while (x < r.right && page.At(x, y) != 0) ++x;
            words.push_back(uint32_t(s - r.left) | (uint32_t(x - r.left) << 16));
        }
        words.push_back(0xFFFF7FFFu);
    }
    std::vector<uint8_t> bytes(words.size() * 4);
    if (!words.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

inline std::vector<uint8_t> GrayStream(const CPage& page, const Mrw::CRect& r) {
    std::vector<uint8_t> bytes;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) bytes.push_back(page.At(x, y));
    return bytes;
}

class CImageSource : public IRecognizerImageSource {
public:
    CImageSource(const CPage& p, int dpi, int chunkSize = 4096, bool gray = false)
        : page(p), resolution(dpi), chunk(chunkSize), grayCapable(gray) {}
    uint32_t GetCapabilities() const override { return grayCapable ? 1u : 0u; }
    int GetWidth() const override { return page.width; }
    int GetHeight() const override { return page.height; }
    int GetResolution() const override { return resolution; }
    Mrw::CPoint GetPoint() const override { return {7, 9}; }
    int Read(const IRecognizerRegion& region, IRecognizerImageCallback& callback, bool gray,
             int parameter, uint32_t fill) override {
        lastParameter = parameter;
        lastFill = fill;
        ++reads;
        const Mrw::CRect r = region.GetRect();
        std::vector<uint8_t> bytes = stream ? stream(r, gray)
                                     : gray ? GrayStream(page, r)
                                            : BilevelStream(page, r);
        for (size_t i = 0; i < bytes.size(); i += size_t(chunk))
            callback.AddImageData(bytes.data() + i, int(std::min(bytes.size() - i, size_t(chunk))));
        return 42;
    }
    CPage page;
    int resolution;
    int chunk;
    bool grayCapable;
    // Replaces the stream of the page when set.
    std::function<std::vector<uint8_t>(const Mrw::CRect&, bool)> stream;
    int lastParameter = 0;
    uint32_t lastFill = 0;
    int reads = 0;
};

// Result objects.
class CCharacters : public IRecognizerCharacterList {
public:
    void SetCharacter(int index, const CRecognizerCharacter& record) override {
        if (size_t(index) >= records.size()) records.resize(size_t(index) + 1);
        records[size_t(index)] = record;
    }
    std::vector<CRecognizerCharacter> records;
};

class CWordVariant : public IRecognizerTextWordVariant {
public:
    uint32_t GetFlags() const override { return flags; }
    void SetFlags(uint32_t, uint32_t f) override { flags = f; }
    Mrw::CPtr<IRecognizerCharacterList> GetCharacters() override { return characters; }
    void SetMeasures(int32_t a, int32_t b, int32_t c, int32_t d) override {
        measures = {a, b, c, d};
    }
    void SetBaseLine(int32_t b) override { baseLine = b; }
    void SetHeight(int32_t h, bool) override { height = h; }
    void SetPosition(int32_t, int32_t, int32_t) override {}
    void SetLanguage(const Mrw::CUnicodeString&) override {}
    void SetCoreLength(int32_t) override {}
    void SetName(const Mrw::CUnicodeString& n) override { name = n; }
    void SetScriptCode(int32_t) override {}
    // The characters as UTF-8.
    std::string Text() const {
        std::u16string s;
        for (const CRecognizerCharacter& c : characters->records) s += c.character;
        return Mrw::CUnicodeString(s.c_str()).ToUtf8();
    }
    uint32_t flags = 0;
    Mrw::CPtr<CCharacters> characters{new CCharacters};
    std::vector<int32_t> measures;
    int32_t baseLine = 0;
    int32_t height = 0;
    Mrw::CUnicodeString name;
};

// The readings of one character, kept in their order.
class CCharacterVariants : public ICharacterRecognitionVariants {
public:
    Mrw::CArray<CCharacterVariant>& GetVariants() override { return variants; }
    int GetCount() const override { return int(entries.size()); }
    const CRecognitionVariantEntry* GetAt(int index) const override {
        if (index < 0 || index >= GetCount()) MRW_INTERNAL_ERROR();
        return entries[size_t(index)].get();
    }
    void InsertAt(const CRecognitionVariantEntry& entry, int index) override {
        if (index < 0 || index > GetCount()) MRW_INTERNAL_ERROR();
        entries.insert(entries.begin() + index, std::make_unique<CRecognitionVariantEntry>(entry));
    }
    void RemoveAt(int index) override {
        if (index < 0 || index >= GetCount()) MRW_INTERNAL_ERROR();
        entries.erase(entries.begin() + index);
    }
    Mrw::CArray<CCharacterVariant> variants;
    std::vector<std::unique_ptr<CRecognitionVariantEntry>> entries;
};

class CTextWord : public IRecognizerTextWord {
public:
    Mrw::CPtr<IRecognizerObjectList<IRecognizerTextWordVariant>> GetVariants() override {
        return variants;
    }
    Mrw::CPtr<CList<IRecognizerTextWordVariant>> variants{new CList<IRecognizerTextWordVariant>};
};

class CTextLine : public IRecognizerTextLine {
public:
    Mrw::CPtr<IRecognizerObjectList<IRecognizerTextWord>> GetWords() override { return words; }
    Mrw::CPtr<CList<IRecognizerTextWord>> words{new CList<IRecognizerTextWord>};
};

class CBlockText : public IRecognizerBlockText {
public:
    Mrw::CPtr<IRecognizerObjectList<IRecognizerTextLine>> GetLines() override { return lines; }
    void SetState(int state) override { states.push_back(state); }
    Mrw::CPtr<CList<IRecognizerTextLine>> lines{new CList<IRecognizerTextLine>};
    std::vector<int> states;
};

// A drop capital the host found: its region and the line of its block it belongs to.
class CDropCap : public IRecognizerDropCap {
public:
    CDropCap(const Mrw::CRect& r, int line) : m_region(new CRegion), m_line(line) {
        m_region->SetRect(r.left, r.top, r.right, r.bottom);
    }
    Mrw::CPtr<IRecognizerRegion> GetRegion() const override { return m_region; }
    int GetLineIndex() const override { return m_line; }

private:
    Mrw::CPtr<CRegion> m_region;
    int m_line;
};

class CBlock : public IRecognizerBlock {
public:
    CBlock(Mrw::CPtr<CImageSource> s, const Mrw::CRect& rect, uint32_t handle = 1)
        : source(std::move(s)), regions(new CRegions(rect)), m_handle(handle) {}
    uint32_t GetParamsHandle() const override { return m_handle; }
    int GetXResolution() const override { return source->resolution; }
    int GetYResolution() const override { return source->resolution; }
    uint32_t GetFlags() const override { return 0; }
    Mrw::CPtr<IRecognizerImageSource> GetImageSource() const override { return source; }
    Mrw::CPtr<IRecognizerRegions> GetRegions() const override { return regions; }
    int GetReadParameter() const override { return 0; }
    Mrw::CPtr<IRecognizerObjectList<IRecognizerBlockLine>> GetLines() const override {
        return lines;
    }
    Mrw::CPtr<IRecognizerObjectList<IRecognizerDropCap>> GetDropCaps() const override {
        return dropCaps;
    }
    Mrw::CPtr<IRecognizerObjectList<IRecognizerPageObject>> GetCoveringObjects() const override {
        return nullptr;
    }
    Mrw::CPtr<IRecognizerObjectList<IRecognizerPageObject>> GetCuttingObjects() const override {
        return nullptr;
    }
    Mrw::CPtr<IRecognizerBlockText> GetText() const override { return text; }
    int GetStyleKind() const override { return 1; }
    void AddLine(CLine* line) { lines->items.push_back(Mrw::CPtr<IRecognizerBlockLine>(line)); }

    Mrw::CPtr<CImageSource> source;
    Mrw::CPtr<CRegions> regions;
    Mrw::CPtr<CList<IRecognizerBlockLine>> lines{new CList<IRecognizerBlockLine>};
    Mrw::CPtr<CList<IRecognizerDropCap>> dropCaps{new CList<IRecognizerDropCap>};
    Mrw::CPtr<CBlockText> text{new CBlockText};

private:
    uint32_t m_handle;
};

// Dictionary descriptions of every kind. Each is serialized as its kind, weight and its own
// value (language, file name, the type an expression description claims and its expression);
// the external one keeps its host dictionary only in memory.
class CDictionaryDescription : public virtual IDictionaryDescription {
public:
    int GetWeight() const override { return weight; }
    int weight = 100;
};
class CStandardDictionary : public CDictionaryDescription, public IStandardDictionaryDescription {
public:
    int GetType() const override { return DICTIONARY_STANDARD; }
    int16_t GetLanguageIdentifier() const override { return language; }
    int16_t language = 0;
};
class CUserDictionary : public CDictionaryDescription, public IUserDictionaryDescription {
public:
    int GetType() const override { return DICTIONARY_USER; }
    void GetFileName(Mrw::CUnicodeString& name) const override { name = fileName; }
    Mrw::CUnicodeString fileName;
};
class CRegExpDictionary : public CDictionaryDescription, public IRegExpDictionaryDescription {
public:
    int GetType() const override { return type; }
    void GetExpression(Mrw::CUnicodeString& e) const override { e = expression; }
    int type = DICTIONARY_REGEXP;
    Mrw::CUnicodeString expression;
};
class CExternalDictionaryDescription : public CDictionaryDescription, public IExternalDictionaryDescription {
public:
    int GetType() const override { return DICTIONARY_EXTERNAL; }
    void GetDictionary(Mrw::CPtr<IExternalDictionary>& d) const override { d = dictionary; }
    Mrw::CPtr<IExternalDictionary> dictionary;
};

class CRecognitionLanguage : public IRecognitionLanguage {
public:
    uint32_t GetFlags() const override { return flags; }
    int16_t GetLanguageId() const override { return id; }
    Mrw::CUnicodeSet GetCharacterSet(int kind) const override {
        return kind >= 0 && kind < 6 ? sets[kind] : Mrw::CUnicodeSet();
    }
    Mrw::CPtr<IRecognizerCollection<IDictionaryDescription>> GetDictionaryDescriptions() const override {
        return dictionaries;
    }
    uint32_t flags = 0;
    int16_t id = 0;
    Mrw::CUnicodeSet sets[6];
    Mrw::CPtr<CRecognizerCollection<IDictionaryDescription>> dictionaries{new CRecognizerCollection<IDictionaryDescription>};
};

class CTextLanguage : public ITextLanguage {
public:
    uint32_t GetFlags() const override { return flags; }
    Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> GetRecognitionLanguages() const override { return languages; }
    Mrw::CUnicodeSet GetCharacterSet(int kind) const override {
        return kind >= 0 && kind < 4 ? sets[kind] : Mrw::CUnicodeSet();
    }
    Mrw::CPtr<IAbbreviationCollection> GetAbbreviations() const override { return abbreviations; }
    Mrw::CPtr<IRecognizerCollection<IDictionaryDescription>> GetProhibitingDictionaries() const override {
        return prohibiting;
    }
    // Adds a language with its alphabet and one standard dictionary of its own.
    CRecognitionLanguage& Add(int16_t id, uint32_t languageFlags, const Mrw::CUnicodeSet& letters) {
        Mrw::CPtr<CRecognitionLanguage> l(new CRecognitionLanguage);
        l->id = id;
        l->flags = languageFlags;
        l->sets[0] = letters;
        Mrw::CPtr<CStandardDictionary> d(new CStandardDictionary);
        d->language = id;
        l->dictionaries->items.push_back(Mrw::CPtr<IDictionaryDescription>(d.Get()));
        languages->items.push_back(Mrw::CPtr<IRecognitionLanguage>(l.Get()));
        return *l;
    }
    void Serialize(Mrw::CArchive& a) {
        if (a.IsStoring()) {
            a << flags;
            for (const Mrw::CUnicodeSet& set : sets) a << set.ToString();
            a << int32_t(abbreviations->items.size());
            for (const Mrw::CUnicodeString& w : abbreviations->items) a << w;
            a << int32_t(languages->items.size());
            for (const Mrw::CPtr<IRecognitionLanguage>& item : languages->items) {
                const auto& l = dynamic_cast<const CRecognitionLanguage&>(*item);
                a << l.flags << l.id;
                for (const Mrw::CUnicodeSet& set : l.sets) a << set.ToString();
                a << int32_t(l.dictionaries->items.size());
                for (const Mrw::CPtr<IDictionaryDescription>& d : l.dictionaries->items) {
                    // The class first: an expression description may claim another type.
                    const auto* s = dynamic_cast<const CStandardDictionary*>(d.Get());
                    const auto* u = dynamic_cast<const CUserDictionary*>(d.Get());
                    const auto* r = dynamic_cast<const CRegExpDictionary*>(d.Get());
                    a << int32_t(s ? 1 : u ? 2 : r ? 3 : 4) << int32_t(d->GetType()) << int32_t(d->GetWeight());
                    if (s) a << int32_t(s->language);
                    if (u) a << u->fileName;
                    if (r) a << r->expression;
                }
            }
            return;
        }
        Mrw::CUnicodeString text;
        int32_t n = 0;
        a >> flags;
        for (Mrw::CUnicodeSet& set : sets) set = Mrw::CUnicodeSet((a >> text, text));
        a >> n;
        abbreviations->items.assign(size_t(n), {});
        for (Mrw::CUnicodeString& w : abbreviations->items) a >> w;
        a >> n;
        languages->items.clear();
        for (int32_t i = 0; i < n; ++i) {
            Mrw::CPtr<CRecognitionLanguage> l(new CRecognitionLanguage);
            a >> l->flags >> l->id;
            for (Mrw::CUnicodeSet& set : l->sets) set = Mrw::CUnicodeSet((a >> text, text));
            int32_t m = 0;
            a >> m;
            for (int32_t j = 0; j < m; ++j) {
                int32_t kind = 0, type = 0, weight = 0, value = 0;
                a >> kind >> type >> weight;
                Mrw::CPtr<CDictionaryDescription> d;
                if (kind == 1) {
                    auto* s = new CStandardDictionary;
                    d = s;
                    a >> value;
                    s->language = int16_t(value);
                } else if (kind == 2) {
                    auto* u = new CUserDictionary;
                    d = u;
                    a >> u->fileName;
                } else if (kind == 3) {
                    auto* r = new CRegExpDictionary;
                    r->type = type;
                    a >> r->expression;
                    d = r;
                } else {
                    d = new CExternalDictionaryDescription;
                }
                d->weight = weight;
                l->dictionaries->items.push_back(Mrw::CPtr<IDictionaryDescription>(d.Get()));
            }
            languages->items.push_back(Mrw::CPtr<IRecognitionLanguage>(l.Get()));
        }
    }
    uint32_t flags = 0;
    Mrw::CUnicodeSet sets[4];
    Mrw::CPtr<CRecognizerCollection<IRecognitionLanguage>> languages{new CRecognizerCollection<IRecognitionLanguage>};
    Mrw::CPtr<CAbbreviationList> abbreviations{new CAbbreviationList};
    // Kept in memory only, as an external dictionary is.
    Mrw::CPtr<CRecognizerCollection<IDictionaryDescription>> prohibiting{
        new CRecognizerCollection<IDictionaryDescription>};
};

// Context parameters with a text language (none by default).
class CContextParams : public IRecognizerContextParams {
public:
    int GetLanguageCount() const override { return 0; }
    Mrw::CPtr<ITextLanguage> GetTextLanguage() const override { return text; }
    void Serialize(Mrw::CArchive& a) override { text->Serialize(a); }
    Mrw::CPtr<CTextLanguage> text{new CTextLanguage};
};

class CParams : public IRecognizerParams {
public:
    uint32_t GetFlags() const override { return flags; }
    uint32_t GetStyleFlags() const override { return 0; }
    int GetTextTypeCode() const override { return textType; }
    Mrw::CUnicodeString GetName() const override { return name; }
    bool HasOption(uint32_t) const override { return false; }
    Mrw::CPtr<IRecognizerContextParams> GetContextParams() const override { return context; }
    Mrw::CUnicodeString GetUserPatternsFileName() const override { return {}; }
    Mrw::CArray<uint16_t> GetLanguages() const override { return languages; }
    void Prepare() override {}
    void Serialize(Mrw::CArchive& a) override {
        int32_t type = textType;
        if (a.IsStoring()) {
            a << type << flags << name;
        } else {
            a >> type >> flags >> name;
            textType = type;
        }
        context->Serialize(a);
    }
    Mrw::CPtr<CContextParams> context{new CContextParams};
    uint32_t flags = 0;
    int textType = 0;
    Mrw::CUnicodeString name;
    Mrw::CArray<uint16_t> languages;  // not serialized: the page tests do not store them
};

class CPageParams : public IPageParams {
public:
    IRecognizerParams& GetParams(uint32_t handle) const override { return *params.at(handle); }
    bool SamePatterns(uint32_t a, uint32_t b) const override { return a == b || samePatterns; }
    std::map<uint32_t, Mrw::CPtr<CParams>> params{{1, Mrw::CPtr<CParams>(new CParams)}};
    bool samePatterns = true;
};

struct CReport {
    bool secondStage;
    int percent;
    int block;
    Mrw::CRect rect;
};

class CCallback : public IRecognizerProgressCallback {
public:
    bool OnProgress(int) override { return true; }
    void OnTip(int code, int, const Mrw::CUnicodeString&) override { tips.push_back(code); }
    bool OnProgress(bool secondStage, int percent, int block, IRegion* region) override {
        reports.push_back({secondStage, percent, block, region->GetRect()});
        return stopAfter < 0 || int(reports.size()) < stopAfter;
    }
    std::vector<CReport> reports;
    std::vector<int> tips;
    int stopAfter = -1;  // answers false at this report (1-based); -1 never
};

// Points the configuration store at an empty file of the holder's own for its lifetime, with
// every cached value emptied when it starts and ends. A value a test sets is written to the
// store, so without it the value would reach the store beside the binaries, later tests and
// the tests running at the same time in other processes.
class CPrivateConfigStore {
public:
    CPrivateConfigStore() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumen-page-config-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        m_dir = pattern;
        Mrw::SetConfigurationFile(Mrw::CUnicodeString::FromUtf8((m_dir / "lumen.ini").string()));
    }
    CPrivateConfigStore(const CPrivateConfigStore&) = delete;
    CPrivateConfigStore& operator=(const CPrivateConfigStore&) = delete;
    ~CPrivateConfigStore() {
        Mrw::SetConfigurationFile(Mrw::CUnicodeString());
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

private:
    std::filesystem::path m_dir;
};

// Registers CCharacterVariants as "CharacterRecognitionVariants" once per process, for a program
// whose pages reach the page text (test programs with their own class for the name skip it).
inline void RegisterCharacterVariants() {
    static const bool done = [] {
        Mrw::RegisterCreateObjectFunction(
            [] { return Mrw::CPtr<Mrw::IObject>(new CCharacterVariants); }, typeid(CCharacterVariants),
            u"CharacterRecognitionVariants");
        return true;
    }();
    (void)done;
}

// Registers the creatable classes once per process.
inline void RegisterClasses() {
    static const bool done = [] {
        Mrw::RegisterCreateObjectFunction(
            [] { return Mrw::CPtr<Mrw::IObject>(static_cast<IRegion*>(new CRegion)); },
            typeid(CRegion), u"Region");
        Mrw::RegisterCreateObjectFunction([] { return Mrw::CPtr<Mrw::IObject>(new CTextLine); },
                                          typeid(CTextLine), u"RecognizerTextLine");
        Mrw::RegisterCreateObjectFunction([] { return Mrw::CPtr<Mrw::IObject>(new CTextWord); },
                                          typeid(CTextWord), u"RecognizerTextWord");
        Mrw::RegisterCreateObjectFunction([] { return Mrw::CPtr<Mrw::IObject>(new CWordVariant); },
                                          typeid(CWordVariant), u"RecognizerTextWordVariant");
        Mrw::RegisterCreateObjectFunction([] { return Mrw::CPtr<Mrw::IObject>(new CParams); },
                                          typeid(CParams), u"PageTestParams");
        Mrw::RegisterCreateObjectFunction(
            [] { return Mrw::CPtr<Mrw::IObject>(new CContextParams); }, typeid(CContextParams),
            u"PageTestContextParams");
        return true;
    }();
    (void)done;
}

// The words of result line j of a block, as the text of their first variants.
inline std::vector<std::string> LineWords(const CBlock& block, int j) {
    std::vector<std::string> out;
    const auto& lines = block.text->lines->items;
    if (size_t(j) >= lines.size()) return out;
    auto* line = dynamic_cast<CTextLine*>(lines[size_t(j)].Get());
    for (const auto& w : line->words->items) {
        auto* word = dynamic_cast<CTextWord*>(w.Get());
        out.push_back(dynamic_cast<CWordVariant*>(word->variants->items.at(0).Get())->Text());
    }
    return out;
}

}  // namespace testhost
