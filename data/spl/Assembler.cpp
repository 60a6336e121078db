// The structural program assembler and disassembler.
#include "data/spl/Assembler.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "lumen/Spl/CodeBuilder.h"
#include "lumen/Spl/OperationTable.h"
#include "lumen/Spl/StructCode.h"
#include "lumen/Spl/Verifier.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/MemoryFile.h"

namespace SplAsm {
namespace {

using Spl::COperationRow;

// The names of the value types in the text; any type may also be written tN.
constexpr const char* kTypeNames[Spl::kLanguageTypeCount + 1] = {
    nullptr,    "text",     "int",       "bool",    "number",   "length",  "angle",       "xcoord",
    "ycoord",   "direction", "point",    "line",    "segment",  "vector",  "rect",        "pixel",
    "decision", "rejection", "variant",  "part",    "singlepart", "contour", "parts",     "features",
    "outfeatures", "flag",  "context",   "image",   "arc",      "stick",   "stickparams", "probable"};

// A number outside the table still gets a spelling, so error messages can name it: 40 gives "t40".
// TypeByName refuses such a name, so it does not read back.
std::string TypeName(int type) {
    if (type >= 1 && type <= Spl::kLanguageTypeCount) return kTypeNames[type];
    return "t" + std::to_string(type);
}

// Returns 0 for an unknown name, which is no type's number; callers test for it and report the
// error at their own token. The table is tried first, so "text" is matched as a name before the tN
// form is considered.
int TypeByName(std::string_view name) {
    for (int t = 1; t <= Spl::kLanguageTypeCount; ++t)
        if (name == kTypeNames[t]) return t;
    if (name.size() > 1 && name[0] == 't') {
        int t = 0;
        for (char c : name.substr(1)) {
            // Stopping once t passes 100 keeps a long run of digits from overflowing: at most 100
            // is multiplied, giving 1009 at the largest.
            if (c < '0' || c > '9' || t > 100) return 0;
            t = 10 * t + (c - '0');
        }
        if (t >= 1 && t <= Spl::kLanguageTypeCount) return t;
    }
    return 0;
}

// The operands of a row split at spaces.
std::vector<std::string_view> Operands(const COperationRow& row) {
    // The views point into the row's own operand text, so they hold no copy and are good as long
    // as that text is. An empty operand string gives an empty list; "ET S" gives "ET" and "S".
    std::vector<std::string_view> out;
    std::string_view ops = row.operands;
    while (!ops.empty()) {
        const size_t space = ops.find(' ');
        out.push_back(ops.substr(0, space));
        if (space == std::string_view::npos) break;
        ops.remove_prefix(space + 1);
    }
    return out;
}

// The type an operand kind names; T stands for the group's own type.
int OperandTypeOf(std::string_view operand, int group) {
    // Cutting at the first space lets a caller pass a row's whole operand string and get the type
    // of its first operand, as the disassembler does for Declare and Assign.
    operand = operand.substr(0, operand.find(' '));
    if (operand.size() >= 2 && operand[1] == 'T') return group;
    // The digits after the kind letter are read as a decimal number, so "E12" gives 12 and a bare
    // letter gives 0. For an 'H' operand the same number is a count of header words, not a type.
    int t = 0;
    for (char c : operand.substr(1)) t = 10 * t + (c - '0');
    return t;
}


// The shortest spelling that names the row in its group: the name, else name:operands (commas
// for spaces), else name#slot.
std::string Spelling(const COperationRow& row) {
    // Both counts include the row itself, so 1 means that nothing else in the group shares the
    // name, or the name with these operands.
    int sameName = 0, sameOperands = 0;
    for (const COperationRow& r : Spl::kOperationRows) {
        if (r.group != row.group || r.name != row.name) continue;
        ++sameName;
        sameOperands += r.operands == row.operands;
    }
    std::string name(row.name);
    if (sameName == 1) return name;
    // A row without operands skips this form and falls to the slot, as "name:" would show nothing
    // to tell it by. Commas replace spaces because a space would end the word in Tokenize; Resolve
    // turns them back.
    if (sameOperands == 1 && !row.operands.empty()) {
        std::string ops(row.operands);
        for (char& c : ops)
            if (c == ' ') c = ',';
        return name + ":" + ops;
    }
    return name + "#" + std::to_string(row.slot);
}

// ---- Source text: UTF-8 decoding with the UTF-16 offset of every byte ----

struct CDecoded {
    std::u16string units;
    // All bytes of one character map to the offset of its first unit. For "aéb" the bytes 0 to 3
    // map to 0, 1, 1, 2 and the entry past the end is 3.
    std::vector<int32_t> unitAt;  // per byte, and one past the end
};

// Decodes strictly and throws at the first malformed sequence, counting lines from firstLine only
// to place that error. The result serves both as the module's stored source and as the map from
// token byte ranges to source spans.
CDecoded Decode(const std::string& file, std::string_view text, int firstLine) {
    CDecoded d;
    d.unitAt.resize(text.size() + 1);
    int line = firstLine;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = uint8_t(text[i]);
        // The sequence length comes from the lead byte; 0 marks a byte that cannot begin a
        // character, such as a stray continuation byte.
        int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // The length is checked against the text here, so the continuation loop below can index
        // without a check of its own.
        if (n == 0 || i + size_t(n) > text.size()) throw CSyntaxError(file, line, "malformed UTF-8");
        uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < n; ++k) {
            const unsigned char cc = uint8_t(text[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) throw CSyntaxError(file, line, "malformed UTF-8");
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses characters written in more bytes than they need, such as C0 80 for zero, as well
        // as values past U+10FFFF and surrogates, which have no place in UTF-8.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            throw CSyntaxError(file, line, "malformed UTF-8");
        for (int k = 0; k < n; ++k) d.unitAt[i + size_t(k)] = int32_t(d.units.size());
        if (cp >= 0x10000) {
            // A character above U+FFFF becomes two units. For U+1F600 the remainder is 0xF600,
            // whose upper bits give D83D and lower ten bits DE00.
            d.units += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            d.units += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            d.units += char16_t(cp);
        }
        line += c == '\n';
        i += size_t(n);
    }
    // The extra entry lets a span that ends exactly at the end of the text be looked up like any
    // other.
    d.unitAt[text.size()] = int32_t(d.units.size());
    return d;
}

std::u16string ToUnits(std::string_view utf8) { return Decode("", utf8, 0).units; }

std::string ToUtf8(std::u16string_view units) { return Mrw::CUnicodeString(units).ToUtf8(); }

// ---- Tokens ----

enum class EToken { word, text, open, close, end };

struct CToken {
    EToken kind = EToken::end;
    std::string value;  // a word, or a text literal's decoded UTF-8
    int line = 0;
    // The range of a text literal includes its quotes. The offsets count from the start of
    // whatever text Tokenize was given, which is the whole file during the first pass of
    // SplitModules.
    size_t start = 0, end = 0;  // byte range within the module text
};

// Splits text into words, text literals and brackets, dropping blanks and comments from ';' to the
// line's end. The list closes with an end token, which the parser relies on to stay within the
// vector.
std::vector<CToken> Tokenize(const std::string& file, std::string_view text, int firstLine) {
    std::vector<CToken> out;
    int line = firstLine;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            // The one place where lines are counted: a comment stops short of its newline, and a
            // text literal may not contain a raw one.
            ++line, ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == ';') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '(' || c == ')') {
            out.push_back({c == '(' ? EToken::open : EToken::close, std::string(1, c), line, i, i + 1});
            ++i;
        } else if (c == '"') {
            CToken t{EToken::text, "", line, i, 0};
            ++i;
            for (;;) {
                // A literal has to close on the line where it opens, so a forgotten quote is
                // reported there instead of swallowing the lines that follow.
                if (i >= text.size() || text[i] == '\n') throw CSyntaxError(file, line, "unterminated text literal");
                const char d = text[i++];
                if (d == '"') break;
                if (d != '\\') {
                    t.value += d;
                    continue;
                }
                if (i >= text.size()) throw CSyntaxError(file, line, "unterminated text literal");
                const char e = text[i++];
                if (e == '"' || e == '\\') {
                    t.value += e;
                } else if (e == 'n') {
                    t.value += '\n';
                } else if (e == 'u' && i + 4 <= text.size()) {
                    char* stop = nullptr;
                    const std::string hex(text.substr(i, 4));
                    const unsigned long u = std::strtoul(hex.c_str(), &stop, 16);
                    // Zero is refused because a zero unit ends a text in the code, as ReadUnits
                    // shows. Surrogate values are refused too; a character above U+FFFF is written
                    // directly in UTF-8.
                    if (stop != hex.c_str() + 4 || u == 0 || (u >= 0xD800 && u <= 0xDFFF))
                        throw CSyntaxError(file, line, "bad \\u escape");
                    t.value += Mrw::CUnicodeString(char16_t(u)).ToUtf8();
                    i += 4;
                } else {
                    throw CSyntaxError(file, line, "unknown escape in a text literal");
                }
            }
            t.end = i;
            out.push_back(std::move(t));
        } else {
            const size_t s = i;
            while (i < text.size() && !std::strchr(" \t\r\n();\"", text[i])) ++i;
            out.push_back({EToken::word, std::string(text.substr(s, i - s)), line, s, i});
        }
    }
    // The end token carries the last line's number, so errors about text that stops too early
    // still point somewhere useful.
    out.push_back({EToken::end, "", line, text.size(), text.size()});
    return out;
}

