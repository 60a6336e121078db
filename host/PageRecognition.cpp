// The road of one page from the host's layout through the session and back.
#include "host/PageRecognition.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <string_view>
#include <mutex>
#include <set>
#include <vector>

#include "host/HostBlock.h"
#include "host/HostError.h"
#include "host/HostImageSource.h"
#include "host/HostParams.h"
#include "host/HostTextResults.h"
#include "host/Options.h"
#include "lumen/public/RecognizerInfo.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/IniFile.h"
#include "platform/Marrow/ObjectFactory.h"
#include "platform/Marrow/Setup.h"

using Mrw::operator""_us;

namespace {

// Lines-only mode is a value the store holds in memory for as long as a lines-only page runs
// in the process; the user's file is read as it stands. The pages that run at once share the
// store, so they share the mode: the holds are counted, and a page of the other mode while
// some run is refused rather than run in a mode it did not ask for.
class CModeHold {
public:
    explicit CModeHold(bool linesOnly) : m_linesOnly(linesOnly) {
        std::lock_guard<std::mutex> guard(Lock());
        State& state = Current();
        if (state.count > 0 && state.linesOnly != linesOnly)
            throw CHostError(std::string("another page of this process runs ") +
                             (linesOnly ? "with characters recognized" : "in lines-only mode") +
                             "; pages of the two modes run one after the other");
        if (state.count++ == 0) {
            state.linesOnly = linesOnly;
            if (linesOnly) Mrw::SetConfigurationOverride(Mrw::CUnicodeString(kSection), Mrw::CUnicodeString(kName), u"true"_us);
        }
    }
    ~CModeHold() {
        std::lock_guard<std::mutex> guard(Lock());
        if (--Current().count == 0 && m_linesOnly)
            Mrw::RemoveConfigurationOverride(Mrw::CUnicodeString(kSection), Mrw::CUnicodeString(kName));
    }
    CModeHold(const CModeHold&) = delete;
    CModeHold& operator=(const CModeHold&) = delete;

private:
    struct State {
        int count = 0;
        bool linesOnly = false;
    };
    static constexpr const char16_t* kSection = u"Lumen\\Control";
    static constexpr const char16_t* kName = u"LinesExtractionOnly";
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static State& Current() {
        static State state;
        return state;
    }

    bool m_linesOnly;
};

class CProgress : public IRecognizerProgressCallback {
public:
    explicit CProgress(const CProgressFunction& report) : m_report(report) {}
    bool OnProgress(int percent) override { return !m_report || m_report(percent); }
    void OnTip(int, int, const Mrw::CUnicodeString&) override {}

private:
    const CProgressFunction& m_report;
};

}  // namespace

namespace {

// Whether every line holds the one word of the module's lines-only measures (and there is one).
bool IsLinesOnly(const SPageText& text) {
    bool any = false;
    for (const STextBlock& block : text.blocks)
        for (const STextLine& line : block.lines) {
            if (line.words.empty()) continue;
            if (line.words.size() != 1) return false;
            const std::u16string& word = line.words[0].text;
            if (!ParseLineMeasures(word) && word.rfind(u"DropCap:", 0) != 0) return false;
            any = true;
        }
    return any;
}

// The result lines of block that hold a word the module marked as read from a graph its work
// limit cut short.
int CountCutShortLines(const CHostBlock& block) {
    int count = 0;
    const auto& lines = *block.Text().GetLines();
    for (int i = 0; i < lines.GetCount(); ++i) {
        const auto& words = *lines.GetAt(i)->GetWords();
        bool cut = false;
        for (int k = 0; k < words.GetCount() && !cut; ++k) {
            const auto& variants = *words.GetAt(k)->GetVariants();
            cut = variants.GetCount() > 0 && (variants.GetAt(0)->GetFlags() & RWF_CUT_SHORT) != 0;
        }
        if (cut) ++count;
    }
    return count;
}

}  // namespace

