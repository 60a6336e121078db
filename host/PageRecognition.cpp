// The road of one page from the host's layout through the session and back.
#include "host/PageRecognition.h"

#include <optional>
#include <vector>

#include "host/HostBlock.h"
#include "host/HostError.h"
#include "host/HostImageSource.h"
#include "host/HostParams.h"
#include "host/HostTextResults.h"
#include "lumen/engine/SetupShim.h"
#include "lumen/public/RecognizerInfo.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/ObjectFactory.h"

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

// The session object. A module whose start-up has not made its public classes creatable
// gets them registered here for the life of the session.
class CSessionObject {
public:
    CSessionObject() {
        try {
            m_session = Mrw::DoCreateObject<IRecognizerSession>(u"TypographicRecognizerSession"_us);
            return;
        } catch (const Mrw::CErrorException&) {
        }
        RegisterPublicClasses();
        m_registered = true;
        try {
            m_session = Mrw::DoCreateObject<IRecognizerSession>(u"TypographicRecognizerSession"_us);
        } catch (...) {
            UnregisterPublicClasses();
            throw;
        }
    }
    ~CSessionObject() {
        m_session = nullptr;
        if (m_registered) UnregisterPublicClasses();
    }
    CSessionObject(const CSessionObject&) = delete;
    CSessionObject& operator=(const CSessionObject&) = delete;
    IRecognizerSession* operator->() const noexcept { return m_session.Get(); }

private:
    Mrw::CPtr<IRecognizerSession> m_session;
    bool m_registered = false;
};

// A value of the module's configuration store for the length of a page, withdrawn afterwards
// (the module keeps a value it has read for the life of the process). The module's values
// read that store, not the user's configuration file, so nothing is written to a file.
class CModuleSetting {
public:
    CModuleSetting(const char16_t* section, const char16_t* name, const char16_t* text)
        : m_section(section), m_name(name) {
        Shim::SetSetupStoreText(m_section, m_name, Mrw::CUnicodeString(text));
    }
    ~CModuleSetting() { Shim::SetSetupStoreText(m_section, m_name, Mrw::CUnicodeString()); }
    CModuleSetting(const CModuleSetting&) = delete;
    CModuleSetting& operator=(const CModuleSetting&) = delete;

private:
    Mrw::CUnicodeString m_section, m_name;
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

    std::optional<CModuleSetting> setting;
    if (settings.linesOnly) setting.emplace(u"Lumen\\Control", u"LinesExtractionOnly", u"1");
    CHostClasses classes;
    CSessionObject session;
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
