// The module-wide objects the tests of this folder read, built once on first use (so that a
// failure fails the test that asked) and destroyed at the end of the program.
#pragma once

namespace ResultsTest {

// The grapheme-set pool, the translation pool and global table, the start-up constants, the
// substitution tables and the overhang table.
void BuildModuleTables();

}  // namespace ResultsTest