// ---- Parsing ----

struct CSignature {
    // The module's place among all modules of all files, and the function's place within its
    // module. Call writes these numbers into the code, so they have to equal the places at which
    // Assemble and Run add them to the assembly.
    int module = 0, function = 0;
    int result = 0;
    // These decide how many argument expressions a call reads and the type of each, since the text
    // has no separators between arguments.
    std::vector<int> parameters;
};

struct CModuleText {
    std::string file;
    std::string name;
    // The line in the file at which text begins, so that errors quote file lines although the
    // module is tokenized on its own.
    int firstLine = 0;
    std::string text;  // from its "module" line to the next module
    std::vector<CToken> tokens;
};

// The table lines of the modules, with where each was written.
struct CTableLine {
    // The place is kept because duplicates are found only after all modules have been read and the
    // lines sorted, when the tokens are no longer at hand.
    int line;
    std::string file;
    // A line fills one of these two members, according to the list in CTableLines it is added to;
    // the other keeps its default.
    CStructCodeTables::SPattern pattern;
    CStructCodeTables::SDiffCode code;
};
struct CTableLines {
    std::vector<CTableLine> patterns, codes;
    std::vector<int32_t> listed;
};

bool IsIdentifier(std::string_view s) {
    // A leading digit or sign would make the name look like a number. The characters refused below
    // have meanings of their own: ':' joins module and function or name and operands, '#'
    // introduces a slot, '=' an initial value.
    if (s.empty() || (s[0] >= '0' && s[0] <= '9') || s[0] == '-' || s[0] == '+') return false;
    for (char c : s)
        if (c == ':' || c == '#' || c == '=' || c == '"') return false;
    return true;
}

class CParser {
public:
    // Keeps references to the module and the signatures, so both must outlive the parser. The text
    // is decoded once more here for the byte-to-unit map that Statement uses.
    CParser(const CModuleText& module, int moduleIndex,
            const std::map<std::string, std::map<std::string, CSignature>>& signatures)
        : m_m(module), m_module(moduleIndex), m_signatures(signatures), m_decoded(Decode(module.file, module.text, module.firstLine)) {}

