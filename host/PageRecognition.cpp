// The road of one page from the host's layout through the session and back.
#include "host/PageRecognition.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "host/HostBlock.h"
#include "host/HostError.h"
#include "host/HostImageSource.h"
#include "host/HostParams.h"
#include "host/HostTextResults.h"
#include "host/SignalCleanup.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/IniFile.h"
#include "platform/Marrow/ObjectFactory.h"
#include "platform/Marrow/Setup.h"

using Mrw::operator""_us;

namespace {

// The host's classes are known to the object factory while a page runs.
class CHostClasses {
public:
    CHostClasses() { RegisterHostClasses(); }
    ~CHostClasses() { UnregisterHostClasses(); }
    CHostClasses(const CHostClasses&) = delete;
    CHostClasses& operator=(const CHostClasses&) = delete;
};

// For the length of a page the store reads a file of the host's: the values the host sets,
// then the user's own file, whose other values so stay in force (of a name given twice the
// first value counts). The store goes back to the user's file afterwards.
class CTemporaryConfiguration {
public:
    explicit CTemporaryConfiguration(const std::string& values) {
        m_previous = Mrw::GetConfigurationFile();
        std::string text = values + "\n" + UserFile(m_previous.ToUtf8());
        const char* dir = std::getenv("TMPDIR");
        m_path = std::string(dir && *dir ? dir : "/tmp") + "/lumen-config-XXXXXX";
        const int fd = mkstemp(m_path.data());
        if (fd < 0) throw CHostError("cannot create a temporary configuration file in " + m_path);
        const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
        close(fd);
        if (!written) {
            unlink(m_path.c_str());
            throw CHostError("cannot write the temporary configuration file " + m_path);
        }
        m_cleanup.emplace(m_path);
        Mrw::SetConfigurationFile(Mrw::CUnicodeString::FromUtf8(m_path));
    }
    ~CTemporaryConfiguration() {
        Mrw::SetConfigurationFile(m_previous);
        unlink(m_path.c_str());
    }
    CTemporaryConfiguration(const CTemporaryConfiguration&) = delete;
    CTemporaryConfiguration& operator=(const CTemporaryConfiguration&) = delete;

private:
    // The user's configuration without its byte-order mark; empty when there is none. A file
    // too large for the store is left out, as the store would refuse it.
    static std::string UserFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return {};
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.size() > Mrw::CIniFile::MaxFileBytes) return {};
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
        return text;
    }

    std::string m_path;
    Mrw::CUnicodeString m_previous;
    std::optional<CRemoveOnSignal> m_cleanup;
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
            const auto* best = dynamic_cast<const CHostTextWordVariant*>(variants.GetAt(0).Get());
            MRW_ASSERT(best != nullptr);
            STextWord word{best->Text(), best->Box()};
            if (word.text.empty()) continue;
            line.words.push_back(std::move(word));
        }
        out.lines.push_back(std::move(line));
    }
    return out;
}

SRecognitionResult RecognizePageImage(const CPageImage& page, const SPageLayout& layout,
                                      const SRecognitionSettings& settings, const CProgressFunction& progress) {
    const int16_t language = LangInfo::GetLanguageId(settings.language.c_str());
    if (!LangInfo::IsValidLanguageId(language)) throw CHostError("unknown language '" + settings.language + "'");

    std::optional<CTemporaryConfiguration> config;
    if (settings.linesOnly) config.emplace("[Lumen\\Control]\nLinesExtractionOnly = true\n");
    CHostClasses classes;
    auto session = Mrw::DoCreateObject<IRecognizerSession>(u"TypographicRecognizerSession"_us);
    const uint32_t handle = session->AttachParams(Mrw::CPtr<IRecognizerParams>(new CHostParams(settings.textType, language)));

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
    for (std::size_t i = 0; i < hostBlocks.size(); ++i) {
        result.text.blocks.push_back(ReadBlockText(*hostBlocks[i], layout.blocks[i]));
        if (hostBlocks[i]->Text().State() != 2) result.completed = false;
    }
    session->ReleaseParams(handle, false);
    return result;
}
