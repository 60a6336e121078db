// The output file as lumen writes it: devices and FIFOs written in place, links followed,
// permissions kept, the image never its own output, read-only folders, names of any length,
// and no temporary file left by a killed run (or left for long by one killed at the rename).
#include "host/OutputFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <leptonica/allheaders.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/TestFiles.h"

namespace fs = std::filesystem;

namespace {

const std::string kLumen = LUMEN_HOST_COMMAND;
const fs::path kPages = LUMEN_HOST_TESTDATA;

using host_test::ReadAll;
using host_test::WriteAll;

int Status(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

constexpr uid_t kNobody = 65534;

// In a child process: becomes nobody (when root) or stays as it is; false when that failed.
bool BecomeNobodyIfRoot() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
           setresuid(kNobody, kNobody, kNobody) == 0;
}

// Why nobody cannot enter folder (empty when it can): a build or a TMPDIR under a folder
// closed to others, such as /root.
std::string NobodyCannotEnter(const fs::path& folder) {
    const pid_t pid = fork();
    if (pid == 0) _exit(BecomeNobodyIfRoot() && access(folder.c_str(), X_OK) == 0 ? 0 : 1);
    int raw = 0;
    if (pid < 0 || waitpid(pid, &raw, 0) != pid) return "no child process";
    return Status(raw) == 0 ? "" : "nobody (uid 65534) cannot enter " + folder.string();
}

class OutputFile : public host_test::CScratchTest {
protected:
    void SetUp() override {
        CScratchTest::SetUp();
        page = (kPages / "page.tif").string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir / "locked", fs::perms::owner_all, ignored);
        CScratchTest::TearDown();
    }

