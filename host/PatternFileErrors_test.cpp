// Pattern files as users meet them, through the built lumen: without the omnifont file nothing
// is written and one message names the files and the command that builds them; a file of the
// other classifiers that cannot be used is warned of and the page is read without it; FIFOs and
// devices are refused without waiting on them; every message starts with its file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/TestFiles.h"
#include "host/TestSmallSet.h"

namespace fs = std::filesystem;

namespace {

const std::string kPage = std::string(LUMEN_HOST_TESTDATA) + "/page.tif";

using host_test::ReadAll;
using host_test::WriteAll;

struct SRun {
    int status = -1;
    std::string out, err;
    std::vector<std::string> errLines;
};

class PatternFileErrors : public host_test::CScratchTest {
protected:
    void SetUp() override {
        CScratchTest::SetUp();
        module = host_test::MakeModuleFolder(dir);
    }
    // lumen on the test's module folder, at most a minute: a run that waits on a FIFO fails the
    // test (status 124) instead of stopping it.
    SRun Run(const std::string& args) {
        const std::string command = host_test::WithModule(module) + "timeout 60 " +
                                    LUMEN_HOST_COMMAND + " -q " + args + " >" +
                                    (dir / "out").string() + " 2>" + (dir / "err").string();
        const int raw = std::system(command.c_str());
        SRun r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadAll(dir / "out");
        r.err = ReadAll(dir / "err");
        for (std::size_t at = 0, end; at < r.err.size(); at = end + 1) {
            end = r.err.find('\n', at);
            if (end == std::string::npos) end = r.err.size();
            r.errLines.push_back(r.err.substr(at, end - at));
        }
        return r;
    }
    void NamePatterns(const fs::path& folder) {
        WriteAll(module / "SharedFiles.ini",
                 "[Folders]\nStandardPatterns = " + folder.string() + "\n");
    }
    // The run wrote nothing and said one thing, which starts with start and holds every one of
    // parts.
    static void ExpectOneError(const SRun& r, const std::string& start,
                               const std::vector<std::string>& parts) {
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "");
        ASSERT_EQ(r.errLines.size(), 1u) << r.err;
        EXPECT_EQ(r.errLines[0].rfind("lumen: " + start, 0), 0u) << r.err;
        for (const std::string& p : parts)
            EXPECT_NE(r.err.find(p), std::string::npos) << p << " in " << r.err;
    }

    fs::path module;
};

const std::vector<std::string> kBuildCommand = {"\"bash tools/demo.sh\"",
                                                "data/train/build-patterns.sh"};

std::vector<std::string> With(std::vector<std::string> parts,
                              const std::vector<std::string>& more) {
    parts.insert(parts.end(), more.begin(), more.end());
    return parts;
}

// No classifier file at all, however the folder is (not) named: one error that names the three
// files where the module looked and how it came to look there; nothing is written, not even
// the output file. Lines-only needs no pattern files.
TEST_F(PatternFileErrors, NoClassifierFileStopsBeforeAnythingIsWritten) {
    const std::string folder = module.string() + "/";
    fs::create_directory(dir / "empty");
    struct SCase {
        const char* name;
        const char* ini;  // null: no SharedFiles.ini
        std::string where, how;
    } cases[] = {
        {"no SharedFiles.ini", nullptr, folder, "names no folder of pattern files"},
        {"empty SharedFiles.ini", "", folder, "names no folder of pattern files"},
        {"empty entry", "[Folders]\nStandardPatterns =\n", folder,
         "names no folder of pattern files"},
        {"empty folder", nullptr, (dir / "empty").string() + "/",
         "in the folder that " + folder + "SharedFiles.ini names"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(module / "SharedFiles.ini");
        if (c.ini) WriteAll(module / "SharedFiles.ini", c.ini);
        if (c.where != folder) NamePatterns(dir / "empty");
        for (const char* format : {"", "-f hocr "}) {
            const SRun r = Run(format + kPage + " " + (dir / "page.txt").string());
            ExpectOneError(
                r,
                c.where +
                    "Omnifont.pat, Raster.pts and Contour.svc: the pattern files are missing.",
                With(kBuildCommand, {"without the omnifont pattern file Omnifont.pat", c.how}));
            EXPECT_FALSE(fs::exists(dir / "page.txt"));
        }
        const SRun lines = Run("--lines-only " + kPage);
        EXPECT_EQ(lines.status, 0) << lines.err;
        EXPECT_EQ(lines.err, "");
        EXPECT_EQ(lines.out.rfind("# Line:", 0), 0u) << lines.out;
    }
}

// A SharedFiles.ini that is a FIFO or a device is refused (never waited on) with a message that
// starts with it; lines-only does not read it.
TEST_F(PatternFileErrors, SharedFilesIniThatIsNotAFileIsRefused) {
    const fs::path ini = module / "SharedFiles.ini";
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "device");
        fs::remove(ini);
        if (fifo) {
            ASSERT_EQ(mkfifo(ini.c_str(), 0644), 0);
        } else {
            fs::create_symlink("/dev/zero", ini);
        }
        ExpectOneError(Run(kPage), ini.string() + ": Not a regular file.",
                       {"reads the folder of its pattern files from this file"});
        const SRun lines = Run("--lines-only " + kPage);
        EXPECT_EQ(lines.status, 0) << lines.err;
        EXPECT_EQ(lines.out.rfind("# Line:", 0), 0u) << lines.out;
    }
}