    // Reads the module's table lines into tables and its functions into assembly (the module
    // already added).
    void Run(Spl::CProgramAssembly& assembly, CTableLines& tables) {
        Next();  // "module"
        Next();  // its name
        // Table lines are accepted only here, before the first function. TableLines stops at the
        // first word it does not know, and the loop below then demands "function".
        TableLines(tables);
        while (Peek().kind != EToken::end) {
            Expect("function");
            Spl::CProgramAssembly::CFunction f;
            f.name = Mrw::CUnicodeString(std::u16string_view(ToUnits(Next().value)));
            f.resultType = TypeOf(Next());
            // Names and slots start afresh for each function. There are no inner scopes: a name
            // stays declared, and its slot taken, until the function's end.
            m_locals.clear();
            m_slots = 0;
            ExpectKind(EToken::open, "'('");
            while (Peek().kind != EToken::close) {
                const int type = TypeOf(Next());
                f.parameterTypes.push_back(type);
                // Parameters are declared like locals and so take slots 0 to n-1; the first local
                // of the body gets slot n.
                DeclareLocal(Next(), type);
            }
            Next();
            m_code = Spl::CCodeBuilder();
            m_map.clear();
            while (!(Peek().kind == EToken::word && Peek().value == "end")) {
                if (Peek().kind == EToken::end) Fail(Peek(), "function without 'end'");
                Statement();
            }
            const CToken& end = Next();
            // The run's result is the variable just above the arguments: the first local.
            const auto result = std::find_if(m_locals.begin(), m_locals.end(), [&](const auto& l) {
                // With two parameters, slots 0 and 1 are arguments and the result is the local in
                // slot 2. The search goes by slot because the map is ordered by name.
                return l.second.first == int(f.parameterTypes.size());
            });
            if (result == m_locals.end()) Fail(end, "a function's first local holds its result: none declared");
            if (result->second.second != f.resultType)
                Fail(end, "a function's first local holds its result: '" + result->first + "' is not of type " +
                              TypeName(f.resultType));
            // Functions are added in the order of their definition, the same order in which
            // Signatures numbered them. Adding them in another order would make calls already
            // compiled point at the wrong function.
            f.code = m_code.Code();
            f.sourceMap = m_map;
            assembly.AddFunction(m_module, std::move(f));
        }
    }

private:
    [[noreturn]] void Fail(const CToken& t, const std::string& message) const {
        throw CSyntaxError(m_m.file, t.line, message);
    }
    // The lines binding the module to the file's tables, before its functions:
    //   pattern GRAPHEME [VARIANT] [disabled]    differential FIRST SECOND    listed
    void TableLines(CTableLines& tables) {
        for (;;) {
            // The reference stays good after Next, because tokens remain in the module's vector
            // and the parser only moves an index.
            const CToken& t = Peek();
            if (t.kind != EToken::word) return;
            if (t.value == "pattern") {
                Next();
                CTableLine line{t.line, m_m.file, {}};
                CStructCodeTables::SPattern& p = line.pattern;
                p.id.grapheme = Grapheme(Next());
                // Both trailing parts are optional and told apart by their look: a whole number is
                // the variant, the word "disabled" is the switch. Without a number the variant
                // keeps the default of SPattern.
                if (Peek().kind == EToken::word && IsWholeNumber(Peek().value)) {
                    const CToken& v = Next();
                    const long variant = std::strtol(v.value.c_str(), nullptr, 10);
                    // strtol yields its largest or smallest value on overflow, so an overlong
                    // number fails this range test as well. The limits are what int16_t can hold
                    // without change.
                    if (variant < -1 || variant > 32767) Fail(v, "a pattern's variant is -1 (all) or 0 to 32767");
                    p.id.variant = int16_t(variant);
                }
                // The comma joins two steps under the one condition: the word is consumed and the
                // pattern switched off.
                if (Peek().kind == EToken::word && Peek().value == "disabled") Next(), p.enabled = false;
                p.module = m_module;
                tables.patterns.push_back(line);
            } else if (t.value == "differential") {
                Next();
                CTableLine line{t.line, m_m.file, {}};
                // The grapheme is looked up from the peeked token, which is consumed afterwards
                // and kept as a, so that the message further down can spell out the pair in the
                // right order. Variant -1 stands for all variants.
                line.code.first = {Grapheme(Peek()), -1};
                const CToken& a = Next();
                line.code.second = {Grapheme(Peek()), -1};
                const CToken& b = Next();
                if (line.code.first.grapheme == line.code.second.grapheme) Fail(t, "a differential pair names two graphemes");
                // A program's first variant is the pair's first grapheme: the order is stated, not sorted.
                if (line.code.first.grapheme > line.code.second.grapheme)
                    Fail(t, "a differential pair names the grapheme of the smaller number first: 'differential " + b.value +
                                " " + a.value + "'");
                line.code.module = m_module;
                tables.codes.push_back(line);
            } else if (t.value == "listed") {
                Next();
                tables.listed.push_back(m_module);
            } else {
                // The unknown word is left unread, so Run reports it as found in place of
                // "function".
                return;
            }
        }
    }
    // Accepts digits with an optional leading minus: "5" and "-1" pass, while "-", "+5" and "5x"
    // do not.
    static bool IsWholeNumber(const std::string& s) {
        size_t i = s[0] == '-' ? 1 : 0;
        return i < s.size() && s.find_first_not_of("0123456789", i) == std::string::npos;
    }
    // A grapheme by its name or text (a text literal for one the words cannot spell).
    int16_t Grapheme(const CToken& t) const {
        int id = 0;
        // The kind is tested first, so a bracket or the end token is reported without a lookup.
        if ((t.kind != EToken::word && t.kind != EToken::text) ||
            !FindGraphemeByText(Mrw::CUnicodeString(std::u16string_view(ToUnits(t.value))).Ptr(), id))
            Fail(t, "no grapheme '" + t.value + "'");
        // The tables keep the number as int16_t, so a larger one must stop here; the cast below
        // would change it.
        if (id > 32767) Fail(t, "grapheme '" + t.value + "' has no number the tables can hold");
        return int16_t(id);
    }
    // m_at cannot leave the vector: the last token is the end token, and Next throws rather than
    // step past it.
    const CToken& Peek() const { return m_m.tokens[m_at]; }
    const CToken& Next() {
        const CToken& t = m_m.tokens[m_at];
        if (t.kind == EToken::end) Fail(t, "unexpected end of module");
        ++m_at;
        return t;
    }
    void Expect(const char* word) {
        const CToken& t = Next();
        if (t.kind != EToken::word || t.value != word) Fail(t, std::string("expected '") + word + "', found '" + t.value + "'");
    }
    void ExpectKind(EToken kind, const char* what) {
        const CToken& t = Next();
        if (t.kind != kind) Fail(t, std::string("expected ") + what + ", found '" + t.value + "'");
    }
    // Only a word can name a type; a literal such as "int" in quotes gives 0 and fails.
    int TypeOf(const CToken& t) const {
        const int type = t.kind == EToken::word ? TypeByName(t.value) : 0;
        if (type == 0) Fail(t, "unknown type '" + t.value + "'");
        return type;
    }
    void DeclareLocal(const CToken& t, int type) {
        if (t.kind != EToken::word || !IsIdentifier(t.value)) Fail(t, "bad local name '" + t.value + "'");
        if (m_locals.count(t.value)) Fail(t, "local '" + t.value + "' declared twice");
        // Slots are handed out strictly in order of declaration. The code never states the slot of
        // a new local, so the disassembler recovers it by the same counting.
        m_locals[t.value] = {m_slots++, type};
    }
    std::pair<int, int> Local(const CToken& t) const {
        // The iterator is read only after the test below, which does not return on failure.
        const auto it = m_locals.find(t.value);
        if (t.kind != EToken::word || it == m_locals.end()) Fail(t, "unknown local '" + t.value + "'");
        return it->second;
    }

