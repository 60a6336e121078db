// The module's substitution tables, built at start-up from the compiled-in lists, and the
// accent extension that carries their substitutions over to accented forms.
//
// Built once, by the module's first reader of them (or by BuildSubstitutionTables), and
// read-only afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/results/SubstitutionTable.h"

class CGridAccentTable;

// Builds, in this order: the standard substitutions (group list A, pair lists B and C), the
// Hebrew standard substitutions (A, B and D), the structural substitutions (pair list F),
// the text substitutions (group list G), the vertical-stroke group "| I 1 l", then the accent
// extension of the standard and the structural tables. Building twice is an internal error;
// a failure leaves nothing built.
void BuildSubstitutionTables();
// The module's start-up: the first reader builds the tables (thread-safe, from the default
// memory manager; a failure reaches that reader and the next one tries again).
void BuildSubstitutionTablesOnFirstUse();
// Also ends building on first use.
void DestroySubstitutionTables() noexcept;
// Whether the tables are built or are built on first use.
bool SubstitutionTablesBuilt() noexcept;

// Each is an internal error before BuildSubstitutionTables or BuildSubstitutionTablesOnFirstUse.
const CSubstitutionTable& StandardSubstitutions();
const CSubstitutionTable& HebrewStandardSubstitutions();
const CSubstitutionTable& StructuralSubstitutions();
const CSubstitutionTable& TextSubstitutions();
const std::vector<int>& VerticalStrokeGroup();
// The omnifont classifier's choice by its 0/1 selector: 0 the standard, 1 the Hebrew table.
const CSubstitutionTable& StandardSubstitutionTable(int selector);

// The accent class of a grapheme: 0 without a mark (or beyond the table), 1 a mark above,
// 2 a mark below, 3 a letter that only looks accented.
int AccentClass(const CGridAccentTable& accents, int grapheme);

// Adds (a, b) with the cost and flags; when a is a member of the stroke group, (m, b) for
// every member m instead, else when b is a member, (a, m) for every member.
void AddByStrokeRule(CSubstitutionTable& table, const std::vector<int>& strokes, int a, int b,
                     int cost, uint32_t flags);

// Relates accented forms in the standard and the structural tables, on finalized tables, and
// finalizes them again: every substitution between two unaccented graphemes also holds between
// their forms with marks on the same side, the forms of one ring with marks on the same side
// are related, and an unaccented grapheme is related to its accented forms (a form with a mark
// below also structurally, cost -2 and flags 0x4). A substitution of a grapheme by itself is an
// internal error.
void ExtendWithAccents(CSubstitutionTable& standard, CSubstitutionTable& structural,
                       const std::vector<int>& strokes, const CGridAccentTable& accents);
