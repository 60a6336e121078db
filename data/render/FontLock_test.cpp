// Tests of the font lock: our SHA-256 against the published vectors and sha256sum, and every
// locked font installed as recorded.
#include "data/render/FontLock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "data/render/Sha256.h"
#include "platform/Marrow/Exception.h"

namespace LumenRender {
namespace {

TEST(Sha256, PublishedVectors) {
    struct Case {
        std::string text;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes: two tail blocks
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.text.data(), c.text.size()), c.hex) << c.text.size();
}

// Every font of the lock is installed and hashes as the lock and sha256sum say; a missing
// font package fails here.
TEST(FontLock, EveryLockedFontIsInstalledAndMatches) {
    CFontLock lock = CFontLock::Load(CFontLock::DefaultPath());
    ASSERT_FALSE(lock.Entries().empty());
    for (const auto& e : lock.Entries()) {
        std::vector<std::uint8_t> bytes;
        ASSERT_NO_THROW(bytes = ReadFontFile(e.path)) << e.path << " (package " << e.package << ")";
        EXPECT_EQ(&lock.Verify(e.path, bytes), lock.Find(e.path));
        std::string cmd = "sha256sum '" + e.path + "'";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[65] = {};
        ASSERT_EQ(fread(buf, 1, 64, p), 64u);
        pclose(p);
        EXPECT_EQ(e.sha256, std::string(buf, 64)) << e.path;
    }
}

TEST(FontLock, MalformedLinesAreRefused) {
    const char* bad[] = {
        "relative/path.ttf pkg 1 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n",
        "/a.ttf pkg 1 E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855\n",
        "/a.ttf pkg 1 e3b0\n",
        "/a.ttf pkg 1 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 extra\n",
        "/a.ttf pkg 1 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 Training\n",
        "/a.ttf pkg 1 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 test times extra\n",
        // One design on both sides of the split.
        "/a.ttf p 1 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 validation times\n"
        "/b.ttf p 1 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 test times\n",
        "/a.ttf p 1 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
        "/a.ttf p 1 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n",
    };
    for (const char* text : bad) EXPECT_THROW(CFontLock::Parse(text, "test"), Mrw::CErrorException) << text;
    EXPECT_EQ(CFontLock::Parse("# only a comment\n\n", "test").Entries().size(), 0u);
}

// The split and design words are optional, so a lock written before them still reads.
TEST(FontLock, SplitWordIsOptional) {
    const std::string hash = " p 1 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    CFontLock lock = CFontLock::Parse("/a.ttf" + hash + "\n/b.ttf" + hash + " training\n/c.ttf" + hash +
                                          " validation times # held out\n/d.ttf" + hash + " test\n/e.ttf" + hash +
                                          " validation times\n",
                                      "test");
    ASSERT_EQ(lock.Entries().size(), 5u);
    EXPECT_EQ(lock.Entries()[2].design, "times");
    EXPECT_EQ(lock.Entries()[3].design, "");
    const EFontSplit expected[] = {EFontSplit::unassigned, EFontSplit::training, EFontSplit::validation,
                                   EFontSplit::test};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lock.Entries()[i].split, expected[i]) << i;
    EXPECT_EQ(lock.InSplit(EFontSplit::test).at(0).path, "/d.ttf");
}

// Every face of the source tree's lock has a split, the faces of one family (the file name up
// to its style) share it, and each split has faces.
TEST(FontLock, EveryLockedFaceHasOneSplitPerFamily) {
    CFontLock lock = CFontLock::Load(CFontLock::DefaultPath());
    std::map<std::string, EFontSplit> families;
    for (const auto& e : lock.Entries()) {
        EXPECT_NE(e.split, EFontSplit::unassigned) << e.path;
        std::string name = e.path.substr(e.path.rfind('/') + 1);
        name = name.substr(0, name.find_first_of("-_."));
        for (const char* style : {"Bold", "Italic"})
            if (name.size() > std::strlen(style) && name.ends_with(style)) name.resize(name.size() - std::strlen(style));
        auto [it, fresh] = families.emplace(name, e.split);
        EXPECT_TRUE(fresh || it->second == e.split) << e.path;
    }
    for (EFontSplit s : {EFontSplit::training, EFontSplit::validation, EFontSplit::test})
        EXPECT_FALSE(lock.InSplit(s).empty()) << FontSplitName(s);
}

}  // namespace
}  // namespace LumenRender