namespace {

// The parameters' flag that gives every result character the readings weighed for its image
// (the characters read from one image share one list); without it a character's list holds
// only its own reading.
constexpr uint32_t kCharacterReadingsFlag = 0x1000000;

STextCharacter ReadCharacter(const CRecognizerCharacter& r) {
    STextCharacter c;
    c.text = std::u16string(1, r.character);
    c.box = Mrw::CRect(r.left, r.top, r.right, r.bottom);
    c.weight = r.weight;
    c.readingWeight = r.readingWeight;
    c.flags = r.flags;
    c.doubtful = (r.flags & RCF_DOUBTFUL) != 0;
    c.italic = (r.flags & RCF_STYLE) != 0;
    if (r.variants) {
        const ICharacterRecognitionVariants& readings = *r.variants;
        for (int j = 0; j < readings.GetCount(); ++j) {
            const CRecognitionVariantEntry* e = readings.GetAt(j);
            c.alternatives.push_back({std::u16string(e->text.View()), e->normalizedWeight});
        }
        if (r.readingIndex >= 0 && r.readingIndex < int(c.alternatives.size())) c.readingIndex = r.readingIndex;
    }
    return c;
}

STextWordVariant ReadVariant(const CHostTextWordVariant& variant) {
    STextWordVariant out;
    out.text = variant.Text();
    out.box = variant.Box();
    out.flags = variant.GetFlags();
    for (const CRecognizerCharacter& r : variant.Characters()) out.characters.push_back(ReadCharacter(r));
    return out;
}

// The line's size, descenders and ascenders from its host line and its words' characters.
void MeasureLine(STextLine& line, const SLayoutLine* host) {
    if (host == nullptr || host->base <= host->top || line.box.IsRectEmpty()) return;
    line.descenders = std::max(0, line.box.bottom - host->base);
    line.size = host->base - host->top + line.descenders;
    // Letters without ascender or descender give the x-height.
    std::vector<int> heights;
    for (const STextWord& word : line.words) {
        if (word.variants.empty()) continue;
        for (const STextCharacter& c : word.variants[0].characters)
            if (c.text.size() == 1 && std::u16string_view(u"acemnorsuvwxz").find(c.text[0]) != std::u16string_view::npos &&
                !c.box.IsRectEmpty() && c.box.top < host->base)
                heights.push_back(host->base - c.box.top);
    }
    if (heights.empty()) return;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    line.ascenders = std::max(0, host->base - host->top - heights[heights.size() / 2]);
}

}  // namespace

void CheckConfigurationFile() {
    const std::string path = Mrw::GetConfigurationPath().ToUtf8();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return;  // none: the defaults
    if (!S_ISREG(st.st_mode)) throw CHostError("the configuration file " + path + " is not a regular file");
    if (std::uint64_t(st.st_size) > Mrw::CIniFile::MaxFileBytes)
        throw CHostError("the configuration file " + path + " is larger than " +
                         std::to_string(Mrw::CIniFile::MaxFileBytes) + " bytes");
}

STextBlock ReadBlockText(const CHostBlock& block, const SLayoutBlock& layout) {
    STextBlock out;
    out.box = layout.box;
    const auto& lines = *block.Text().GetLines();
    for (int i = 0; i < lines.GetCount(); ++i) {
        STextLine line;
        if (i < int(layout.lines.size())) {
            line.box = layout.lines[i].box;
            line.base = layout.lines[i].base;
        }
        const auto& words = *lines.GetAt(i)->GetWords();
        for (int k = 0; k < words.GetCount(); ++k) {
            const auto& variants = *words.GetAt(k)->GetVariants();
            if (variants.GetCount() == 0) continue;
            STextWord word;
            for (int v = 0; v < variants.GetCount(); ++v) {
                const auto* variant = dynamic_cast<const CHostTextWordVariant*>(variants.GetAt(v).Get());
                MRW_ASSERT(variant != nullptr);
                word.variants.push_back(ReadVariant(*variant));
            }
            word.text = word.variants[0].text;
            word.box = word.variants[0].box;
            if (word.text.empty()) continue;
            line.words.push_back(std::move(word));
        }
        MeasureLine(line, i < int(layout.lines.size()) ? &layout.lines[i] : nullptr);
        out.lines.push_back(std::move(line));
    }
    return out;
}

namespace {

// Once a process for each language: a page of it cannot be read in its own letters.
void WarnOfLettersWithoutPatterns(int16_t language, const std::string& name, const Mrw::CUnicodeSet& letters) {
    static std::mutex lock;
    static std::set<int16_t> warned;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!warned.insert(language).second) return;
    }
    const int count = letters.Count();
    std::u16string shown;
    int listed = 0;
    for (int c = letters.Next(0); c >= 0 && listed < 12; c = letters.Next(c + 1), ++listed)
        shown += (listed ? u" " : u"") + std::u16string(1, char16_t(c));
    if (listed < count) shown += u" …";
    Mrw::Warning(Mrw::CUnicodeString::FromUtf8("the pattern files hold no patterns of " + std::to_string(count) +
                                               " of the letters of " + name + " (") +
                 Mrw::CUnicodeString(shown.c_str()) +
                 Mrw::CUnicodeString::FromUtf8("): its text is not read in its own letters and is not marked as " +
                                               name));
}

}  // namespace