    // The row of spelling in group.
    const COperationRow& Resolve(const CToken& t, int group) const {
        std::string_view s = t.value;
        std::string_view name = s, operands;
        int slot = -1;
        bool byOperands = false;
        // Three spellings are understood, the ones that Spelling writes: a bare name, name#slot
        // and name:operands. The first two leave byOperands false, so operands take no part in the
        // match.
        if (const size_t hash = s.find('#'); hash != std::string_view::npos) {
            name = s.substr(0, hash);
            char* stop = nullptr;
            const std::string digits(s.substr(hash + 1));
            slot = int(std::strtol(digits.c_str(), &stop, 10));
            if (digits.empty() || *stop != 0) Fail(t, "bad slot in '" + t.value + "'");
        } else if (const size_t colon = s.find(':'); colon != std::string_view::npos) {
            name = s.substr(0, colon);
            operands = s.substr(colon + 1);
            // A flag is needed besides the operand text, because "name:" asks for the row with no
            // operands while "name" asks for any.
            byOperands = true;
        }
        // Undoes the commas of Spelling, so "E2,E2" is compared with the row's "E2 E2".
        std::string ops(operands);
        for (char& c : ops)
            if (c == ',') c = ' ';
        const COperationRow* found = nullptr;
        int matches = 0;
        for (const COperationRow& r : Spl::kOperationRows) {
            if (r.group != group || r.name != name) continue;
            if (slot >= 0 && r.slot != slot) continue;
            if (byOperands && r.operands != ops) continue;
            // The first match is kept even when more follow, so the message for an ambiguous word
            // can offer a spelling that does select a row.
            found = found ? found : &r;
            ++matches;
        }
        const std::string where = group == 0 ? "statements" : "operations of type " + TypeName(group);
        // This test must come first: with no match found is null, and the two tests after it read
        // through it.
        if (matches == 0) Fail(t, "no operation '" + t.value + "' among the " + where);
        if (matches > 1) Fail(t, "'" + t.value + "' is ambiguous among the " + where + ": write " + Spelling(*found) + " or another entry of that name");
        if (!found->IsBuilt()) Fail(t, "operation '" + t.value + "' is not built");
        return *found;
    }

    // A statement; nested ones (operands of another node) are in parentheses when they have operands.
    void Statement() {
        // The statement's first token, its bracket included, and the code position before anything
        // is emitted. Together they give the start of its source map entry, whose range is filled
        // in at the bottom once the last token is known.
        const size_t startToken = m_at;
        const int32_t pc = m_code.Size();
        // Entries stay in program counter order: a statement's entry comes before those it holds.
        const size_t entry = m_map.size();
        m_map.push_back({pc, 0, 0});
        const bool paren = Peek().kind == EToken::open;
        if (paren) Next();
        const CToken& head = Next();
        if (head.kind != EToken::word) Fail(head, "expected a statement, found '" + head.value + "'");
        if (head.value == "var") {
            const int type = TypeOf(Next());
            // Declare is emitted for the type alone; the slot is implied by the number of
            // declarations before it.
            m_code.Declare(type);
            DeclareLocal(Next(), type);
            if (Peek().kind == EToken::word && Peek().value == "=") {
                Next();
                // After the name and '=' are consumed, m_at stands at the value, so the name is
                // two tokens back.
                const CToken& name = m_m.tokens[m_at - 2];
                // The assignment is a step of its own, of the same line.
                m_map.push_back({m_code.Size(), 0, 0});
                // Emits the same sequence as "set": the operation, the value, then the slot. The
                // disassembler reads it in this order and so prints an initialized variable as a
                // "var" line followed by a "set" line.
                m_code.Assign(type);
                Expression(type);
                m_code.Operand(uint32_t(Local(name).first));
            }
        } else if (head.value == "set") {
            const CToken& name = Next();
            // The type comes from the declaration and selects both the assignment operation and
            // the type expected of the value.
            const auto [slot, type] = Local(name);
            m_code.Assign(type);
            Expression(type);
            m_code.Operand(uint32_t(slot));
        } else {
            Node(head, 0);
        }
        if (paren) ExpectKind(EToken::close, "')'");
        // Fills the statement's own entry and, for a "var" with an initial value, the one right
        // after it. Entries further on belong to nested statements, whose own calls have filled
        // them.
        for (size_t k = entry; k < m_map.size(); ++k) {
            if (k > entry && !(head.value == "var" && k == entry + 1)) break;
            // Token positions are bytes, but the assembly keeps the source as UTF-16, so they are
            // converted. Two bytes of "é" earlier in the module shift later byte positions by one
            // against the units.
            m_map[k].start = m_decoded.unitAt[m_m.tokens[startToken].start];
            m_map[k].end = m_decoded.unitAt[m_m.tokens[m_at - 1].end];
        }
    }

    void Expression(int type) {
        const bool paren = Peek().kind == EToken::open;
        if (paren) Next();
        // The order of the tests below is the rule for names: a local hides a function of the same
        // name, and both hide constants, numbers and operations. Changing the order changes what
        // existing text means.
        const CToken& t = Next();
        if (t.kind == EToken::text) {
            // The type numbers 1 to 4 used here are text, int, bool and number, by their places in
            // kTypeNames.
            if (type != 1) Fail(t, "a text literal where a value of type " + TypeName(type) + " is expected");
            m_code.Text(ToUnits(t.value));
        } else if (t.kind != EToken::word) {
            Fail(t, "expected a value of type " + TypeName(type) + ", found '" + t.value + "'");
        } else if (m_locals.count(t.value)) {
            m_code.Load(type, uint32_t(m_locals.at(t.value).first));
        } else if (IsFunction(t.value)) {
            // The call operation belongs to the group of the expected type; Call then adds the
            // target and the arguments.
            m_code.Op(type, "Call");
            Call(t);
        } else if (type == 3 && (t.value == "true" || t.value == "false")) {
            m_code.Op(3, t.value == "true" ? "True" : "False");
        } else if (type == 2 && LooksNumeric(t.value)) {
            m_code.Int(ParseInt(t));
        } else if (type == 4 && LooksNumeric(t.value)) {
            m_code.Number(ParseDouble(t));
        } else {
            Node(t, type);
        }
        if (paren) ExpectKind(EToken::close, "')'");
    }

