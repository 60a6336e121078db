// The session's page request reaches the page driver. Both the session class and the driver
// come from the start-up table, as in the module. The module's info and set-up objects answer
// from the module's own tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "lumen/engine/ConfigValues.h"
#include "lumen/engine/StartupTable.h"
#include "lumen/page/PageRecognizer.h"
#include "lumen/page/TestHost.h"
#include "lumen/public/RecognitionDriver.h"
#include "lumen/public/RecognizerInfo.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Module.h"

using namespace testhost;

namespace {

// A block of 100 x 60 with one line, a bar of rows 20 to 35 in the band 15 to 40.
Mrw::CPtr<CBlock> OneLineBlock(uint32_t handle) {
    CPage page;
    page.width = 100;
    page.height = 60;
    page.ink.assign(size_t(page.width) * page.height, 0);
    for (int y = 20; y < 35; ++y)
        for (int x = 10; x < 90; ++x) page.ink[size_t(y) * page.width + x] = 255;
    Mrw::CPtr<CBlock> block(new CBlock(Mrw::CPtr<CImageSource>(new CImageSource(page, 300, 5)),
                                       Mrw::CRect(0, 0, 100, 60), handle));
    block->AddLine(new testhost::CLine(20, 35, 15, 40));
    return block;
}

class SessionDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterClasses();
        // The module's context holds every grapheme; the page road reads their characters.
        CreateTranslationPool();
        CreateGlobalTranslationTable();
        session = Mrw::DoCreateObject<IRecognizerSession>(u"TypographicRecognizerSession");
        block = OneLineBlock(session->AttachParams(Mrw::CPtr<IRecognizerParams>(new CParams)));
        blocks.Add(block);
    }
    void TearDown() override {
        session = nullptr;
        DestroyGlobalTranslationTable();
        DestroyTranslationPool();
    }
    // Values the tests set stay in a store of their own.
    CPrivateConfigStore configStore;
    Mrw::CPtr<IRecognizerSession> session;
    Mrw::CPtr<CBlock> block;
    CRecognizerBlocks blocks;
};

TEST_F(SessionDriverTest, PageRequestRunsThroughTheDriver) {
    ASSERT_EQ(GetRecognitionDriverFactory(), &GetPageDriverFactory());
    Mrw::CPtr<CCallback> callback(new CCallback);
    EXPECT_EQ(session->RecognizePage(blocks, callback.Get(), 0), 0);
    ASSERT_EQ(callback->reports.size(), 1u);
    EXPECT_EQ(callback->reports[0].rect, Mrw::CRect(0, 15, 100, 40));
    EXPECT_EQ(block->text->states, (std::vector<int>{0, 1, 2}));

    callback->reports.clear();
    callback->stopAfter = 1;
    EXPECT_EQ(session->RecognizePage(blocks, callback.Get(), 0), 1);  // not completed
}

TEST_F(SessionDriverTest, LinesOnlyWordsOutliveTheCall) {
    setupLinesExtractionOnly->Set(true);
    EXPECT_EQ(session->RecognizePage(blocks, nullptr, 0), 0);
    EXPECT_EQ(LineWords(*block, 0),
              (std::vector<std::string>{"Line:U=20,B=35,H=15,UB=15,LB=40,L=0,R=32767"}));
}

// In the child: reports a failed check and ends the child with code 1.
void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "check failed: %s\n", what);
    std::fflush(stderr);
    _exit(1);
}

// Loads the module as a host does, after this program's start-up table is taken down (the
// module registers the same class names).
void LoadTheModule() {
    DestroyStartupTable();
    RegisterClasses();
    // The module's page text writes words with their readings.
    RegisterCharacterVariants();
    Mrw::LoadModule(Mrw::CUnicodeString::FromUtf8(
        (std::filesystem::path(LUMEN_BIN_DIR) / "liblumen.so").string()));
}