void RunModuleSetup() {
    CheckConfigurationFile();
    RegisterHostClasses();
    auto setup = Mrw::DoCreateObject<IRecognizerSetup>(u"RecognizerSetupClass"_us);
    if (!setup) throw CHostError("the recognizer has no set-up object");
    setup->Setup();
}

namespace {

// The face and size the teach dialog writes pattern names in.
const Mrw::CUnicodeString kTrainingNameFont = Mrw::CUnicodeString::FromUtf8("DejaVu Sans");
constexpr int kTrainingNameFontSize = 14;

// A first document is taught into a file that does not exist yet: an empty one is an empty
// cache.
void CreateMissingPatternsFile(const std::string& name) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != EEXIST) throw CHostError(name + ": cannot make the user patterns file: " + std::strerror(errno));
}

}  // namespace

SRecognitionResult RecognizePageImage(const CPageImage& page, const SPageLayout& layout,
                                      const SRecognitionSettings& settings, const CProgressFunction& progress) {
    const int16_t language = LangInfo::GetLanguageId(CanonicalLanguageName(settings.language).c_str());
    if (!LangInfo::IsValidLanguageId(language)) throw CHostError("unknown language '" + settings.language + "'");

    // The module hands handprint to a companion of its own, which Lumen does not have; it is
    // named here as a Linux library rather than by the module's own file name.
    if (settings.textType == kHandprintedTextType)
        throw CHostError("text type Handprinted needs the companion module for handprint, LumenHP.so, which is "
                         "not part of Lumen; no handprinted text can be read here");
    CheckConfigurationFile();
    const CModeHold mode(settings.linesOnly);
    RegisterHostClasses();
    auto session = Mrw::DoCreateObject<IRecognizerSession>(u"TypographicRecognizerSession"_us);
    if (!session) throw CHostError("the recognizer cannot start a session");
    Mrw::CPtr<CHostParams> params(
        new CHostParams(settings.textType, language, Mrw::CUnicodeString::FromUtf8(settings.userPatterns)));
    // The result characters carry every reading weighed for them, not just the chosen one, so
    // that the hOCR character boxes can show them.
    params->AddFlags(kCharacterReadingsFlag);
    if (settings.train) {
        if (settings.userPatterns.empty()) throw CHostError("training needs a user patterns file");
        CreateMissingPatternsFile(settings.userPatterns);
        params->SetTraining(Mrw::CUnicodeString::FromUtf8("User patterns file: " + settings.userPatterns),
                            kTrainingNameFont, kTrainingNameFontSize);
    }
    const uint32_t handle = session->AttachParams(Mrw::CPtr<IRecognizerParams>(params));

    Mrw::CPtr<IRecognizerImageSource> source(new CHostImageSource(page, settings.chunkBytes));
    CRecognizerBlocks blocks;
    std::vector<Mrw::CPtr<CHostBlock>> hostBlocks;
    for (const SLayoutBlock& b : layout.blocks) {
        Mrw::CPtr<CHostBlock> block(new CHostBlock(b, handle, source));
        hostBlocks.push_back(block);
        blocks.Add(Mrw::CPtr<IRecognizerBlock>(block));
    }

    SRecognitionResult result;
    CProgress callback(progress);
    const uint8_t answer = session->RecognizePage(blocks, &callback, 0);
    result.completed = (answer & 1) == 0;

    result.text.width = page.Width();
    result.text.height = page.Height();
    result.text.resolution = page.Resolution();
    result.text.language = LanguageTag(settings.language);
    for (std::size_t i = 0; i < hostBlocks.size(); ++i) {
        result.text.blocks.push_back(ReadBlockText(*hostBlocks[i], layout.blocks[i]));
        if (hostBlocks[i]->Text().State() != 2) result.completed = false;
        result.cutShortLines += CountCutShortLines(*hostBlocks[i]);
    }
    // Lines-only pages also come from a user's configuration that asks for them.
    result.text.linesOnly = settings.linesOnly || IsLinesOnly(result.text);
    if (!result.text.linesOnly) {
        // A language whose letters the pattern files lack is not claimed for the text.
        Mrw::CUnicodeSet missing;
        session->GetLettersWithoutPatterns(language, missing);
        if (!missing.IsEmpty()) {
            WarnOfLettersWithoutPatterns(language, CanonicalLanguageName(settings.language), missing);
            result.text.language.clear();
        }
    }
    session->ReleaseParams(handle, false);
    return result;
}