    // A function of this module, or module:function of a module of the files.
    bool IsFunction(const std::string& word) const {
        // With a colon only the module is looked up, so a missing function in a known module is
        // reported by Call. A word such as "name:E2,E2" falls through to the operations unless a
        // module bears the name before the colon.
        const size_t colon = word.find(':');
        if (colon == std::string::npos) return m_signatures.at(m_m.name).count(word) > 0;
        return m_signatures.count(word.substr(0, colon)) > 0;
    }

    static bool LooksNumeric(const std::string& s) {
        const char c = s.empty() ? 0 : s[0];
        // Looks at the first character only, enough to choose the branch; ParseInt or ParseDouble
        // then judges the whole word. "inf" and "nan" are listed since they begin with a letter.
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || s == "inf" || s == "nan";
    }
    int32_t ParseInt(const CToken& t) const {
        char* stop = nullptr;
        errno = 0;
        // Base 0 also accepts 0x and octal forms: "0x10" is 16 and "010" is 8. errno is cleared
        // beforehand because strtoll reports overflow through it and never resets it.
        const long long v = std::strtoll(t.value.c_str(), &stop, 0);
        if (t.value.empty() || *stop != 0 || errno != 0 || v < INT32_MIN || v > UINT32_MAX)
            Fail(t, "bad integer '" + t.value + "'");
        // The range covers signed and unsigned 32-bit values, which share bit patterns: 0xFFFFFFFF
        // is stored as -1.
        return int32_t(uint32_t(v));
    }
    double ParseDouble(const CToken& t) const {
        char* stop = nullptr;
        const double v = std::strtod(t.value.c_str(), &stop);
        if (t.value.empty() || *stop != 0) Fail(t, "bad number '" + t.value + "'");
        return v;
    }

    // The operation of head in group and its operands.
    void Node(const CToken& head, int group) {
        const COperationRow& row = Resolve(head, group);
        // The slot goes out first, then the operands in the order the row lists them, which is
        // also their order in the text. The disassembler's Node walks the same list.
        m_code.Operand(uint32_t(row.slot));
        const std::vector<std::string_view> ops = Operands(row);
        // header stays -1 until an 'H' operand is met. From then on the start of each operand is
        // marked in the header, and word 0 is kept for the end. With "H3 E3 X", word 1 marks the
        // expression, word 2 the statement.
        int header = -1, part = 0;
        for (std::string_view op : ops) {
            if (header >= 0) m_code.Mark(header, ++part);
            switch (op[0]) {
            case 'E':
                Expression(OperandTypeOf(op, group));
                break;
            case 'X':
                Statement();
                break;
            case 'S': {
                const CToken& t = Next();
                m_code.Operand(uint32_t(Local(t).first));
                break;
            }
            case 'V':
                // Emits nothing: the new local merely takes the next slot, and the disassembler
                // counts it likewise.
                DeclareLocal(Next(), OperandTypeOf(op, group));
                break;
            case 'I':
                m_code.Operand(uint32_t(ParseInt(Next())));
                break;
            case 'U': {
                const CToken& t = Next();
                if (t.kind != EToken::text) Fail(t, "expected a text literal");
                m_code.Units(ToUnits(t.value));
                break;
            }
            case 'D':
                m_code.Double(ParseDouble(Next()));
                break;
            case 'C':
                Call(Next());
                break;
            case 'H':
                // The number after 'H' is how many words to reserve, so no group type applies and
                // 0 is passed.
                header = m_code.Header(OperandTypeOf(op, 0));
                part = 0;
                continue;
            default:
                Fail(head, "operation '" + head.value + "' cannot be written");
            }
        }
        // The end can be marked only after the last operand is emitted.
        if (header >= 0) m_code.Mark(header, 0);
    }

    // module:function or a function of this module, then its arguments.
    void Call(const CToken& target) {
        // A name without a colon means this module. Signatures has covered all files by now, so
        // the target may be defined later in the text.
        std::string module = m_m.name, function = target.value;
        if (const size_t colon = target.value.find(':'); colon != std::string::npos) {
            module = target.value.substr(0, colon);
            function = target.value.substr(colon + 1);
        }
        const auto m = m_signatures.find(module);
        if (m == m_signatures.end()) Fail(target, "no module '" + module + "'");
        const auto f = m->second.find(function);
        if (f == m->second.end()) Fail(target, "no function '" + function + "' in module '" + module + "'");
        m_code.Operand(uint32_t(f->second.module)).Operand(uint32_t(f->second.function));
        // One expression is read per parameter, with no count in the text to compare. A missing
        // argument therefore shows up as an error at the token that follows the call.
        for (int type : f->second.parameters) Expression(type);
    }

    const CModuleText& m_m;
    int m_module;
    const std::map<std::string, std::map<std::string, CSignature>>& m_signatures;
    CDecoded m_decoded;
    // Index of the next token to read.
    size_t m_at = 0;
    std::map<std::string, std::pair<int, int>> m_locals;  // name: slot, type
    int m_slots = 0;
    Spl::CCodeBuilder m_code;
    std::vector<Spl::CProgramAssembly::CSourceSpan> m_map;
};

// The modules of a file: each from its "module" line to the next.
std::vector<CModuleText> SplitModules(const CSourceFile& file) {
    // Working on tokens rather than raw text means that "module" inside a comment or a text
    // literal does not start a module.
    const std::vector<CToken> tokens = Tokenize(file.name, file.text, 1);
    std::vector<CModuleText> out;
    std::vector<size_t> starts;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const CToken& t = tokens[i];
        if (t.kind == EToken::word && t.value == "module") {
            // A module line starts at the beginning of its line.
            const size_t lineStart = file.text.rfind('\n', t.start == 0 ? 0 : t.start - 1);
            // The cut is made at the start of the line, so blanks before the word go to the new
            // module. Comment lines above a later module stay with the module before it.
            starts.push_back(t.start == 0 || lineStart == std::string::npos ? 0 : lineStart + 1);
        } else if (starts.empty() && t.kind != EToken::end) {
            // Only comments and blanks may stand before the first module.
            throw CSyntaxError(file.name, t.line, "expected 'module', found '" + t.value + "'");
        }
    }
    if (starts.empty()) throw CSyntaxError(file.name, 1, "no module in the file");
    // Comments before the first module belong to it.
    starts[0] = 0;
    for (size_t k = 0; k < starts.size(); ++k) {
        CModuleText m;
        m.file = file.name;
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : file.text.size();
        m.text = file.text.substr(starts[k], end - starts[k]);
        m.firstLine = 1 + int(std::count(file.text.begin(), file.text.begin() + std::ptrdiff_t(starts[k]), '\n'));
        // The text is tokenized again rather than reusing the tokens above, because positions must
        // now count from the start of this module.
        m.tokens = Tokenize(file.name, m.text, m.firstLine);
        if (m.tokens.size() < 2 || m.tokens[1].kind != EToken::word || !IsIdentifier(m.tokens[1].value))
            throw CSyntaxError(file.name, m.tokens[0].line, "'module' needs a name");
        m.name = m.tokens[1].value;
        out.push_back(std::move(m));
    }
    return out;
}

