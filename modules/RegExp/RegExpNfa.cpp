// The parser and the Thompson construction of the expression automaton.
#include "modules/RegExp/RegExpNfa.h"

#include <cctype>
#include <memory>

#include "modules/Machines.h"

namespace RegExp {

bool RangesHave(const CRanges& ranges, char16_t c) noexcept {
    size_t lo = 0, hi = ranges.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (ranges[mid].second < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < ranges.size() && ranges[lo].first <= c;
}

std::vector<uint32_t>& ClosureMarks(size_t size, uint32_t& stamp) {
    thread_local std::vector<uint32_t> marks;
    thread_local uint32_t current = 0;
    if (marks.size() < size) marks.resize(size, 0);
    if (++current == 0) {  // wrapped: start the marks afresh
        std::fill(marks.begin(), marks.end(), 0);
        current = 1;
    }
    stamp = current;
    return marks;
}

namespace {

void Normalize(CRanges& r) {
    std::sort(r.begin(), r.end());
    CRanges merged;
    for (const auto& x : r) {
        if (!merged.empty() && static_cast<int>(x.first) <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, x.second);
        else
            merged.push_back(x);
    }
    r = std::move(merged);
}

CRanges Complement(const CRanges& r) {
    CRanges out;
    int next = 0;
    for (const auto& x : r) {
        if (x.first > next) out.emplace_back(static_cast<char16_t>(next), static_cast<char16_t>(x.first - 1));
        next = x.second + 1;
    }
    if (next <= 0xFFFF) out.emplace_back(static_cast<char16_t>(next), u'\xFFFF');
    return out;
}

CRanges Digits() { return {{u'0', u'9'}}; }
CRanges Words() { return {{u'0', u'9'}, {u'A', u'Z'}, {u'_', u'_'}, {u'a', u'z'}}; }
CRanges Spaces() { return {{u'\t', u'\r'}, {u' ', u' '}}; }

struct SAst {
    enum Kind { Class, Concat, Alt, Repeat } kind = Concat;
    CRanges cls;
    std::vector<SAst> kids;
    int min = 0, max = 0;  // Repeat: max -1 is unbounded
    int offset = 0;
};

SAst Ast(SAst::Kind kind) {
    SAst a;
    a.kind = kind;
    return a;
}

constexpr int kMaxDepth = 250;

class CParser {
public:
    CParser(std::u16string_view text, SSyntaxError& error) : m_text(text), m_error(error) {}

    bool Parse(SAst& root) {
        if (!ParseAlt(root, 0)) return false;
        if (m_pos < m_text.size()) return Fail(u"unmatched closing parenthesis");
        return true;
    }

private:
    bool Fail(const char16_t* reason) { return FailAt(reason, m_pos); }
    bool FailAt(const char16_t* reason, size_t at) {
        m_error.reason = reason;
        m_error.offset = static_cast<int>(at);
        return false;
    }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char16_t Peek(size_t ahead = 0) const {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : 0;
    }

    bool ParseAlt(SAst& out, int depth) {
        if (depth > kMaxDepth) return Fail(u"parentheses are too deeply nested");
        out = Ast(SAst::Alt);
        out.offset = static_cast<int>(m_pos);
        for (;;) {
            SAst seq = Ast(SAst::Concat);
            seq.offset = static_cast<int>(m_pos);
            if (!ParseSeq(seq, depth)) return false;
            out.kids.push_back(std::move(seq));
            if (Peek() != u'|' || AtEnd()) break;
            ++m_pos;
        }
        return true;
    }

    bool ParseSeq(SAst& seq, int depth) {
        while (!AtEnd() && Peek() != u'|' && Peek() != u')') {
            SAst atom;
            if (!ParseAtom(atom, depth)) return false;
            if (!ParseQuantifiers(atom)) return false;
            seq.kids.push_back(std::move(atom));
        }
        return true;
    }

    // A count of {m,n}: digits at m_pos; false (nothing consumed) when there are none.
    bool Number(size_t& at, int& value) const {
        size_t p = at;
        long v = 0;
        while (p < m_text.size() && m_text[p] >= u'0' && m_text[p] <= u'9') {
            if (v <= 1000000) v = v * 10 + (m_text[p] - u'0');
            ++p;
        }
        if (p == at) return false;
        value = v > 1000000 ? 1000001 : static_cast<int>(v);
        at = p;
        return true;
    }

    // Whether m_pos starts a counted quantifier; its bounds and end when it does.
    bool CountedQuantifier(int& min, int& max, size_t& end) const {
        size_t p = m_pos + 1;
        if (!Number(p, min)) return false;
        max = min;
        if (p < m_text.size() && m_text[p] == u',') {
            ++p;
            if (!Number(p, max)) max = -1;
        }
        if (p >= m_text.size() || m_text[p] != u'}') return false;
        end = p + 1;
        return true;
    }

    bool ParseQuantifiers(SAst& atom) {
        bool quantified = false;
        for (;;) {
            const size_t at = m_pos;
            int min = 0, max = 0;
            size_t end = m_pos + 1;
            const char16_t c = Peek();
            if (AtEnd()) break;
            if (c == u'?') {
                min = 0, max = 1;
            } else if (c == u'*') {
                min = 0, max = -1;
            } else if (c == u'+') {
                min = 1, max = -1;
            } else if (c == u'{' && CountedQuantifier(min, max, end)) {
                if (min > kRegExpMaxRepeat || max > kRegExpMaxRepeat)
                    return FailAt(u"a count of a quantifier is too large", at);
                if (max >= 0 && max < min) return FailAt(u"numbers out of order in {} quantifier", at);
            } else {
                break;
            }
            if (quantified) return FailAt(u"a quantifier of a quantifier is not supported", at);
            m_pos = end;
            if (Peek() == u'?' && !AtEnd()) ++m_pos;  // lazy: the same words match
            else if (Peek() == u'+' && !AtEnd()) return Fail(u"possessive quantifiers are not supported");
            SAst rep = Ast(SAst::Repeat);
            rep.min = min;
            rep.max = max;
            rep.offset = static_cast<int>(at);
            rep.kids.push_back(std::move(atom));
            atom = std::move(rep);
            quantified = true;
        }
        return true;
    }

    // An escape after the backslash at m_pos - 1; cls receives its characters. single tells
    // whether it stands for one character (a range end in a class).
    bool ParseEscape(CRanges& cls, bool& single) {
        const size_t at = m_pos - 1;
        if (AtEnd()) return FailAt(u"\\ at end of pattern", at);
        const char16_t c = m_text[m_pos++];
        single = true;
        auto one = [&](char16_t x) {
            cls = {{x, x}};
            return true;
        };
        switch (c) {
            case u't': return one(u'\t');
            case u'n': return one(u'\n');
            case u'r': return one(u'\r');
            case u'f': return one(u'\f');
            case u'e': return one(u'\x1B');
            case u'a': return one(u'\a');
            case u'd': single = false; cls = Digits(); return true;
            case u'D': single = false; cls = Complement(Digits()); return true;
            case u'w': single = false; cls = Words(); return true;
            case u'W': single = false; cls = Complement(Words()); return true;
            case u's': single = false; cls = Spaces(); return true;
            case u'S': single = false; cls = Complement(Spaces()); return true;
            case u'x': {
                uint32_t v = 0;
                if (Peek() == u'{' && !AtEnd()) {
                    size_t p = m_pos + 1;
                    int digits = 0;
                    while (p < m_text.size() && std::isxdigit(m_text[p] < 128 ? m_text[p] : 0)) {
                        v = v * 16 + HexValue(m_text[p]);
                        if (v > 0xFFFF) return FailAt(u"character code point value in \\x{} is too large", at);
                        ++p, ++digits;
                    }
                    if (digits == 0 || p >= m_text.size() || m_text[p] != u'}')
                        return FailAt(u"this form of \\x is not supported", at);
                    m_pos = p + 1;
                    return one(static_cast<char16_t>(v));
                }
                for (int i = 0; i < 2 && !AtEnd() && Peek() < 128 && std::isxdigit(Peek()); ++i)
                    v = v * 16 + HexValue(m_text[m_pos++]);
                return one(static_cast<char16_t>(v));
            }
            default:
                if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
                    return FailAt(u"this escape is not supported", at);
                return one(c);
        }
    }

    static uint32_t HexValue(char16_t c) {
        return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
    }

    bool ParseClass(CRanges& cls) {
        const size_t at = m_pos - 1;
        bool negate = false;
        if (Peek() == u'^' && !AtEnd()) negate = true, ++m_pos;
        bool first = true;
        for (;;) {
            if (AtEnd()) return FailAt(u"missing terminating ] for character class", at);
            char16_t c = m_text[m_pos];
            if (c == u']' && !first) {
                ++m_pos;
                break;
            }
            first = false;
            if (c == u'[' && (Peek(1) == u':' || Peek(1) == u'.' || Peek(1) == u'='))
                return Fail(u"POSIX classes are not supported");
            CRanges item;
            bool single = true;
            ++m_pos;
            if (c == u'\\') {
                if (Peek() == u'b' && !AtEnd()) return Fail(u"this escape is not supported");
                if (!ParseEscape(item, single)) return false;
            } else {
                item = {{c, c}};
            }
            if (single && Peek() == u'-' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] != u']') {
                const size_t dash = m_pos;
                ++m_pos;
                char16_t e = m_text[m_pos++];
                CRanges end{{e, e}};
                bool endSingle = true;
                if (e == u'\\') {
                    if (Peek() == u'b' && !AtEnd()) return Fail(u"this escape is not supported");
                    if (!ParseEscape(end, endSingle)) return false;
                } else if (e == u'[' && (Peek() == u':' || Peek() == u'.' || Peek() == u'=')) {
                    return Fail(u"POSIX classes are not supported");
                }
                if (!endSingle) return FailAt(u"invalid range in character class", dash);
                if (end[0].first < item[0].first)
                    return FailAt(u"range out of order in character class", dash);
                item = {{item[0].first, end[0].first}};
            }
            cls.insert(cls.end(), item.begin(), item.end());
        }
        Normalize(cls);
        if (negate) cls = Complement(cls);
        return true;
    }

    bool ParseAtom(SAst& atom, int depth) {
        const size_t at = m_pos;
        atom = Ast(SAst::Class);
        atom.offset = static_cast<int>(at);
        const char16_t c = m_text[m_pos++];
        bool single = true;
        switch (c) {
            case u'(': {
                if (Peek() == u'?' && !AtEnd()) {
                    if (Peek(1) != u':') return FailAt(u"this kind of group is not supported", at);
                    m_pos += 2;
                }
                if (!ParseAlt(atom, depth + 1)) return false;
                if (AtEnd() || Peek() != u')') return FailAt(u"missing closing parenthesis", at);
                ++m_pos;
                return true;
            }
            case u'[': return ParseClass(atom.cls);
            case u'.': atom.cls = {{u'\0', u'\xFFFF'}}; return true;
            case u'\\': return ParseEscape(atom.cls, single);
            case u'^': case u'$': return FailAt(u"anchors are not supported", at);
            case u'*': case u'+': case u'?': return FailAt(u"quantifier does not follow a repeatable item", at);
            case u'{': {
                int min, max;
                size_t end;
                --m_pos;
                if (CountedQuantifier(min, max, end)) return FailAt(u"quantifier does not follow a repeatable item", at);
                ++m_pos;
                atom.cls = {{c, c}};
                return true;
            }
            default: atom.cls = {{c, c}}; return true;
        }
    }

    std::u16string_view m_text;
    SSyntaxError& m_error;
    size_t m_pos = 0;
};

class CBuilder {
public:
    CBuilder(std::vector<CNfa::SNode>& nodes, std::vector<CRanges>& classes, SSyntaxError& error)
        : m_nodes(nodes), m_classes(classes), m_error(error) {}

    // The entry of ast continuing into next; -1 when the bound is passed.
    int32_t Build(const SAst& ast, int32_t next) {
        switch (ast.kind) {
            case SAst::Class: {
                const int32_t cls = static_cast<int32_t>(m_classes.size());
                m_classes.push_back(ast.cls);
                return Node({CNfa::kChar, next, -1, cls}, ast);
            }
            case SAst::Concat:
                for (auto k = ast.kids.rbegin(); k != ast.kids.rend() && next >= 0; ++k) next = Build(*k, next);
                return next;
            case SAst::Alt: {
                int32_t entry = Build(ast.kids.back(), next);
                for (size_t i = ast.kids.size() - 1; i-- > 0 && entry >= 0;) {
                    const int32_t first = Build(ast.kids[i], next);
                    if (first < 0) return -1;
                    entry = Node({CNfa::kSplit, first, entry, -1}, ast);
                }
                return entry;
            }
            case SAst::Repeat: {
                const SAst& body = ast.kids[0];
                int32_t tail = next;
                if (ast.max < 0) {
                    const int32_t loop = Node({CNfa::kSplit, -1, next, -1}, ast);
                    if (loop < 0) return -1;
                    const int32_t entry = Build(body, loop);
                    if (entry < 0) return -1;
                    m_nodes[loop].out = entry;
                    tail = loop;
                } else {
                    for (int i = ast.min; i < ast.max && tail >= 0; ++i) {
                        const int32_t entry = Build(body, tail);
                        if (entry < 0) return -1;
                        tail = Node({CNfa::kSplit, entry, next, -1}, ast);
                    }
                }
                for (int i = 0; i < ast.min && tail >= 0; ++i) tail = Build(body, tail);
                return tail;
            }
        }
        return -1;
    }

    int32_t Node(CNfa::SNode node, const SAst& ast) {
        if (static_cast<int>(m_nodes.size()) >= kRegExpMaxNfaStates) {
            m_error.reason = u"the expression needs too many automaton states";
            m_error.offset = ast.offset;
            return -1;
        }
        m_nodes.push_back(node);
        return static_cast<int32_t>(m_nodes.size() - 1);
    }

private:
    std::vector<CNfa::SNode>& m_nodes;
    std::vector<CRanges>& m_classes;
    SSyntaxError& m_error;
};

}  // namespace

bool CNfa::Build(std::u16string_view expression, SSyntaxError& error) {
    m_nodes.clear();
    m_classes.clear();
    m_start.clear();
    if (expression.size() > static_cast<size_t>(kRegExpMaxLength)) {
        error = {u"the expression is too long", kRegExpMaxLength};
        return false;
    }
    SAst root;
    if (!CParser(expression, error).Parse(root)) return false;
    // The accepting state is built last so that it has the highest index; a placeholder
    // stands first and is swapped in at the end.
    m_nodes.push_back({kMatch});
    CBuilder builder(m_nodes, m_classes, error);
    const int32_t entry = builder.Build(root, 0);
    if (entry < 0) return false;
    // Move the accepting state from index 0 to the end, renumbering the edges.
    const int32_t last = static_cast<int32_t>(m_nodes.size());
    std::vector<SNode> nodes(m_nodes.begin() + 1, m_nodes.end());
    nodes.push_back({kMatch});
    auto renumber = [&](int32_t i) { return i < 0 ? i : i == 0 ? last - 1 : i - 1; };
    for (SNode& n : nodes) {
        n.out = renumber(n.out);
        n.out2 = renumber(n.out2);
    }
    m_nodes = std::move(nodes);
    m_match = last - 1;
    Close(renumber(entry), m_start);
    return true;
}

void CNfa::Close(int32_t node, std::vector<int32_t>& out) const {
    out.clear();
    std::vector<uint8_t> seen(m_nodes.size(), 0);
    std::vector<int32_t> stack{node};
    seen[node] = 1;
    while (!stack.empty()) {
        const int32_t s = stack.back();
        stack.pop_back();
        const SNode& m = m_nodes[s];
        if (m.kind == kChar || m.kind == kMatch) {
            out.push_back(s);
            continue;
        }
        for (int32_t t : {m.out, m.kind == kSplit ? m.out2 : -1})
            if (t >= 0 && !seen[t]) {
                seen[t] = 1;
                stack.push_back(t);
            }
    }
    std::sort(out.begin(), out.end());
}

Mrw::CUnicodeSet CNfa::Characters() const {
    Mrw::CUnicodeSet set;
    for (const SNode& n : m_nodes)
        if (n.kind == kChar)
            for (const auto& r : m_classes[n.cls]) set.AddRange(r.first, r.second);
    return set;
}

}  // namespace RegExp