// One file of the trained set missing, damaged, a FIFO or a device. Without a usable omnifont
// file the run stops with the one error, for that file alone; a raster or contour file that
// cannot be used is warned of (the warning starts with the file) and the page is read without
// it.
TEST_F(PatternFileErrors, OneFileOfTheTrainedSet) {
    const fs::path trained = host_test::BuildSmallSet(dir);
    ASSERT_TRUE(fs::exists(trained / "Omnifont.pat"));
    enum class EHarm { missing, damaged, fifo, device };
    struct SCase {
        const char* file;
        EHarm harm;
        const char* problem;
    } cases[] = {
        {"Omnifont.pat", EHarm::missing, "the pattern file is missing."},
        {"Omnifont.pat", EHarm::damaged, "the pattern file cannot be read: "},
        {"Omnifont.pat", EHarm::fifo, "the pattern file is not a regular file"},
        {"Omnifont.pat", EHarm::device, "the pattern file is not a regular file"},
        {"Raster.pts", EHarm::damaged, "the pattern file cannot be read: "},
        {"Raster.pts", EHarm::fifo, "the pattern file is not a regular file"},
        {"Contour.svc", EHarm::missing, "the pattern file is missing."},
        {"Contour.svc", EHarm::damaged, "the pattern file cannot be read: "},
        {"Contour.svc", EHarm::device, "the pattern file is not a regular file"},
    };
    int k = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.problem);
        const fs::path folder = dir / ("case" + std::to_string(k++));
        fs::create_directory(folder);
        for (const auto& e : fs::directory_iterator(trained))
            fs::copy_file(e.path(), folder / e.path().filename());
        const fs::path file = folder / c.file;
        const std::string good = ReadAll(file);
        fs::remove(file);
        switch (c.harm) {
            case EHarm::missing:
                break;
            case EHarm::damaged:
                WriteAll(file, good.substr(0, good.size() / 3));
                break;
            case EHarm::fifo:
                ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
                break;
            case EHarm::device:
                fs::create_symlink("/dev/zero", file);
                break;
        }
        NamePatterns(folder);
        const SRun r = Run(kPage);
        if (std::string(c.file) == "Omnifont.pat") {
            ExpectOneError(r, file.string() + ": " + c.problem,
                           With(kBuildCommand, {"without the omnifont pattern file Omnifont.pat"}));
            // The other files are fine and not named.
            EXPECT_EQ(r.err.find("Raster.pts"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("Contour.svc"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find("sample page"), std::string::npos) << r.out;
            ASSERT_EQ(r.errLines.size(), 1u) << r.err;
            EXPECT_EQ(r.errLines[0].rfind("lumen: warning: " + file.string() + ": " + c.problem, 0),
                      0u)
                << r.err;
            EXPECT_NE(r.err.find("Recognition goes on without it"), std::string::npos) << r.err;
            for (const std::string& p : kBuildCommand)
                EXPECT_NE(r.err.find(p), std::string::npos) << r.err;
        }
    }
}

}  // namespace