// Every function's signature, before any body is read, so that calls may go forward.
std::map<std::string, std::map<std::string, CSignature>> Signatures(const std::vector<CModuleText>& modules) {
    std::map<std::string, std::map<std::string, CSignature>> out;
    for (size_t m = 0; m < modules.size(); ++m) {
        const CModuleText& mt = modules[m];
        // Module names share one space across all files given to Assemble, as a call names its
        // module without a file.
        if (out.count(mt.name)) throw CSyntaxError(mt.file, mt.firstLine, "module '" + mt.name + "' defined twice");
        auto& functions = out[mt.name];
        const auto& t = mt.tokens;
        // Tracks brackets so that the word "function" inside a bracketed statement is not taken
        // for a definition.
        int depth = 0;
        for (size_t i = 2; i < t.size(); ++i) {
            depth += t[i].kind == EToken::open ? 1 : t[i].kind == EToken::close ? -1 : 0;
            if (depth != 0 || t[i].kind != EToken::word || t[i].value != "function") continue;
            // Also ensures that the tokens up to i + 3 exist, which the reads below depend on.
            if (i + 3 >= t.size() || t[i + 1].kind != EToken::word || !IsIdentifier(t[i + 1].value))
                throw CSyntaxError(mt.file, t[i].line, "'function' needs a name, a result type and parameters");
            CSignature s;
            s.module = int(m);
            // The size before insertion is the function's place in order of definition.
            s.function = int(functions.size());
            s.result = TypeByName(t[i + 2].value);
            if (s.result == 0) throw CSyntaxError(mt.file, t[i + 2].line, "unknown type '" + t[i + 2].value + "'");
            // k walks the parameter list by itself and i resumes after the closing bracket, so
            // depth sees neither bracket of the header and stays at 0.
            size_t k = i + 3;
            if (t[k].kind != EToken::open) throw CSyntaxError(mt.file, t[k].line, "expected '(' after the result type");
            // Steps over a type and a name at a time and looks at the types only; the names are
            // checked when the parser declares them.
            for (++k; k < t.size() && t[k].kind == EToken::word; k += 2) {
                const int type = TypeByName(t[k].value);
                if (type == 0) throw CSyntaxError(mt.file, t[k].line, "unknown type '" + t[k].value + "'");
                s.parameters.push_back(type);
            }
            // The step of two can jump past the end token, as with "(int" at the end of a module,
            // so k is tested before use and bounded for the message.
            if (k >= t.size() || t[k].kind != EToken::close)
                throw CSyntaxError(mt.file, t[std::min(k, t.size() - 1)].line, "parameters are pairs of type and name ended by ')'");
            if (int(s.parameters.size()) > Spl::CProgramAssembly::kMaxParameters)
                throw CSyntaxError(mt.file, t[i].line, "too many parameters");
            if (functions.count(t[i + 1].value))
                throw CSyntaxError(mt.file, t[i].line, "function '" + t[i + 1].value + "' defined twice");
            functions[t[i + 1].value] = s;
            // Keeps function order: the map is keyed by name, the index is the order of definition.
            i = k;
        }
    }
    return out;
}

// ---- Disassembly ----

