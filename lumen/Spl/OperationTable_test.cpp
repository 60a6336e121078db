// Tests of Operations.def against the two slot tables it is written from: the library's
// table of value types (operation counts and the places of the four generic forms, with the
// variable statements) and the operation table's group ranges with their generic members.
#include "lumen/Spl/OperationTable.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace Spl;

// The library's table: count, conditional, variable read, call, block; declare, assign and
// the discard entries of each type.
struct LibraryRow {
    int count, conditional, load, call, block;
    int declare, assign;
    std::vector<int> discard;
};
const LibraryRow kLibrary[kLanguageTypeCount + 1] = {
    {},
    {6, 1, 2, 4, 5, 19, 20, {21}},       {47, 20, 21, 23, 24, 22, 23, {24}},  {101, 65, 66, 67, 68, 25, 26, {27}},
    {41, 30, 31, 33, 34, 28, 29, {30}},  {93, 32, 33, 34, 35, 31, 32, {33}},  {24, 16, 17, 18, 19, 34, 35, {36}},
    {21, 10, 11, 12, 13, 37, 38, {39}},  {23, 10, 11, 12, 13, 40, 41, {42}},  {24, 5, 6, 7, 8, 43, 44, {45}},
    {32, 7, 8, 9, 10, 46, 47, {48}},     {14, 5, 7, 8, 9, 49, 50, {51}},      {30, 12, 14, 15, 16, 52, 53, {54}},
    {11, 7, 8, 9, 10, 55, 56, {57}},     {27, 12, 20, 21, 22, 58, 59, {60}},  {35, 3, 6, 7, 8, 61, 62, {63}},
    {4, 0, 1, 2, 3, 64, 65, {66}},       {4, 0, 1, 2, 3, 67, 68, {69}},       {6, 0, 1, 2, 3, 70, 71, {72}},
    {7, 0, 4, 5, 6, 73, 74, {75}},       {10, 0, 1, 2, 3, 76, 77, {78}},      {14, 2, 3, 4, 5, 79, 80, {81}},
    {12, 0, 2, 3, 4, 90, 91, {92}},      {4, 0, 1, 2, 3, 93, 94, {95}},       {4, 0, 1, 2, 3, 102, 103, {104}},
    {13, 0, 10, 11, 12, 105, 106, {107}}, {4, 0, 1, 2, 3, 112, 113, {110, 111, 114}},
    {10, 2, 5, 6, 7, 127, 128, {129}},   {8, 4, 5, 6, 7, 130, 131, {132}},    {15, 2, 12, 13, 14, 133, 134, {135}},
    {5, 1, 2, 3, 4, 145, 146, {147}},    {5, 0, 2, 3, 4, 150, 151, {152}},
};

// The operation table's groups: first and last index, count, conditional, variable read,
// literal (-1: none), call.
struct TableRow {
    int first, last, count, conditional, load, literal, call;
};
const TableRow kTable[kLanguageTypeCount + 1] = {
    {},
    {153, 158, 6, 1, 2, 3, 4},     {160, 206, 47, 20, 21, 22, 23}, {208, 308, 101, 65, 66, -1, 67},
    {310, 350, 41, 30, 31, 32, 33}, {352, 444, 93, 32, 33, -1, 34}, {446, 469, 24, 16, 17, -1, 18},
    {470, 490, 21, 10, 11, -1, 12}, {492, 514, 23, 10, 11, -1, 12}, {516, 539, 24, 5, 6, -1, 7},
    {540, 571, 32, 7, 8, -1, 9},    {572, 585, 14, 5, 7, -1, 8},    {586, 615, 30, 12, 14, -1, 15},
    {616, 626, 11, 7, 8, -1, 9},    {628, 654, 27, 12, 20, -1, 21}, {656, 690, 35, 3, 6, -1, 7},
    {691, 694, 4, 0, 1, -1, 2},     {695, 698, 4, 0, 1, -1, 2},     {699, 704, 6, 0, 1, -1, 2},
    {705, 711, 7, 0, 4, -1, 5},     {712, 721, 10, 0, 1, -1, 2},    {722, 735, 14, 2, 3, -1, 4},
    {736, 747, 12, 0, 2, -1, 3},    {748, 751, 4, 0, 1, -1, 2},     {752, 755, 4, 0, 1, -1, 2},
    {756, 768, 13, 0, 10, -1, 11},  {769, 772, 4, 0, 1, -1, 2},     {773, 782, 10, 2, 5, -1, 6},
    {783, 790, 8, 4, 5, -1, 6},     {791, 805, 15, 2, 12, -1, 13},  {806, 810, 5, 1, 2, -1, 3},
    {811, 815, 5, 0, 2, -1, 3},
};

