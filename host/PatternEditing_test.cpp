#include "host/PatternEditing.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/HostParams.h"
#include "host/Options.h"
#include "host/TestFiles.h"
#include "lumen/Training/CacheEditor.h"
#include "lumen/VidOvide/images/DrawnRows_test.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/public/ObjectBlob.h"
#include "lumen/public/TrainingImage.h"
#include "lumen/public/UserPattern.h"
#include "lumen/public/UserPatternCache.h"
#include "lumen/public/UserPatternItem.h"
#include "platform/Gantry/FakeWindowSystem.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/File.h"
#include "platform/Marrow/ObjectFactory.h"
#include "platform/Marrow/Setup.h"

namespace fs = std::filesystem;
using namespace GANTRY;
using Mrw::operator""_us;

namespace {

using host_test::ReadAll;

// A picture drawn with '#' for ink, as run words.
std::vector<uint32_t> Rows(const std::vector<std::string>& rows) { return DrawnRowWords(rows); }

// Training images made by name, as a host makes them.
struct SImages : ITrainingImages {
    int GetCount() const override { return int(items.size()); }
    Mrw::CPtr<ITrainingImage> GetAt(int i) const override { return items[size_t(i)]; }
    std::vector<Mrw::CPtr<ITrainingImage>> items;
};

Mrw::CPtr<ITrainingImage> Picture(int width, bool (*ink)(int x, int y)) {
    std::vector<std::string> rows(20, std::string(size_t(width), '.'));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < width; ++x)
            if (ink(x, y)) rows[size_t(y)][size_t(x)] = '#';
    auto image = Mrw::DoCreateObject<ITrainingImage>(u"TrainingImage"_us);
    EXPECT_TRUE(image);
    image->SetWidth(width);
    image->SetHeight(20);
    const std::vector<uint32_t> words = Rows(rows);
    image->SetRLEImage(words.data(), words.size(), 0);
    image->SetReferenceLength(18);
    return image;
}

class PatternEditingTest : public host_test::CScratchTest {
protected:
    void SetUp() override {
        CScratchTest::SetUp();
        // The editor stores its view in the configuration: a file of the test's own.
        Mrw::SetConfigurationFile(Mrw::CUnicodeString::FromUtf8((dir / "lumen.ini").string()));
        RegisterHostClasses();
        file = (dir / "user.lpt").string();
        const Mrw::CPtr<Mrw::IObject> object = Mrw::DoCreateObject(u"UserPattern"_us);
        auto* patterns = dynamic_cast<IUserPattern*>(object.Get());
        ASSERT_NE(patterns, nullptr);
        const struct {
            const char16_t* name;
            int width;
            bool (*ink)(int, int);
        } glyphs[] = {
            {u"l", 4, [](int, int) { return true; }},
            {u"o", 12, [](int x, int y) { return x < 2 || x > 9 || y < 2 || y > 17; }},
            {u"x", 12, [](int x, int y) { return std::abs(x * 20 - y * 12) < 24 || std::abs((11 - x) * 20 - y * 12) < 24; }},
        };
        for (const auto& g : glyphs) {
            SImages images;
            images.items.push_back(Picture(g.width, g.ink));
            patterns->AddPatterns(&images, Mrw::CUnicodeString(g.name), 0);
        }
        Mrw::CFile out(Mrw::CUnicodeString::FromUtf8(file), Mrw::CFile::openWrite | Mrw::CFile::openCreate);
        Mrw::CArchive archive(out, Mrw::CArchive::store, 4096);
        object->Serialize(archive);
        archive.Close();
        out.Close();
        before = ReadAll(file);
        ASSERT_FALSE(before.empty());
    }
    void TearDown() override {
        Mrw::SetConfigurationFile(Mrw::CUnicodeString());
        CScratchTest::TearDown();
    }
    // The names of the patterns file holds.
    std::vector<std::u16string> Names() const {
        const Mrw::CPtr<Mrw::IObject> object = Mrw::DoCreateObject(u"UserPattern"_us);
        Mrw::CFile in(Mrw::CUnicodeString::FromUtf8(file), Mrw::CFile::openRead);
        Mrw::CArchive archive(in, Mrw::CArchive::load, 4096);
        object->Serialize(archive);
        Mrw::CArray<Mrw::CPtr<IUserPatternItem>> items;
        dynamic_cast<IUserPattern&>(*object).GetItems(items);
        std::vector<std::u16string> names;
        for (int i = 0; i < items.GetSize(); ++i) names.emplace_back(items[i]->GetName().Ptr(), size_t(items[i]->GetName().Length()));
        return names;
    }
    // The editor's script: the first item deleted (the question answered Yes), then button.
    void DeleteFirstThen(FakeWindowSystem& system, int button) {
        system.Script([&system, button](FakeDialogWindow& w) {
            FakeListView& list = w.List(CCacheEditor::kList);
            ASSERT_EQ(list.GetItemCount(), 3);
            list.Click({list.CellRect(0).left + 2, list.CellRect(0).top + 2});
            system.Answer(Mrw::IDYES);
            list.Key(VK_DELETE);
            EXPECT_EQ(list.GetItemCount(), 2);
            w.Click(button);
        });
    }

    std::string file, before;
};

}  // namespace

TEST_F(PatternEditingTest, OkWritesTheEditedPatterns) {
    ASSERT_EQ(Names().size(), 3u);
    FakeWindowSystem system;
    DeleteFirstThen(system, Mrw::IDOK);
    const SPatternEditingResult result = EditUserPatternsFile(file);
    EXPECT_EQ(result.end, EPatternEditing::saved);
    EXPECT_EQ(Names().size(), 2u);
    EXPECT_NE(ReadAll(file), before);
}