// A grapheme as the table lines write it: its name as a word, or quoted when the word would
// not read back (a bracket, a quote, a semicolon, a space).
std::string GraphemeWord(int grapheme) {
    const std::string name = GetGraphemeName(grapheme).ToUtf8();
    if (!name.empty() && name.find_first_of(" \t\r\n();\"\\") == std::string::npos) return name;
    std::string out = "\"";
    for (char c : name) out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

// Turns one function's code back into text with a single cursor, m_pc: a method consumes the bytes
// of what it prints and leaves the cursor at what follows. It holds references to the assembly and
// the function's code, so both must outlive it. Locals are named by slot, v0 onward, since the
// code holds no names.
class CDisassembler {
public:
    CDisassembler(Spl::CProgramAssembly& assembly, int module, const Spl::CProgramAssembly::CFunction& f)
        : m_a(assembly), m_module(module), m_code(f.code) {}

    std::string Body(int parameters) {
        // Arguments fill the first slots, so with two parameters the first declaration in the body
        // prints as v2.
        m_slots = parameters;
        std::string out;
        while (m_pc < m_code.size()) out += "    " + Statement(false) + "\n";
        return out;
    }

private:
    // The position reported is where the cursor stood when reading failed, which may lie after the
    // start of the faulty operation.
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(ToUtf8(m_a.GetModuleName(m_module).View()) + ": " + what + " at " + std::to_string(m_pc));
    }
    uint8_t Byte() {
        if (m_pc >= m_code.size()) Fail("code ends inside an operation");
        return m_code[m_pc++];
    }
    uint32_t Operand() {
        const uint8_t b = Byte();
        // A value below 255 takes one byte; FF announces four more, lowest first. 300 is FF 2C 01
        // 00 00, and 255 itself needs the long form.
        if (b != 0xFF) return b;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
        return v;
    }
    std::string Local(uint32_t slot) const { return "v" + std::to_string(slot); }

    std::string Statement(bool nested) {
        const uint32_t slot = Operand();
        const COperationRow* row = Spl::FindRow(0, slot);
        if (row == nullptr || !row->IsBuilt()) Fail("no statement " + std::to_string(slot));
        std::string text;
        if (row->name == "Declare") {
            // The type is taken from the row's operands, as the code has no operand for it; the
            // slot is the count so far.
            text = "var " + TypeName(OperandTypeOf(row->operands, 0)) + " " + Local(uint32_t(m_slots++));
        } else if (row->name == "Assign") {
            const int type = OperandTypeOf(row->operands, 0);
            // In the code the value precedes the slot, while the text puts the variable first, so
            // the value is held until the slot has been read.
            std::string value = Expression(type);
            text = "set " + Local(Operand()) + " " + value;
        } else {
            text = Node(*row, 0);
            return nested && Operands(*row).size() > 0 ? "(" + text + ")" : text;
        }
        return nested ? "(" + text + ")" : text;
    }

    // Needs the type from its caller, because a slot number means something only within a group. A
    // wrong type would read the bytes as a different operation.
    std::string Expression(int type) {
        const uint32_t slot = Operand();
        const COperationRow* row = Spl::FindRow(type, slot);
        if (row == nullptr || !row->IsBuilt()) Fail("no operation " + std::to_string(slot) + " of type " + TypeName(type));
        if (row->name == "Load") return Local(Operand());
        // The operand is unsigned; the cast restores the sign, so FFFFFFFF prints as -1.
        if (row->name == "IntLiteral") return std::to_string(int32_t(Operand()));
        if (row->name == "NumberLiteral") return Number(ReadDouble());
        if (row->name == "TextLiteral") return Quote(ReadUnits());
        if (row->name == "Call") return "(" + Call() + ")";
        if (type == 3 && row->slot == Spl::FindSlot(3, "True")) return "true";
        if (type == 3 && row->slot == Spl::FindSlot(3, "False")) return "false";
        const std::string text = Node(*row, type);
        return Operands(*row).empty() ? text : "(" + text + ")";
    }

    double ReadDouble() {
        uint64_t bits = 0;
        // The eight bytes are put together lowest first by shifting, so the result does not depend
        // on the byte order of the machine.
        for (int i = 0; i < 8; ++i) bits |= uint64_t(Byte()) << (8 * i);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    std::u16string ReadUnits() {
        std::u16string s;
        for (;;) {
            // The low byte is read in a statement of its own, because C++ does not fix the order
            // in which the two sides of '|' are evaluated.
            const uint8_t lo = Byte();
            const char16_t u = char16_t(lo | (Byte() << 8));
            if (u == 0) return s;
            s += u;
        }
    }
    static std::string Number(double v) {
        if (std::isnan(v)) return "nan";
        if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
        // The shortest form that reads back as the same double.
        char buf[40];
        // Seventeen digits are enough for any double, so the loop ends with an exact form: 0.1
        // passes at 15 digits, while the sum of 0.1 and 0.2 needs 17 and prints as
        // 0.30000000000000004.
        for (int digits = 15; digits <= 17; ++digits) {
            std::snprintf(buf, sizeof buf, "%.*g", digits, v);
            if (std::strtod(buf, nullptr) == v) break;
        }
        return buf;
    }
    static std::string Quote(const std::u16string& s) {
        std::string out = "\"";
        for (char16_t u : s) {
            // Quote and backslash are escaped so that Tokenize does not end the literal or start
            // an escape at them.
            if (u == '"' || u == '\\') {
                out += '\\';
                out += char(u);
            } else if (u == '\n') {
                // A raw newline would end the literal with an error when read back.
                out += "\\n";
            } else if (u < 0x20 || (u >= 0xD800 && u <= 0xDFFF)) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(u));
                out += buf;
            } else {
                out += ToUtf8(std::u16string_view(&u, 1));
            }
        }
        return out + "\"";
    }

    std::string Node(const COperationRow& row, int group) {
        // The spelling is chosen so that Resolve finds this same row again, which a bare name
        // would not ensure.
        std::string text = Spelling(row);
        const std::vector<std::string_view> ops = Operands(row);
        size_t header = 0, end = 0;
        int part = 0;
        bool headed = false;
        for (std::string_view op : ops) {
            if (headed) {
                // After a header, each operand is read from the position stored for it, not from
                // where the previous one stopped.
                const int32_t offset = Offset(header, ++part);
                m_pc = Within(header, offset);
            }
            switch (op[0]) {
            case 'E': text += " " + Expression(OperandTypeOf(op, group)); break;
            case 'X': text += " " + Statement(true); break;
            case 'S': text += " " + Local(Operand()); break;
            case 'V': text += " " + Local(uint32_t(m_slots++)); break;
            case 'I': text += " " + std::to_string(int32_t(Operand())); break;
            case 'U': text += " " + Quote(ReadUnits()); break;
            case 'D': text += " " + Number(ReadDouble()); break;
            case 'C': text += " " + Call(); break;
            case 'H':
                // Offsets count from the header's first byte. With a header of three words at 10,
                // the cursor moves to 22, and an offset of 12 for part 1 leads to that same place.
                header = m_pc;
                m_pc += size_t(4 * OperandTypeOf(op, 0));
                if (m_pc > m_code.size()) Fail("offset header past the code");
                end = Within(header, Offset(header, 0));
                headed = true;
                part = 0;
                break;
            default: Fail("operation " + std::string(row.name) + " cannot be written");
            }
        }
        // Resumes at the stored end, so the code after the operation is read from there whatever
        // part was read last.
        if (headed) m_pc = end;
        return text;
    }

    int32_t Offset(size_t header, int k) const {
        const size_t at = header + size_t(4 * k);
        // These words are read by position and not through Byte, so they need a bounds check of
        // their own.
        if (at + 4 > m_code.size()) throw std::runtime_error("offset header past the code");
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(m_code[at + size_t(i)]) << (8 * i);
        return int32_t(v);
    }
    size_t Within(size_t header, int32_t offset) const {
        // An offset must point forward from the header. Landing exactly on the end of the code is
        // allowed, as the operation may be the last one.
        if (offset <= 0 || header + size_t(offset) > m_code.size()) throw std::runtime_error("offset outside the code");
        return header + size_t(offset);
    }

    std::string Call() {
        const uint32_t module = Operand(), function = Operand();
        // The comparison is made in 64 bits so that a huge unsigned operand does not turn negative
        // against the signed counts. The module is tested first, since the function count is asked
        // for by its index.
        if (int64_t(module) >= m_a.GetModuleCount() || int64_t(function) >= m_a.GetFunctionCount(int32_t(module)))
            Fail("call of a missing function");
        const auto& f = m_a.GetFunction(int32_t(module), int32_t(function));
        std::string text = ToUtf8(f.name.View());
        if (int32_t(module) != m_module) text = ToUtf8(m_a.GetModuleName(int32_t(module)).View()) + ":" + text;
        // As in the assembler, the callee's parameter types tell how many expressions follow and
        // how to read them.
        for (int32_t type : f.parameterTypes) text += " " + Expression(type);
        return text;
    }

    Spl::CProgramAssembly& m_a;
    int m_module;
    const std::vector<uint8_t>& m_code;
    size_t m_pc = 0;
    // Number of slots taken so far, which is also the slot of the next declaration.
    int m_slots = 0;
};

}  // namespace

