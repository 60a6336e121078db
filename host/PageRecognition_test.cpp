// The host's settings and the user's configuration: lines-only mode held in memory by the
// store, configuration files that cannot be read refused before they are opened, and pages
// run from several threads at once.
#include "host/PageRecognition.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "host/HostError.h"
#include "host/TestFiles.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Setup.h"

namespace fs = std::filesystem;
using Mrw::operator""_us;

namespace {

const std::string kLumen = LUMEN_HOST_COMMAND;
const std::string kPage = std::string(LUMEN_HOST_TESTDATA) + "/page.tif";

using host_test::ReadAll;

class HostConfiguration : public host_test::CScratchTest {
protected:
    // lumen -q with the arguments and LUMEN_CONFIG set to config; a minute at most, so that a
    // hang fails rather than stops the test.
    int Lumen(const std::string& config, const std::string& args) {
        const std::string command = "LUMEN_CONFIG=" + config + " timeout 60 " + kLumen + " -q " + args + " >" +
                                    (dir / "out").string() + " 2>" + (dir / "err").string();
        const int raw = std::system(command.c_str());
        out = ReadAll(dir / "out");
        err = ReadAll(dir / "err");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    std::string out, err;
};

// Whatever the user's file holds, --lines-only gives the lines: a malformed file, one the
// store's limit just holds, one that says the opposite, none.
TEST_F(HostConfiguration, LinesOnlyWhateverTheUserFileHolds) {
    ASSERT_EQ(Lumen((dir / "none.ini").string(), "-L " + kPage), 0) << err;
    const std::string reference = out;
    ASSERT_EQ(std::count(reference.begin(), reference.end(), '\n'), 1 + 11 + 1);  // header, lines, a gap
    std::string nearlyFull = "[Lumen\\Control]\nLinesExtractionOnly = false\n";
    while (nearlyFull.size() + 1003 <= (1u << 20)) nearlyFull += "; " + std::string(1000, 'c') + "\n";
    const std::pair<const char*, std::string> files[] = {
        {"malformed.ini", "[Lumen\\Control\nthis is no value\n"},
        {"nearly-full.ini", nearlyFull},
        {"opposite.ini", "[lumen\\control]\nlinesextractiononly = off\n"},
        {"binary.ini", std::string("\0\xFF\xFE[x]\n", 7)},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        std::ofstream(dir / name, std::ios::binary) << text;
        EXPECT_EQ(Lumen((dir / name).string(), "-L " + kPage), 0) << err;
        EXPECT_EQ(out, reference);
        EXPECT_EQ(ReadAll(dir / name), text);
    }
    // Without the option the file's own value counts: off recognizes characters, not the
    // lines, which asks for the pattern files (none in the build folder unless tools/demo.sh
    // trained them there).
    const int status = Lumen((dir / "opposite.ini").string(), kPage);
    EXPECT_EQ(out.find("Line:"), std::string::npos) << out;
    if (status == 0) {
        EXPECT_NE(out, "");
    } else {
        EXPECT_EQ(status, 1);
        EXPECT_NE(err.find("Omnifont.pat"), std::string::npos) << err;
    }
}

// A FIFO would hang the run and a device would never end; a file above the store's limit is
// refused as well. Each is named in one line before the image is read.
TEST_F(HostConfiguration, ConfigurationThatIsNotAFileIsRefused) {
    ASSERT_EQ(mkfifo((dir / "fifo.ini").c_str(), 0644), 0);
    std::ofstream(dir / "large.ini", std::ios::binary) << "; " + std::string(1 << 20, 'x') + "\n";
    fs::create_symlink(dir / "fifo.ini", dir / "link.ini");
    const std::pair<std::string, const char*> cases[] = {
        {(dir / "fifo.ini").string(), "is not a regular file"},
        {(dir / "link.ini").string(), "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {(dir / "large.ini").string(), "is larger than 1048576 bytes"},
    };
    for (const auto& [config, message] : cases) {
        SCOPED_TRACE(config);
        for (const char* mode : {"-L ", ""}) {
            EXPECT_EQ(Lumen(config, mode + kPage), 1);
            EXPECT_EQ(err, "lumen: the configuration file " + config + " " + message + "\n");
            EXPECT_EQ(out, "");
        }
    }
}

// In one process: the mode goes with the page that asked for it, and the store keeps its file.
TEST_F(HostConfiguration, LinesOnlyIsHeldInMemoryForThePage) {
    // The recognized pages run without trained files and read no characters.
    CRecognizerPatternsManager::Instance().SetOmnifontFileRequired(false);
    const Mrw::CUnicodeString before = Mrw::GetConfigurationFile();
    const CPageImage page = CPageImage::Load(kPage, 0);
    const SPageLayout layout = FindLayout(page.Bits(), page.Resolution());
    Mrw::CSetup<bool> value(u"Lumen\\Control"_us, u"LinesExtractionOnly"_us, false);
    for (const bool linesOnly : {true, false, true}) {
        SRecognitionSettings settings;
        settings.linesOnly = linesOnly;
        const SRecognitionResult result = RecognizePageImage(page, layout, settings, {});
        EXPECT_EQ(result.text.linesOnly, linesOnly);
        std::size_t measured = 0;
        for (const auto& b : result.text.blocks)
            for (const auto& l : b.lines) measured += l.words.size() == 1 && ParseLineMeasures(l.words[0].text);
        EXPECT_EQ(measured, linesOnly ? 11u : 0u);
        EXPECT_EQ(Mrw::GetConfigurationFile(), before);
        EXPECT_FALSE(value.Get());
    }
}

// Four threads over 200 pages, two in lines-only mode and two not: every page gives its own
// mode's result or a clear error (the module runs one session at a time, and the pages that
// run at once share one mode), never an empty result taken for success.
TEST_F(HostConfiguration, ThreadsGiveAResultOrAClearErrorForEveryPage) {
    // The recognized pages read no characters without trained files, rather than stopping at
    // once: pages that stop at once would hold the recognizing mode nearly all the time and
    // leave the lines-only threads no turn.
    CRecognizerPatternsManager::Instance().SetOmnifontFileRequired(false);
    const CPageImage page = CPageImage::Load(kPage, 0);
    const SPageLayout layout = FindLayout(page.Bits(), page.Resolution());
    std::atomic<int> results{0}, errors{0}, bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            SRecognitionSettings settings;
            settings.linesOnly = t % 2 == 0;
            for (int i = 0; i < 50; ++i) {
                try {
                    const SRecognitionResult r = RecognizePageImage(page, layout, settings, {});
                    std::size_t measured = 0;
                    for (const auto& b : r.text.blocks)
                        for (const auto& l : b.lines) measured += l.words.size() == 1 && ParseLineMeasures(l.words[0].text);
                    const bool right = r.completed && r.text.linesOnly == settings.linesOnly &&
                                       measured == (settings.linesOnly ? 11u : 0u);
                    ++(right ? results : bad);
                } catch (const Mrw::CException& e) {
                    ++(e.GetMessageText().IsEmpty() ? bad : errors);
                } catch (const CHostError& e) {
                    ++(std::string(e.what()).empty() ? bad : errors);
                }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(results + errors, 200);
    EXPECT_EQ(bad, 0);
    EXPECT_GT(results, 0);
}

}  // namespace