TEST_F(PatternEditingTest, CancelLeavesTheFileAsItWas) {
    FakeWindowSystem system;
    DeleteFirstThen(system, Mrw::IDCANCEL);
    EXPECT_EQ(EditUserPatternsFile(file).end, EPatternEditing::cancelled);
    EXPECT_EQ(ReadAll(file), before);
    // A file not there yet opens an empty editor; cancelling makes no file.
    const std::string missing = (dir / "new.lpt").string();
    system.Script([](FakeDialogWindow& w) {
        EXPECT_EQ(w.List(CCacheEditor::kList).GetItemCount(), 0);
        w.Click(Mrw::IDCANCEL);
    });
    EXPECT_EQ(EditUserPatternsFile(missing).end, EPatternEditing::cancelled);
    EXPECT_FALSE(fs::exists(missing));
}

// Without a backend the layer loads its companion, which refuses without a display (or is not
// there, in a build that did not make it): either way the layer's message.
TEST_F(PatternEditingTest, NoWindowIsStatusTwoWithTheLayersMessage) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
    ASSERT_EQ(GetWindowSystem(), nullptr);
    const SPatternEditingResult result = EditUserPatternsFile(file);
    EXPECT_EQ(result.end, EPatternEditing::noWindow);
    EXPECT_EQ(result.message.rfind("Cannot load the module ", 0), 0u) << result.message;
    EXPECT_NE(result.message.find("Gantry.so"), std::string::npos) << result.message;
    EXPECT_EQ(ReadAll(file), before);

    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LUMEN_CONFIG=" +
                                (dir / "lumen.ini").string() + " " LUMEN_HOST_COMMAND " --user-patterns " + file +
                                " --edit-patterns 2>" + (dir / "err").string();
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    const std::string err = ReadAll(dir / "err");
    EXPECT_EQ(err.rfind("lumen: --edit-patterns: ", 0), 0u) << err;
    EXPECT_EQ(err, "lumen: --edit-patterns: " + result.message + "\n");
    EXPECT_EQ(ReadAll(file), before);
}

TEST(PatternEditingOptions, UserPatternsNameTheSessionsFile) {
    struct Case {
        std::vector<const char*> args;
        ECommand command;
        const char* userPatterns;
        const char* error;
        bool train = false;
    };
    for (const Case& c : std::vector<Case>{
             {{"--user-patterns", "u.lpt", "page.png"}, ECommand::run, "u.lpt", ""},
             {{"page.png", "--user-patterns=u.lpt"}, ECommand::run, "u.lpt", ""},
             {{"--user-patterns", "u.lpt", "--edit-patterns"}, ECommand::editPatterns, "u.lpt", ""},
             {{"--edit-patterns"}, ECommand::error, "", "--edit-patterns needs --user-patterns FILE"},
             {{"--edit-patterns", "--user-patterns", "u.lpt", "page.png"}, ECommand::error, "u.lpt",
              "--edit-patterns takes no image: 'page.png'"},
             {{"--user-patterns="}, ECommand::error, "", "--user-patterns needs a file name"},
             {{"--user-patterns", "u.lpt", "--train", "page.png"}, ECommand::run, "u.lpt", "", true},
             {{"page.png", "out.txt", "--train", "--user-patterns=u.lpt"}, ECommand::run, "u.lpt", "", true},
             {{"--train", "page.png"}, ECommand::error, "", "--train needs --user-patterns FILE"},
             {{"--user-patterns", "u.lpt", "--train"}, ECommand::error, "u.lpt", "no image file given"},
         }) {
        std::vector<char*> argv = {const_cast<char*>("lumen")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        const SCommandLine line = ParseCommandLine(int(argv.size()) - 1, argv.data());
        EXPECT_EQ(line.command, c.command) << c.args[0];
        EXPECT_EQ(line.error, c.error);
        if (line.command != ECommand::error) {
            EXPECT_EQ(line.options.userPatterns, c.userPatterns);
            EXPECT_EQ(line.options.train, c.train);
        }
    }
    // The session keeps its parameters by their bytes: the file goes with them.
    RegisterHostClasses();
    CHostParams params(0, 0, u"/tmp/u.lpt"_us);
    EXPECT_EQ(params.GetUserPatternsFileName(), u"/tmp/u.lpt"_us);
    const auto copy = BlobToObject<IRecognizerParams>(ObjectToBlob(params));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetUserPatternsFileName(), u"/tmp/u.lpt"_us);
    CHostParams none(0, 0);
    EXPECT_FALSE(BlobsEqual(ObjectToBlob(params), ObjectToBlob(none)));
    // So does training, with its text and name font.
    CHostParams training(0, 0, u"/tmp/u.lpt"_us);
    training.SetTraining(u"Teach"_us, u"DejaVu Sans"_us, 14);
    EXPECT_FALSE(BlobsEqual(ObjectToBlob(params), ObjectToBlob(training)));
    const auto trainingCopy = BlobToObject<IRecognizerParams>(ObjectToBlob(training));
    ASSERT_TRUE(trainingCopy);
    EXPECT_EQ(trainingCopy->GetFlags(), kParamsFlagTraining);
    EXPECT_EQ(trainingCopy->GetUserPatternText(), u"Teach"_us);
    EXPECT_EQ(trainingCopy->GetNameFontFace(), u"DejaVu Sans"_us);
    EXPECT_EQ(trainingCopy->GetNameFontSize(), 14);
}