// Works in passes over all files: split into modules, collect signatures, compile bodies, then
// check the tables. Signatures must be complete before the first body, as a call may go to a later
// function or file. A syntax error leaves by exception, and tables may be null when the caller has
// no use for them.
Mrw::CPtr<Spl::CProgramAssembly> Assemble(const std::vector<CSourceFile>& files, CStructCodeTables* tables) {
    std::vector<CModuleText> modules;
    for (const CSourceFile& f : files)
        for (CModuleText& m : SplitModules(f)) modules.push_back(std::move(m));
    const auto signatures = Signatures(modules);
    Mrw::CPtr<Spl::CProgramAssembly> assembly(new Spl::CProgramAssembly);
    CTableLines lines;
    for (size_t m = 0; m < modules.size(); ++m) {
        const CModuleText& mt = modules[m];
        const std::u16string source = Decode(mt.file, mt.text, mt.firstLine).units;
        // Calls are compiled with a module's place in the modules list, so modules must be added
        // in that order for index to agree with it. The source stored is the same decoded text
        // that the spans of the source map refer to.
        const int32_t index = assembly->AddModule(Mrw::CUnicodeString(std::u16string_view(ToUnits(mt.name))), true,
                                                  Mrw::CUnicodeString(std::u16string_view(source)));
        CParser(mt, index, signatures).Run(*assembly, lines);
    }
    // The files' tables are sorted as the base searches them; a key bound twice is an error.
    const auto patternKey = [](const CTableLine& l) { return std::pair(l.pattern.id.grapheme, l.pattern.id.variant); };
    const auto codeKey = [](const CTableLine& l) { return PairOrderKey(l.code.first, l.code.second); };
    // A stable sort keeps lines of equal key in the order they were read, so the error below
    // points at the later of the two.
    std::stable_sort(lines.patterns.begin(), lines.patterns.end(),
                     [&](const CTableLine& a, const CTableLine& b) { return patternKey(a) < patternKey(b); });
    std::stable_sort(lines.codes.begin(), lines.codes.end(),
                     [&](const CTableLine& a, const CTableLine& b) { return codeKey(a) < codeKey(b); });
    // After sorting, equal keys are neighbours, so comparing each line with the one before finds
    // any duplicate.
    for (size_t i = 1; i < lines.patterns.size(); ++i)
        if (patternKey(lines.patterns[i]) == patternKey(lines.patterns[i - 1]))
            throw CSyntaxError(lines.patterns[i].file, lines.patterns[i].line, "a second pattern of the same grapheme and variant");
    for (size_t i = 1; i < lines.codes.size(); ++i)
        if (codeKey(lines.codes[i]) == codeKey(lines.codes[i - 1]))
            throw CSyntaxError(lines.codes[i].file, lines.codes[i].line, "a second differential program of the same pair");
    // The caller's tables are replaced as a whole, and only after the checks have passed, so an
    // exception leaves them as they were. The listed modules keep the order in which they were
    // read.
    if (tables != nullptr) {
        *tables = CStructCodeTables{};
        for (const CTableLine& l : lines.patterns) tables->patterns.push_back(l.pattern);
        for (const CTableLine& l : lines.codes) tables->diffCodes.push_back(l.code);
        tables->modules = lines.listed;
    }
    return assembly;
}

// Writes text in the form that Assemble reads. Table entries are printed under the module they
// name, because a table line binds to the module in which it stands.
std::string Disassemble(Spl::CProgramAssembly& assembly, const CStructCodeTables& tables) {
    std::string out;
    for (int32_t m = 0; m < assembly.GetModuleCount(); ++m) {
        if (m > 0) out += "\n";
        out += "module " + ToUtf8(assembly.GetModuleName(m).View()) + "\n";
        for (const auto& p : tables.patterns) {
            if (p.module != m) continue;
            out += "pattern " + GraphemeWord(p.id.grapheme);
            // A variant of -1 means all and is left out; any other is printed after the grapheme.
            if (p.id.variant != -1) out += " " + std::to_string(p.id.variant);
            out += p.enabled ? "\n" : " disabled\n";
        }
        for (const auto& c : tables.diffCodes)
            if (c.module == m) out += "differential " + GraphemeWord(c.first.grapheme) + " " + GraphemeWord(c.second.grapheme) + "\n";
        for (int32_t l : tables.modules)
            if (l == m) out += "listed\n";
        for (int32_t i = 0; i < assembly.GetFunctionCount(m); ++i) {
            const auto& f = assembly.GetFunction(m, i);
            out += "\nfunction " + ToUtf8(f.name.View()) + " " + TypeName(f.resultType) + " (";
            for (size_t p = 0; p < f.parameterTypes.size(); ++p)
                out += (p ? " " : "") + TypeName(f.parameterTypes[p]) + " v" + std::to_string(p);
            // Body is told the parameter count so that its numbering of locals continues after the
            // v names just printed in the header.
            out += ")\n" + CDisassembler(assembly, m, f).Body(int(f.parameterTypes.size())) + "end\n";
        }
    }
    return out;
}

std::vector<uint8_t> WriteStructCode(Spl::CProgramAssembly& assembly, const std::u16string& fileName,
                                     const CStructCodeTables& tables) {
    // Verification runs before any byte is written.
    Spl::VerifyAssembly(assembly, Mrw::CUnicodeString(std::u16string_view(fileName)));
    Mrw::CMemoryFile file;
    {
        // The inner block closes and destroys the archive before the file's bytes are taken, so
        // nothing is still held back in it.
        Mrw::CArchive archive(file, Mrw::CArchive::store);
        CStructCode::Write(archive, assembly, tables);
        archive.Close();
    }
    // The bytes are copied out because the memory file is local and ends with this function.
    return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

}  // namespace SplAsm