std::string_view NameAt(int group, int slot) { return FindRow(group, uint32_t(slot))->name; }

TEST(SplOperationTable, GroupsMatchTheLibraryTable) {
    for (int t = 1; t <= kLanguageTypeCount; ++t) {
        SCOPED_TRACE(t);
        const LibraryRow& r = kLibrary[t];
        EXPECT_EQ(kGroups.count[t], r.count);
        EXPECT_EQ(NameAt(t, r.conditional), "Conditional");
        EXPECT_EQ(NameAt(t, r.load), "Load");
        EXPECT_EQ(NameAt(t, r.call), "Call");
        EXPECT_EQ(NameAt(t, r.block), "Block");
        const std::string type = std::to_string(t);
        EXPECT_EQ(FindRow(0, uint32_t(r.declare))->name, "Declare");
        EXPECT_EQ(FindRow(0, uint32_t(r.declare))->operands, "V" + type);
        EXPECT_EQ(FindRow(0, uint32_t(r.assign))->operands, "E" + type + " S" + type);
        for (int d : r.discard) EXPECT_EQ(FindRow(0, uint32_t(d))->operands, "E" + type);
    }
}

TEST(SplOperationTable, GroupsMatchTheOperationTable) {
    std::set<int> covered;
    for (int t = 1; t <= kLanguageTypeCount; ++t) {
        SCOPED_TRACE(t);
        const TableRow& r = kTable[t];
        EXPECT_EQ(kGroups.start[t], r.first);
        EXPECT_EQ(kGroups.start[t] + kGroups.count[t] - 1, r.last);
        EXPECT_EQ(kGroups.count[t], r.count);
        EXPECT_EQ(NameAt(t, r.conditional), "Conditional");
        EXPECT_EQ(NameAt(t, r.load), "Load");
        EXPECT_EQ(NameAt(t, r.call), "Call");
        if (r.literal >= 0) EXPECT_NE(NameAt(t, r.literal).find("Literal"), std::string_view::npos);
        // The declaration of every type at 16 + 3t up to type 21.
        if (t <= 21) EXPECT_EQ(FindRow(0, uint32_t(16 + 3 * t))->operands, "V" + std::to_string(t));
        for (int i = r.first; i <= r.last; ++i) covered.insert(i);
    }
    // The nine gaps between groups, and nothing else outside them and the statements.
    const std::set<int> gaps = {159, 207, 309, 351, 445, 491, 515, 627, 655};
    for (const COperationRow& row : kOperationRows) {
        if (row.index < kStatementCount) continue;
        EXPECT_EQ(row.IsGap(), gaps.count(row.index) == 1) << row.index;
        EXPECT_EQ(covered.count(row.index) == 1, !row.IsGap()) << row.index;
    }
    EXPECT_EQ(FindRow(0, 16)->name, "CallProcedure");
    EXPECT_EQ(FindRow(0, 15)->operands, "");
    EXPECT_EQ(FindRow(0, 153), nullptr);
    EXPECT_EQ(FindRow(1, 6), nullptr);
}

// Every entry of the table is an operation of both libraries: no row is left unbuilt for the
// verifier to refuse (the handlers are made from the rows' names).
TEST(SplOperationTable, EveryEntryBuilt) {
    for (const COperationRow& row : kOperationRows) {
        if (row.IsGap()) continue;
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.index));
        EXPECT_TRUE(row.IsBuilt());
        EXPECT_NE(row.name, "Unbuilt");
    }
}

}  // namespace
