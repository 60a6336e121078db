// Tests of version guards against hand-written archive bytes.
#include "lumen/public/VersionGuard.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Marrow/MemoryFile.h"

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// version 0, attributes, count as a one-byte small value, then the ranges.
std::vector<uint8_t> Fixture(uint32_t attributes, const std::vector<CVersionRange>& ranges) {
    std::vector<uint8_t> out = {0};
    Put32(out, attributes);
    out.push_back(static_cast<uint8_t>(ranges.size()));
    for (const CVersionRange& r : ranges) {
        Put32(out, static_cast<uint32_t>(r.minimum));
        Put32(out, static_cast<uint32_t>(r.minimum >> 32));
        Put32(out, static_cast<uint32_t>(r.maximum));
        Put32(out, static_cast<uint32_t>(r.maximum >> 32));
    }
    return out;
}

void Load(CVersionGuard& guard, const std::vector<uint8_t>& bytes) {
    Mrw::CMemoryFile file(bytes.data(), bytes.size());
    Mrw::CArchive archive(file, Mrw::CArchive::load);
    guard.Serialize(archive);
}

struct CheckSwitch {
    explicit CheckSwitch(bool on) : previous(CVersionGuardControl().SetCheck(on)) {}
    ~CheckSwitch() { CVersionGuardControl().SetCheck(previous); }
    bool previous;
};

}  // namespace

TEST(VersionGuard, StoresSixteenBytesARangeAndReadsBack) {
    CVersionGuard guard;
    guard.SetAttributes(0, 0x11223344);
    const std::vector<CVersionRange> ranges = {{MakeEngineVersion(1, 2, 3, 4), MakeEngineVersion(8, 0, 0, 1126)},
                                               {MakeEngineVersion(7, 0, 0, 0), MakeEngineVersion(9, 1, 0, 5)},
                                               {MakeEngineVersion(0, 0, 0, 1), MakeEngineVersion(65535, 0, 0, 0)}};
    for (const auto& r : ranges) guard.AddRange(r.minimum, r.maximum);
    std::vector<uint8_t> bytes;
    {
        Mrw::CMemoryFile file(bytes);
        Mrw::CArchive archive(file, Mrw::CArchive::store);
        guard.Serialize(archive);
        archive.Close();
    }
    EXPECT_EQ(bytes, Fixture(0x11223344, ranges));
    EXPECT_EQ(bytes.size(), 1u + 4u + 1u + 3u * 16u);
    // The low word comes first: 1.2.3.4 starts with 04 00 03 00, then 02 00 01 00.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 6, bytes.begin() + 14),
              (std::vector<uint8_t>{4, 0, 3, 0, 2, 0, 1, 0}));
    CVersionGuard back;
    Load(back, bytes);
    ASSERT_EQ(back.GetRangeCount(), 3);
    EXPECT_EQ(back.GetAttributes(), 0x11223344u);
    for (int i = 0; i < 3; ++i) {
        CEngineVersion lo, hi;
        back.GetRange(i, lo, hi);
        EXPECT_EQ(lo, ranges[i].minimum);
        EXPECT_EQ(hi, ranges[i].maximum);
    }
}