    // Runs lumen in lines-only mode from dir with the arguments; the exit status, stderr in err.
    int Lumen(const std::string& args, const std::string& prefix = "") {
        const std::string command = "cd " + dir.string() + " && " + prefix + kLumen + " -q -L " + args + " 2>" +
                                    (dir / "stderr").string();
        const int status = Status(std::system(command.c_str()));
        err = ReadAll(dir / "stderr");
        fs::remove(dir / "stderr");
        return status;
    }
    std::vector<std::string> Files(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // What lumen writes for the page, from standard output.
    std::string Expected() {
        const std::string out = (dir / "expected").string();
        EXPECT_EQ(Lumen(page + " >" + out), 0) << err;
        std::string text = ReadAll(out);
        fs::remove(out);
        EXPECT_NE(text.find("Line:"), std::string::npos);
        return text;
    }

    std::string page;
    std::string err;
};

TEST_F(OutputFile, NewAndReplacedFilesKeepTheirPermissions) {
    const std::string expected = Expected();
    // A new file gets the umask's permissions.
    for (const auto& [mask, mode] : {std::pair{"022", 0644}, {"077", 0600}, {"027", 0640}}) {
        SCOPED_TRACE(mask);
        fs::remove(dir / "new.txt");
        ASSERT_EQ(Lumen(page + " new.txt", std::string("umask ") + mask + "; "), 0) << err;
        struct stat st {};
        ASSERT_EQ(stat((dir / "new.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(mode));
        EXPECT_EQ(ReadAll(dir / "new.txt"), expected);
    }
    // An existing file keeps its own, whatever the umask.
    for (const int mode : {0600, 0640, 0604, 0755}) {
        SCOPED_TRACE(mode);
        WriteAll(dir / "old.txt", "old\n");
        ASSERT_EQ(chmod((dir / "old.txt").c_str(), mode_t(mode)), 0);
        ASSERT_EQ(Lumen(page + " old.txt", "umask 000; "), 0) << err;
        struct stat st {};
        ASSERT_EQ(stat((dir / "old.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(mode));
        EXPECT_EQ(ReadAll(dir / "old.txt"), expected);
    }
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"new.txt", "old.txt"}));
}

TEST_F(OutputFile, SymbolicLinkIsFollowedAndKept) {
    const std::string expected = Expected();
    fs::create_directory(dir / "real");
    WriteAll(dir / "real" / "target.txt", "old\n");
    ASSERT_EQ(chmod((dir / "real" / "target.txt").c_str(), 0600), 0);
    fs::create_symlink("real/target.txt", dir / "link.txt");
    fs::create_symlink("link.txt", dir / "link2.txt");  // a link to a link
    for (const char* name : {"link.txt", "link2.txt"}) {
        SCOPED_TRACE(name);
        WriteAll(dir / "real" / "target.txt", "old\n");
        ASSERT_EQ(Lumen(page + " " + name), 0) << err;
        EXPECT_TRUE(fs::is_symlink(dir / name));
        EXPECT_EQ(ReadAll(dir / "real" / "target.txt"), expected);
        EXPECT_EQ(fs::status(dir / "real" / "target.txt").permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(fs::read_symlink(dir / "link.txt"), "real/target.txt");
    EXPECT_EQ(Files(dir / "real"), std::vector<std::string>{"target.txt"});
    // A link to nothing is refused rather than replaced by a file.
    fs::create_symlink("real/none.txt", dir / "dangling.txt");
    EXPECT_EQ(Lumen(page + " dangling.txt"), 1);
    EXPECT_NE(err.find("dangling.txt: "), std::string::npos) << err;
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.txt"));
    EXPECT_FALSE(fs::exists(dir / "real" / "none.txt"));
}

TEST_F(OutputFile, TheImageIsNeverItsOwnOutput) {
    fs::copy_file(page, dir / "page.tif");
    const std::string image = ReadAll(dir / "page.tif");
    fs::create_symlink("page.tif", dir / "link.tif");
    fs::create_hard_link(dir / "page.tif", dir / "hard.tif");
    fs::create_directory(dir / "sub");
    const std::string absolute = (dir / "page.tif").string();
    for (const std::string& output : {std::string("page.tif"), std::string("./page.tif"), std::string("link.tif"),
                                      std::string("hard.tif"), std::string("sub/../page.tif"), absolute}) {
        SCOPED_TRACE(output);
        for (const char* format : {"text", "hocr"}) {
            EXPECT_EQ(Lumen(std::string("-f ") + format + " page.tif " + output), 1);
            EXPECT_EQ(err, "lumen: " + output + ": is the image file itself; give the output another name\n");
        }
        EXPECT_EQ(ReadAll(dir / "page.tif"), image);
    }
    EXPECT_EQ(Lumen("link.tif page.tif"), 1);
    EXPECT_EQ(ReadAll(dir / "page.tif"), image);
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"hard.tif", "link.tif", "page.tif", "sub"}));
}

TEST_F(OutputFile, FifoIsWrittenInPlace) {
    const std::string expected = Expected();
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    const std::string read = (dir / "read.txt").string();
    // The reader holds the FIFO open until lumen has written and closed it.
    ASSERT_EQ(Lumen(page + " fifo & cat " + (dir / "fifo").string() + " >" + read + "; wait $!"), 0);
    EXPECT_EQ(ReadAll(read), expected);
    struct stat st {};
    ASSERT_EQ(lstat((dir / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Device nodes made in the private folder stand for /dev/null and /dev/full; an ordinary user
// writes to the real /dev/null, which it could not replace anyway.
TEST_F(OutputFile, DeviceIsWrittenInPlace) {
    std::string null = "/dev/null", full = "/dev/full";
    if (geteuid() == 0) {
        null = (dir / "null").string();
        full = (dir / "full").string();
        ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    }
    for (const char* format : {"text", "hocr"}) {
        EXPECT_EQ(Lumen(std::string("-f ") + format + " " + page + " " + null), 0) << err;
        EXPECT_TRUE(err.empty()) << err;
        struct stat st {};
        ASSERT_EQ(lstat(null.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 3));
        // A full device is an error of the output, and stays a device.
        EXPECT_EQ(Lumen(std::string("-f ") + format + " " + page + " " + full), 1);
        EXPECT_EQ(err.rfind("lumen: " + full + ": cannot be written: No space left on device", 0), 0u) << err;
        ASSERT_EQ(lstat(full.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    if (geteuid() == 0) {
        EXPECT_EQ(Files(dir), (std::vector<std::string>{"full", "null"}));
    }
}

// A writable file in a folder where no file can be made is written in place. Root may write
// into any folder, so as root lumen runs as nobody over a folder and file that nobody owns.
TEST_F(OutputFile, ReadOnlyFolderWritesTheFileInPlace) {
    const std::string expected = Expected();
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    WriteAll(locked / "out.txt", std::string(100000, 'x'));  // longer than the new text
    ASSERT_EQ(chmod((locked / "out.txt").c_str(), 0640), 0);
    std::string prefix;
    fs::copy_file(page, dir / "page.tif");
    ASSERT_EQ(chmod((dir / "page.tif").c_str(), 0644), 0);
    const std::string out = (locked / "out.txt").string(), image = (dir / "page.tif").string();
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        // The build tree or the scratch folder may lie where nobody may go (under /root).
        if (const std::string reason = NobodyCannotEnter(dir); !reason.empty()) GTEST_SKIP() << reason;
        if (Lumen(image + " /dev/null", prefix) != 0)
            GTEST_SKIP() << "nobody (uid 65534) cannot run " << kLumen << ": " << err;
        ASSERT_EQ(chown(locked.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chown((locked / "out.txt").c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    ASSERT_EQ(Lumen(image + " " + out, prefix), 0) << err;
    EXPECT_EQ(ReadAll(locked / "out.txt"), expected);
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Files(locked), std::vector<std::string>{"out.txt"});
    // A new file cannot be made there: an error before any work, and nothing written.
    EXPECT_EQ(Lumen(image + " " + (locked / "new.txt").string(), prefix), 1);
    EXPECT_NE(err.find("new.txt: cannot be written: Permission denied"), std::string::npos) << err;
    // A read-only file in it stays as it was.
    ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
    WriteAll(locked / "out.txt", "old\n");
    ASSERT_EQ(chmod((locked / "out.txt").c_str(), 0440), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    EXPECT_EQ(Lumen(image + " " + out, prefix), 1);
    EXPECT_EQ(ReadAll(locked / "out.txt"), "old\n");
    EXPECT_EQ(Files(locked), std::vector<std::string>{"out.txt"});
}

COutputFile::EInPlaceStep g_stopAt;

// A file written in place is emptied before the new text goes in: a run stopped after any step
// leaves the old text whole (before the file was touched) or a beginning of the new text,
// never the new text over the old one's tail.
TEST_F(OutputFile, InPlaceWriteLeavesABeginningOfTheNewText) {
    using Step = COutputFile::EInPlaceStep;
    const fs::path locked = dir / "locked", out = locked / "out.txt";
    fs::create_directory(locked);
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        if (const std::string reason = NobodyCannotEnter(dir); !reason.empty()) GTEST_SKIP() << reason;
        ASSERT_EQ(chown(locked.c_str(), kNobody, kNobody), 0);
    }
    const std::string old(100000, 'x'), text = "Line:U=110,B=145\n";
    const struct {
        Step stop;
        std::string left;
    } kCases[] = {{Step::roomChecked, old}, {Step::emptied, ""}, {Step::written, text}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.stop));
        ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
        WriteAll(out, old);
        ASSERT_EQ(chmod(out.c_str(), 0640), 0);
        if (geteuid() == 0) { ASSERT_EQ(chown(out.c_str(), kNobody, kNobody), 0); }
        ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
        g_stopAt = c.stop;
        const pid_t pid = fork();
        if (pid == 0) {
            if (!BecomeNobodyIfRoot()) _exit(2);
            COutputFile::inPlaceStepHook = [](Step step) {
                if (step == g_stopAt) _exit(0);  // as a kill there would
            };
            try {
                COutputFile file(out.string());
                file.Commit(text);
            } catch (...) {
                _exit(3);
            }
            _exit(4);  // never stopped: not written in place
        }
        ASSERT_GT(pid, 0);
        int raw = 0;
        ASSERT_EQ(waitpid(pid, &raw, 0), pid);
        EXPECT_EQ(Status(raw), 0);
        EXPECT_EQ(ReadAll(out), c.left);
        EXPECT_EQ(Files(locked), std::vector<std::string>{"out.txt"});
    }
}

// The temporary file's name does not grow with the output's, so that a name of the longest
// length a folder allows is replaced through it as any other.
TEST_F(OutputFile, NamesOfAnyLengthAreReplacedWhole) {
    const std::string expected = Expected();
    for (const std::size_t length : {std::size_t(1), std::size_t(244), std::size_t(250), std::size_t(255)}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length, 'n');
        for (const bool existing : {false, true}) {
            if (existing) WriteAll(dir / name, std::string(100000, 'x'));
            ASSERT_EQ(Lumen(page + " " + name), 0) << err;
            EXPECT_EQ(ReadAll(dir / name), expected);
            EXPECT_EQ(Files(dir), std::vector<std::string>{name});
        }
        fs::remove(dir / name);
    }
}

// A run killed between naming its temporary file and renaming it leaves the file; the next
// output into the folder removes it, and nothing else: not a file of another name, not what is
// not a regular file of the user's with one link, not one younger than a minute (a live run's
// may be, for a moment), not one a live run holds locked.
TEST_F(OutputFile, LeftoverTemporaryFilesAreRemoved) {
    const std::string expected = Expected();
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    auto leftover = [&](const std::string& name) {
        WriteAll(dir / name, "left\n");
        fs::last_write_time(dir / name, old);
    };
    leftover(".lumen-Ab12Cd.tmp");  // removed
    leftover(".lumen-0aZ9yB.tmp");  // removed
    std::vector<std::string> kept;
    for (const char* name : {".lumen-Ab12C.tmp", ".lumen-Ab12Cde.tmp", ".lumen-Ab-2Cd.tmp", ".lumen-Ab12Cd.tmp~",
                             ".lumen-Ab12Cd.TMP", "lumen-Ab12Cd.tmp", ".out.txt.123456"}) {
        leftover(name);
        kept.push_back(name);
    }
    WriteAll(dir / ".lumen-Fr35hh.tmp", "live\n");  // just made
    kept.push_back(".lumen-Fr35hh.tmp");
    leftover("victim");
    kept.push_back("victim");
    fs::create_symlink("victim", dir / ".lumen-Sy11mL.tmp");
    kept.push_back(".lumen-Sy11mL.tmp");
    fs::create_hard_link(dir / "victim", dir / ".lumen-Ha22rD.tmp");
    kept.push_back(".lumen-Ha22rD.tmp");
    ASSERT_EQ(mkfifo((dir / ".lumen-Ff33iO.tmp").c_str(), 0600), 0);
    kept.push_back(".lumen-Ff33iO.tmp");
    fs::create_directory(dir / ".lumen-Dd44iR.tmp");
    kept.push_back(".lumen-Dd44iR.tmp");
    leftover(".lumen-Lo55cK.tmp");
    kept.push_back(".lumen-Lo55cK.tmp");
    const int locked = open((dir / ".lumen-Lo55cK.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(locked, 0);
    ASSERT_EQ(flock(locked, LOCK_EX), 0);
    if (geteuid() == 0) {
        leftover(".lumen-Ot66hR.tmp");
        ASSERT_EQ(chown((dir / ".lumen-Ot66hR.tmp").c_str(), kNobody, kNobody), 0);
        kept.push_back(".lumen-Ot66hR.tmp");
    }
    ASSERT_EQ(Lumen(page + " out.txt"), 0) << err;
    close(locked);
    EXPECT_EQ(ReadAll(dir / "out.txt"), expected);
    kept.push_back("out.txt");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Files(dir), kept);
    EXPECT_EQ(ReadAll(dir / "victim"), "left\n");
}

// A killed run leaves neither a part of the output nor a temporary file: the output is an
// unnamed file until it is linked into place.
TEST_F(OutputFile, KilledRunLeavesNoTemporaryFile) {
    // A page of 640000 small squares, below the layout's limit, still at work when the
    // signal comes.
    Pix* grid = pixCreate(16000, 16000, 1);
    for (int y = 0; y < 16000; y += 20)
        for (int x = 0; x < 16000; x += 20) pixRasterop(grid, x, y, 8, 8, PIX_SET, nullptr, 0, 0);
    ASSERT_EQ(pixWrite((dir / "noise.tif").c_str(), grid, IFF_TIFF_G4), 0);
    pixDestroy(&grid);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "replacing" : "new");
        if (existing) WriteAll(dir / "out.txt", "old\n");
        const std::string command = "cd " + dir.string() + " && (" + kLumen +
                                    " -q -L noise.tif out.txt 2>/dev/null & pid=$!; sleep 0.3; kill -KILL $pid;" +
                                    " wait $pid; exit $?)";
        const int raw = std::system(("sh -c '" + command + "'").c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGKILL);  // killed, not finished
        if (existing) {
            EXPECT_EQ(Files(dir), (std::vector<std::string>{"noise.tif", "out.txt"}));
            EXPECT_EQ(ReadAll(dir / "out.txt"), "old\n");
        } else {
            EXPECT_EQ(Files(dir), std::vector<std::string>{"noise.tif"});
        }
    }
}

}  // namespace