// The module as a host loads it: its session reaches the driver its own start-up table
// installs, which runs the module's whole road. The module registers the same class names as this program's start-up table, so
// the child that loads it takes that table down first. The module and its companions stay
// loaded for the life of a process, hence the child.
TEST(LoadedModule, PageRequestRunsThroughTheModulesDriver) {
    // Made before the child forks: the child ends with _exit, so the parent removes the store.
    CPrivateConfigStore configStore;
    EXPECT_EXIT(
        {
            LoadTheModule();
            Check(GetRecognitionDriverFactory() == nullptr, "this program's driver is withdrawn");
            Mrw::CPtr<IRecognizerSession> session =
                Mrw::DoCreateObject<IRecognizerSession>(u"TypographicRecognizerSession");
            Check(static_cast<bool>(session), "session");
            Mrw::CPtr<CBlock> block =
                OneLineBlock(session->AttachParams(Mrw::CPtr<IRecognizerParams>(new CParams)));
            CRecognizerBlocks blocks;
            blocks.Add(block);
            Mrw::CPtr<CCallback> callback(new CCallback);
            // The module's own road reads the line with its classifiers. Without pattern files
            // in the build folder (tools/demo.sh puts them there) the request stops with the
            // module's error that says so; with them the page is completed.
            std::string error;
            int answer = -1;
            try {
                answer = session->RecognizePage(blocks, callback.Get(), 0);
            } catch (const Mrw::CErrorException& e) {
                error = e.Id().ToUtf8();
            }
            if (error.empty()) {
                Check(answer == 0, "the page is completed");
                Check(block->text->states == std::vector<int>{0, 1, 2}, "the block's result states");
            } else {
                Check(error == "ERR_LU_NO_PATTERN_FILES", "the road asked for the classifiers' files");
                Check(block->text->states == std::vector<int>{0, 1}, "the block's result states");
            }
            // This program's hook stayed empty: the module's own driver ran the page.
            Check(GetRecognitionDriverFactory() == nullptr, "the module's driver ran the page");
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

std::vector<std::u16string> Texts(const Mrw::CArray<Mrw::CUnicodeString>& texts) {
    std::vector<std::u16string> out;
    for (int i = 0; i < texts.GetSize(); ++i) out.emplace_back(texts[i].View());
    return out;
}

// The info object of the built module reads the global translation table that the module's
// initialisation built, and its recognizable characters come from the module's context and
// constants; its set-up finds the recognizer companion's "PredefinedLanguages".
void InfoAndSetUpChild() {
    LoadTheModule();
    CPrivateConfigStore configStore;
    Mrw::CPtr<IRecognizerInfo> info =
        Mrw::DoCreateObject<IRecognizerInfo>(u"TypographicRecognizerInfo");
    Check(static_cast<bool>(info), "info object");
    Mrw::CArray<Mrw::CUnicodeString> texts;
    texts.Add(Mrw::CUnicodeString(u"stale"));
    // Rows of the translation data: "-" is read as the hyphen and as the module's soft
    // hyphen, in table order; the Cyrillic readings of "3" have bit 0 set and are left out; a
    // character grapheme reads as its character.
    const struct {
        int grapheme;
        std::vector<std::u16string> texts;
    } cases[] = {
        {GetGraphemeByName("-"), {u"-", u"\uE001"}},
        {GetGraphemeByName("3"), {u"3"}},
        {FirstCharacterGrapheme + 0x4E00, {u"\u4E00"}},  // a character grapheme
    };
    for (const auto& c : cases) {
        info->GetGraphemeTexts(c.grapheme, texts);
        Check(Texts(texts) == c.texts, "texts of a grapheme");
    }
    // Character graphemes outside the CJK ideographs are not defined.
    for (const int bad : {-1, 0, 131072, FirstCharacterGrapheme + 0x0416}) {
        bool refused = false;
        try {
            info->GetGraphemeTexts(bad, texts);
        } catch (const Mrw::CInternalError&) {
            refused = true;
        }
        Check(refused, "an unknown grapheme is an internal error");
    }

    // The module's context does not name characters yet: every set comes back empty,
    // the stale members cleared.
    Mrw::CUnicodeSet sets[3];
    for (Mrw::CUnicodeSet& s : sets) s.Add(u'a');
    info->GetRecognizableCharacters(Mrw::CPtr<IRecognizerParams>(new CParams), sets);
    for (const Mrw::CUnicodeSet& s : sets) Check(s.Count() == 0, "recognizable characters");

    Mrw::CPtr<IRecognizerSetup> setup = Mrw::DoCreateObject<IRecognizerSetup>(u"RecognizerSetupClass");
    Check(static_cast<bool>(setup), "set-up object");
    setup->Setup();
    _exit(0);
}

TEST(LoadedModule, InfoAndSetUpAnswerFromTheModulesTables) {
    EXPECT_EXIT(InfoAndSetUpChild(), testing::ExitedWithCode(0), "");
}

}  // namespace