TEST(VersionGuard, CheckAdmitsOnlyRangesHoldingThisEngine) {
    CheckSwitch on(true);
    struct Case {
        CEngineVersion minimum, maximum;
        bool passes;
    } cases[] = {
        {MakeEngineVersion(8, 0, 0, 1126), MakeEngineVersion(8, 0, 0, 1126), true},
        {MakeEngineVersion(8, 0, 0, 1127), MakeEngineVersion(9, 0, 0, 0), false},
        {MakeEngineVersion(7, 0, 0, 0), MakeEngineVersion(8, 0, 0, 1125), false},
        {MakeEngineVersion(7, 0, 0, 0), MakeEngineVersion(8, 1, 0, 0), true},
    };
    for (const Case& c : cases) {
        CVersionGuard guard;
        const auto bytes = Fixture(0, {{c.minimum, c.maximum}});
        if (c.passes) {
            EXPECT_NO_THROW(Load(guard, bytes));
        } else {
            try {
                Load(guard, bytes);
                ADD_FAILURE() << "expected the version error";
            } catch (const Mrw::CErrorException& e) {
                EXPECT_EQ(e.Id(), Mrw::CUnicodeString(u"ERR_LU_OBJECT_PROTECTED_AGAINST_VERSION"));
                EXPECT_EQ(e.Param(0), Mrw::CUnicodeString(u"8.0.0.1126"));
                EXPECT_EQ(guard.GetRangeCount(), 1);  // loaded all the same
            }
        }
    }
    // A failing range followed by a passing one passes; an empty table passes.
    CVersionGuard two;
    EXPECT_NO_THROW(Load(two, Fixture(0, {{cases[1].minimum, cases[1].maximum}, {cases[3].minimum, cases[3].maximum}})));
    CVersionGuard empty;
    EXPECT_NO_THROW(Load(empty, Fixture(0, {})));
}

TEST(VersionGuard, SwitchOffLoadsAnyTable) {
    CheckSwitch off(false);
    CVersionGuard guard;
    EXPECT_NO_THROW(Load(guard, Fixture(0, {{MakeEngineVersion(9, 0, 0, 0), MakeEngineVersion(9, 9, 0, 0)}})));
    EXPECT_FALSE(CVersionGuardControl().SetCheck(false));
}

TEST(VersionGuard, BadArchivesAreErrorsNotInternalErrors) {
    auto idOf = [](std::vector<uint8_t> bytes) -> Mrw::CUnicodeString {
        CVersionGuard guard;
        try {
            Load(guard, bytes);
        } catch (const Mrw::CErrorException& e) {
            return e.Id();
        }
        return {};
    };
    auto fixture = Fixture(0, {{1, 2}});
    auto v1 = fixture;
    v1[0] = 1;
    EXPECT_EQ(idOf(v1), Mrw::CUnicodeString(u"ERR_BAD_ARCHIVE_VERSION"));
    // Version -1 in the five-byte form.
    std::vector<uint8_t> negative = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    negative.insert(negative.end(), fixture.begin() + 1, fixture.end());
    EXPECT_EQ(idOf(negative), Mrw::CUnicodeString(u"ERR_BAD_ARCHIVE_VERSION"));
    // A negative count, and a count the bytes cannot hold.
    auto badCount = std::vector<uint8_t>(fixture.begin(), fixture.begin() + 5);
    for (uint8_t b : {0xFF, 0xFE, 0xFF, 0xFF, 0xFF}) badCount.push_back(b);
    EXPECT_EQ(idOf(badCount), Mrw::CUnicodeString(u"ERR_BAD_ARCHIVE"));
    auto huge = std::vector<uint8_t>(fixture.begin(), fixture.begin() + 5);
    for (uint8_t b : {0xFF, 0x00, 0x00, 0x00, 0x40}) huge.push_back(b);
    EXPECT_EQ(idOf(huge), Mrw::CUnicodeString(u"ERR_BAD_ARCHIVE"));
    fixture.pop_back();
    EXPECT_EQ(idOf(fixture), Mrw::CUnicodeString(u"ERR_BAD_ARCHIVE"));
}

TEST(VersionGuard, RangeEditing) {
    CVersionGuard guard;
    guard.AddRange(1, 2);
    guard.AddRange(3, 4);
    guard.AddRange(5, 6);
    guard.RemoveRange(1);
    CEngineVersion lo, hi;
    guard.GetRange(1, lo, hi);
    EXPECT_EQ(lo, 5u);
    EXPECT_THROW(guard.GetRange(2, lo, hi), Mrw::CInternalError);
    EXPECT_THROW(guard.RemoveRange(-1), Mrw::CInternalError);
    guard.RemoveAllRanges();
    EXPECT_EQ(guard.GetRangeCount(), 0);
}
