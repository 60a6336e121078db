// The teacher information over a scripted line graph, and the training tools over the real
// global translation table.
#include "lumen/LineFrag/TeacherInformation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lumen/LineFrag/SplitterFixture_test.h"
#include "lumen/LineFrag/TrainingTools.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/engine/MemoryDC.h"
#include "lumen/page/TestHost.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace SplitterFixture;
using LineFrag::CTeacherInformation;

// Records the questions and messages the code would put to a person.
class CQuestions : public Mrw::IDiagnosticSink {
public:
    // Installs itself as the process's diagnostic sink and keeps the one it replaces; the
    // destructor puts that one back. Objects of this class therefore have to be destroyed in
    // reverse order of creation.
    CQuestions() { m_previous = Mrw::SetDiagnosticSink(this); }
    ~CQuestions() override { Mrw::SetDiagnosticSink(m_previous); }
    void OnWarning(const Mrw::CUnicodeString&) override {}
    void OnTrace(const Mrw::CUnicodeString&) override {}
    // Records the text before answering, so a test can count the questions as well as steer them.
    // With reply left at 0 the caller gets the default answer it passed in; a nonzero reply such
    // as IDNO replaces it.
    int OnQuestion(const Mrw::CUnicodeString& text, const Mrw::CUnicodeString&, int, int answer) override
    {
        texts.push_back(text.ToUtf8());
        return reply != 0 ? reply : answer;
    }
    std::vector<std::string> texts;
    int reply = 0;  // 0: the default answer

private:
    Mrw::IDiagnosticSink* m_previous = nullptr;
};

// Resolves a message id to its text, so that the tests compare recorded messages with the message
// table and not with a wording copied here.
std::string MessageText(const char16_t* id)
{
    return Mrw::CMessage(id, 0).UnicodeStr().ToUtf8();
}

class CScriptEnvironment : public LineFrag::ITeachingEnvironment {
public:
    CScriptEnvironment()
    {
        graphemes.Clear();
        // "g" is left out, so the tests can use it as a real grapheme outside the language.
        for (const char* name : {"a", "b", "c", "d", "e", "x"}) graphemes.Add(GetGraphemeByName(name));
        // The whole user range belongs to the language, so a grapheme made during a test, such as
        // one for "qz", is a member at once.
        for (int g = LineFrag::kFirstUserGrapheme; g <= LineFrag::kLastUserGrapheme; ++g) graphemes.Add(g);
        // The alphabet and the grapheme set differ on purpose of the cases below: "x" has a
        // grapheme but no character here, while "q" and "z" are allowed characters without a
        // grapheme in the set.
        alphabet = Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abcdeqz"));
    }
    const CGraphemeSet& GetLanguageGraphemes() const override { return graphemes; }
    const Mrw::CUnicodeSet& GetAlphabet() const override { return alphabet; }
    bool IsMirrored() const override { return mirrored; }
    bool RestrictsTextLookups() const override { return restricted; }
    Mrw::CUnicodeString GetUserPatternText() const override { return Mrw::CUnicodeString(u"user.ptn"); }
    CCache* GetUserPatternCache(bool) const override { return nullptr; }
    void SetSavePatterns(bool save) override { savePatterns = save; }
    int GetReferenceHeight(const CLine&) const override { return 20; }
    // A grapheme missing from the script answers -1, which stands for "no patterns". The stored
    // value is returned as it is, even above 32767, so capping is left to the code under test.
    int GetOmnifontDistance(const CLine&, const CMetricImage&, int grapheme) const override
    {
        const auto it = distances.find(grapheme);
        return it == distances.end() ? -1 : it->second;
    }
    const CGrayImage* GetLineGray(const CLine&) const override { return gray.IsNull() ? nullptr : &gray; }

    CGraphemeSet graphemes;
    Mrw::CUnicodeSet alphabet;
    bool mirrored = false;
    bool restricted = false;
    bool savePatterns = true;
    // Scripted distances by grapheme code. They are looked up at each call, so a test may change
    // them while a teacher exists.
    std::map<int, int> distances;
    CGrayImage gray;
};

// A script splitter that can make its own kind at another cut, and recognizes a drawn image by
// the script of (its cut, the image's right edge).
class CCloneSplitter : public CScriptSplitter, public LineFrag::ICloneableSplitter {
public:
    // Keeps references to the fragment and the script and hands the same two to its clones, so
    // both must outlive every splitter made from this one.
    CCloneSplitter(int x, CScriptFragment& fragment, SLineScript& script)
        : CScriptSplitter(x, fragment, script), m_fragment(fragment), m_script(script)
    {
    }
    // Counts the call on the vertex that is asked, not on the new one, so first->clones tells how
    // often the teacher cloned the start vertex. The clone is put into no graph here.
    CImageSplitter* CloneSplitter(const CGraphBound& cut) override
    {
        ++clones;
        // A vertical cut: its leftmost row position is its column.
        int x = cut.Bound()->Width();
        // The search starts at the bound's width and takes the smallest row position. A cut
        // standing at 35 on its rows gives a vertex at x = 35.
        for (int r = 0; r < cut.Bound()->LineCount(); ++r) x = std::min(x, cut.RowX(r));
        return new CCloneSplitter(x, m_fragment, m_script);
    }
    // The script key is this vertex's X and the right edge of the image, not the position of an
    // end cut. A drawn image ending at 35 from the vertex at 0 reads the entry {0, 35}, which a
    // test must fill beforehand.
    CImageRecognizer* CreateArcForImage(const CMetricImage& image) override
    {
        return new CScriptRecognizer(image, m_fragment.GetLine(), m_fragment,
                                     m_script.arcs[{X, image.GetRect().right}], m_script.log);
    }
    int clones = 0;

private:
    CScriptFragment& m_fragment;
    SLineScript& m_script;
};

// Three letters [10, 20), [30, 40), [50, 60) on rows 5..24; candidates from the cut at 0 to the
// cuts at 25, 45 and 70.
class TeacherInformation : public testing::Test {
protected:
    void SetUp() override
    {
        CreateGlobalTranslationTable();
        // The configuration values are process-wide and may already exist. Remembering whether
        // this fixture built them keeps TearDown from destroying values that belong to someone
        // else.
        m_configBuilt = !setupGraphemesTrainingMode.IsBuilt();
        if (m_configBuilt) BuildConfigValues();
        m_store = std::make_unique<testhost::CPrivateConfigStore>();
        line = ThreeLetters();
        fragment = std::make_unique<CScriptFragment>(*line, 70);
        first = new CCloneSplitter(0, *fragment, script);
        graph.Start(first);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the private store goes before the configuration values, and the
        // translation table, created first, goes last.
        m_store.reset();
        if (m_configBuilt) DestroyConfigValues();
        DestroyGlobalTranslationTable();
    }

    CScriptSplitter* Vertex(int x)
    {
        // An existing vertex is reused, so two arcs to the same column share their target. The
        // test with equal candidates depends on that.
        if (CScriptSplitter* v = graph.Find(x)) return v;
        CImageSplitter* v = new CCloneSplitter(x, *fragment, script);
        first->InsertVertexSorted(v);
        return static_cast<CScriptSplitter*>(v);
    }
    // A recognized arc from the first cut to x reading the variants.
    CImageRecognizer* Arc(int x, std::vector<std::pair<std::string, int>> variants = {{"a", 40}})
    {
        // The variants are stored first because recognition takes its reading from the script. A
        // second call with the same x overwrites the entry of the first.
        script.arcs[{0, x}].variants = std::move(variants);
        CScriptSplitter* target = Vertex(x);
        bool merge = false;
        CImageRecognizer* arc = first->CreateArc(*target, false, merge);
        first->AddArc(arc, target);
        // The arc is recognized here, so that a teacher built over it finds variants to propose a
        // name from.
        arc->Recognize(false);
        return arc;
    }
    std::vector<CImageRecognizer*> ThreeCandidates()
    {
        // The arcs are given out of order: index 0 ends at the cut at 45 and index 1 at the cut at
        // 25. Once sorted, these two change places, so a test's starting index refers to this list
        // and not to GetCandidates().
        return {Arc(45, {{"b", 40}}), Arc(25, {{"a", 40}}), Arc(70, {{"c", 40}})};
    }

    Mrw::CPtr<CTypesetLine> line;
    std::unique_ptr<CScriptFragment> fragment;
    SLineScript script;
    CScriptGraph graph;
    CCloneSplitter* first = nullptr;
    CScriptEnvironment env;

private:
    bool m_configBuilt = false;
    std::unique_ptr<testhost::CPrivateConfigStore> m_store;
};

// Identifies candidates by the right edge of their picture, which is where the ink ends and not
// where the cut stands: the cuts at 25, 45 and 70 give 20, 40 and 60.
std::vector<int> Rights(const CTeacherInformation& t)
{
    std::vector<int> rights;
    for (const CImageRecognizer* c : t.GetCandidates()) rights.push_back(c->GetImage().GetRect().right);
    return rights;
}

TEST_F(TeacherInformation, SortsCandidatesAndDropsEqualOnesAlsoAtTheStart)
{
    CImageRecognizer* a = Arc(25);
    CImageRecognizer* b = Arc(45);
    bool merge = false;
    // A second arc over the same picture to the same cut: equal in the order.
    CImageRecognizer* twinOfA = first->CreateArc(*Vertex(25), false, merge);
    first->AddArc(twinOfA, Vertex(25));
    CImageRecognizer* twinOfB = first->CreateArc(*Vertex(45), false, merge);
    first->AddArc(twinOfB, Vertex(45));
    // Equal candidates appear at the front, at the back and in both pairs at once, and the last
    // case passes the same pointer twice. Either twin may survive, since the check compares right
    // edges and not pointers.
    struct Case {
        std::vector<CImageRecognizer*> given;
        std::vector<int> rights;
    } cases[] = {
        {{twinOfA, a, b}, {20, 40}},
        {{b, a, twinOfA}, {20, 40}},
        {{b, twinOfB, a, twinOfA}, {20, 40}},
        {{a, a}, {20}},
    };
    for (const Case& c : cases) {
        CTeacherInformation t(c.given, 0, 0, env);
        EXPECT_EQ(Rights(t), c.rights);
    }
}

TEST_F(TeacherInformation, ConstructionErrors)
{
    // The three failing inputs are an empty list, where even index 0 is invalid, an index equal to
    // the size, and a negative index.
    EXPECT_THROW(CTeacherInformation({}, 0, 0, env), Mrw::CInternalError);
    const std::vector<CImageRecognizer*> one = {Arc(25)};
    EXPECT_THROW(CTeacherInformation(one, 1, 0, env), Mrw::CInternalError);
    EXPECT_THROW(CTeacherInformation(one, -1, 0, env), Mrw::CInternalError);
}

TEST_F(TeacherInformation, ShowsTheGivenCandidateFirstAndWalksTheOrder)
{
    // Index 0 of the given array is the arc to 45, the middle one in the order.
    CTeacherInformation t(ThreeCandidates(), 0, 0, env);
    EXPECT_EQ(t.GetFragment().GetRect().right, 40);
    EXPECT_EQ(t.GetName().ToUtf8(), "b");
    ASSERT_TRUE(t.HasPrevious() && t.HasNext());
    t.SelectPrevious();
    EXPECT_EQ(t.GetFragment().GetRect().right, 20);
    EXPECT_FALSE(t.HasPrevious());
    // The refused step must leave the selection where it was: the two SelectNext calls that follow
    // go from 20 to 40 and then to 60.
    EXPECT_THROW(t.SelectPrevious(), Mrw::CInternalError);
    t.SelectNext();
    t.SelectNext();
    EXPECT_EQ(t.GetFragment().GetRect().right, 60);
    EXPECT_EQ(t.GetName().ToUtf8(), "c");
    EXPECT_FALSE(t.HasNext());
}

TEST_F(TeacherInformation, DrawnFragmentIsRecognizedAndHasTheCandidatesAroundItAsNeighbours)
{
    // Index 1 is the arc to 25, so the teacher starts on the first letter, [10, 20).
    CTeacherInformation t(ThreeCandidates(), 1, 0, env);
    const Mrw::CRect ink = t.GetInkRect();
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 5);
    // The reading for the fragment drawn below. Its key is the start vertex at 0 and the right
    // edge 35, which is where the drawn rectangle cuts the second letter.
    script.arcs[{0, 35}].variants = {{"d", 44}};
    // Arc count and cuts are noted before drawing, because recognizing a drawn fragment needs an
    // arc and a vertex in the graph for a moment, and both must be gone afterwards.
    const int arcsBefore = first->ArcCount();
    const std::vector<int> cutsBefore = graph.Cuts();
    // From the first letter through half of the second: right edge 35, between the candidates
    // ending at 20 and at 40.
    t.SetFragmentRect(Mrw::CRect(10 - ink.left, 0, 35 - ink.left, 25 - ink.top));
    // The rectangle passed in is (0, 0, 25, 20) in bitmap coordinates; adding the ink corner (10,
    // 5) gives columns 10 to 35 and rows 5 to 25 of the line. One clone shows that one temporary
    // vertex was made for it.
    EXPECT_EQ(first->clones, 1);
    EXPECT_EQ(t.GetFragment().GetRect().left, 10);
    EXPECT_EQ(t.GetFragment().GetRect().right, 35);
    EXPECT_EQ(t.GetEndCut().RowX(10), 35);
    EXPECT_EQ(t.GetName().ToUtf8(), "d");
    EXPECT_EQ(t.GetGrapheme(), GetGraphemeByName("d"));
    // The temporary arc and vertex are gone again.
    EXPECT_EQ(first->ArcCount(), arcsBefore);
    EXPECT_EQ(graph.Cuts(), cutsBefore);
    ASSERT_TRUE(t.HasPrevious() && t.HasNext());
    // The drawn fragment is not a candidate itself. Its next neighbour is the one ending at 40,
    // the first beyond 35, and nothing is skipped.
    t.SelectNext();
    EXPECT_EQ(t.GetFragment().GetRect().right, 40);
    // SelectNext has replaced the drawn fragment, so the same rectangle is set again to try the
    // other direction, which must lead to the candidate ending at 20.
    t.SetFragmentRect(Mrw::CRect(0, 0, 35 - ink.left, 20));
    t.SelectPrevious();
    EXPECT_EQ(t.GetFragment().GetRect().right, 20);
}

TEST_F(TeacherInformation, RectangleOverWhitePaperSelectsTheFirstCandidateNotBeforeIt)
{
    // The columns are line coordinates and are shifted by the ink corner before the call. For 21
    // to 29 the candidate ending at 20 lies before the rectangle, so the one ending at 40 is
    // selected.
    struct Case {
        int left, right;
        int selectedRight;
    } cases[] = {
        {21, 29, 40},  // between the first and the second letter
        {41, 49, 60},
        {61, 69, 60},  // after every candidate: the last
    };
    for (const Case& c : cases) {
        CTeacherInformation t(ThreeCandidates(), 1, 0, env);
        const Mrw::CRect ink = t.GetInkRect();
        t.SetFragmentRect(Mrw::CRect(c.left - ink.left, 0, c.right - ink.left, 20));
        EXPECT_EQ(t.GetFragment().GetRect().right, c.selectedRight) << c.left;
        // White paper leaves nothing to recognize, so no vertex is cloned.
        EXPECT_EQ(first->clones, 0);
    }
}

TEST_F(TeacherInformation, GraphemesTrainingModeProposesGraphemeNamesAndRefusesOthersSilently)
{
    // The mode is set before the teacher is built, because the constructor already proposes a name
    // for the first candidate.
    setupGraphemesTrainingMode->Set(true);
    CQuestions questions;
    CTeacherInformation t({Arc(25, {{"a", 40}})}, 0, 0, env);
    EXPECT_EQ(t.GetName(), GetGraphemeName(GetGraphemeByName("a")));
    EXPECT_EQ(t.GetGrapheme(), GetGraphemeByName("a"));
    EXPECT_TRUE(t.SetName(GetGraphemeName(GetGraphemeByName("b"))));
    EXPECT_EQ(t.GetGrapheme(), GetGraphemeByName("b"));
    // "g" is a grapheme, but not one of the language; "UNKNOWN" is never trained.
    EXPECT_FALSE(t.SetName(GetGraphemeName(GetGraphemeByName("g"))));
    // With "UNKNOWN" made a member of the language, its refusal can no longer come from the
    // membership check and must come from the rule on untrainable graphemes.
    env.graphemes.Add(GetGraphemeByName("UNKNOWN"));
    EXPECT_FALSE(t.SetName(Mrw::CUnicodeString(u"UNKNOWN")));
    EXPECT_FALSE(t.SetName(Mrw::CUnicodeString(u"no such grapheme")));
    // The three refusals leave the grapheme of the last accepted name, "b", in place.
    EXPECT_EQ(t.GetGrapheme(), GetGraphemeByName("b"));
    EXPECT_TRUE(questions.texts.empty());
    // The setting is process-wide and may outlive this fixture, so it is put back for the tests
    // that follow.
    setupGraphemesTrainingMode->Set(false);
}

TEST_F(TeacherInformation, TypedNamesOutsideTheLanguageGiveTheMessageAndAreRefused)
{
    CQuestions questions;
    CTeacherInformation t({Arc(25, {{"a", 40}})}, 0, 0, env);
    ASSERT_EQ(t.GetName().ToUtf8(), "a");
    const std::string notInLanguage = MessageText(u"MSG_LU_USER_PATTERN_CHARACTER_IS_NOT_IN_LANGUAGE");
    // The names cover an allowed character followed by a foreign one, a foreign one alone, and a
    // control character after an allowed one. Each gives one message, not one per character, and
    // leaves name and grapheme as they were.
    for (const char16_t* name : {u"bg", u"g", u"b\x01"}) {
        questions.texts.clear();
        EXPECT_FALSE(t.SetName(Mrw::CUnicodeString(name)));
        ASSERT_EQ(questions.texts.size(), 1u);
        EXPECT_EQ(questions.texts[0], notInLanguage);
        EXPECT_EQ(t.GetName().ToUtf8(), "a");
        EXPECT_EQ(t.GetGrapheme(), GetGraphemeByName("a"));
    }
    questions.texts.clear();
    EXPECT_TRUE(t.SetName(Mrw::CUnicodeString(u"b")));
    EXPECT_EQ(t.GetGrapheme(), GetGraphemeByName("b"));
    // A new ligature of language characters: made after its question.
    EXPECT_TRUE(t.SetName(Mrw::CUnicodeString(u"qz")));
    // "q" and "z" are in the alphabet but the pair had no grapheme, so a code from the user range
    // is assigned. The sink's reply is 0, so the question got its default answer, which accepts.
    EXPECT_TRUE(LineFrag::IsUserGraphemeCode(t.GetGrapheme()));
    // The list was cleared before "b" was typed, so the single entry also shows that the known
    // name "b" raised no question.
    EXPECT_EQ(questions.texts.size(), 1u);
    // The allowed characters are the alphabet less the forbidden ones.
    env.alphabet.Add(u'\x02');
    // The control character was added to the alphabet just above and is still absent here, so the
    // forbidden characters are taken out whatever the language contains.
    EXPECT_EQ(t.GetAllowedCharacters(), Mrw::CUnicodeSet(Mrw::CUnicodeString(u"abcdeqz")));
}

TEST_F(TeacherInformation, GraphemesOfOneTextAreToldApartByTheOmnifontDistance)
{
    const int g1 = AddUserGrapheme(Mrw::CUnicodeString(u"qz"));
    const int g2 = AddUserGrapheme(Mrw::CUnicodeString(u"qz"));
    // The tie cases below expect the smaller code, so they make sense only if the first grapheme
    // added has the lower one.
    ASSERT_LT(g1, g2);
    CTeacherInformation t({Arc(25)}, 0, 0, env);
    struct Case {
        std::map<int, int> distances;
        int chosen;
    } cases[] = {
        {{{g1, 20}, {g2, 10}}, g2},
        {{{g1, 10}, {g2, 20}}, g1},
        {{{g1, 40000}, {g2, 32767}}, g1},  // both capped: the first stays
        {{{g2, 50}}, g2},                  // only one has patterns
        {{}, g1},                          // none has patterns: the smaller code
    };
    for (const Case& c : cases) {
        // The teacher reads distances through the environment at each lookup, so one teacher
        // serves all the cases. With 20 for g1 and 10 for g2, the nearer g2 is chosen.
        env.distances = c.distances;
        EXPECT_EQ(t.GraphemeFromText(Mrw::CUnicodeString(u"qz"), false), c.chosen);
        // A typed name must reach the same choice as the direct lookup; both are checked against
        // the same expected code.
        ASSERT_TRUE(t.SetName(Mrw::CUnicodeString(u"qz")));
        EXPECT_EQ(t.GetGrapheme(), c.chosen);
    }
    CGraphemeSet empty;
    empty.Clear();
    EXPECT_THROW(t.ChooseGraphemeByOmnifont(empty), Mrw::CInternalError);
}

TEST_F(TeacherInformation, OnlyVariantsWithinFifteenOfTheBestName)
{
    // "x" has no text in the alphabet, so the name must come from a later variant.
    struct Case {
        // The best variant weighs 50. A second one of 35 is 15 below it and may still give the
        // name; one of 34 is 16 below, so the name stays empty.
        int secondWeight;
        const char* name;
    } cases[] = {{35, "b"}, {34, ""}};
    for (const Case& c : cases) {
        CTeacherInformation t({Arc(25, {{"x", 50}, {"b", c.secondWeight}})}, 0, 0, env);
        EXPECT_EQ(t.GetName().ToUtf8(), c.name) << c.secondWeight;
    }
}

TEST_F(TeacherInformation, FillTeachResultCopiesTheAnswer)
{
    env.mirrored = true;
    // The flags are 4 | 16. Superscript becomes position 2, and the missing bold bit becomes
    // regular weight 2, which together with 4 for italic gives style 6.
    CTeacherInformation t({Arc(25, {{"a", 40}})}, 0, LineFrag::TF_Italic | LineFrag::TF_Superscript, env);
    LineFrag::TeachResult r;
    // Set to something other than the default TO_Accept, so that an overwritten outcome would
    // show.
    r.outcome = LineFrag::TO_Skip;
    LineFrag::FillTeachResult(t, r);
    EXPECT_EQ(r.outcome, LineFrag::TO_Skip);
    ASSERT_TRUE(r.endCut.has_value());
    // The cuts are compared by their shape, since the result holds a cut of its own and not the
    // vertex's object.
    EXPECT_EQ(r.endCut->Bound()->Compare(*Vertex(25)->GetCut().Bound()), 0);
    EXPECT_EQ(r.fragment.GetRect().right, 20);
    EXPECT_EQ(r.grapheme, GetGraphemeByName("a"));
    EXPECT_EQ(r.name.ToUtf8(), "a");
    EXPECT_EQ(r.position, 2);
    EXPECT_EQ(r.style, 2 | 4);
    EXPECT_EQ(r.mirrored, 1);
    // The value 2 means bold among the flags but regular weight in the result's style, so the two
    // must not be copied into each other: bold here gives style 1, and subscript gives position 1.
    t.SetFlags(LineFrag::TF_Bold | LineFrag::TF_Subscript);
    // The same result is filled a second time. Style and position must be replaced and not
    // combined, or the earlier italic 4 would remain.
    LineFrag::FillTeachResult(t, r);
    EXPECT_EQ(r.style, 1);
    EXPECT_EQ(r.position, 1);
    // Position holds a single value, so both bits together have no valid answer and filling
    // throws.
    t.SetFlags(LineFrag::TF_Subscript | LineFrag::TF_Superscript);
    EXPECT_THROW(LineFrag::FillTeachResult(t, r), Mrw::CInternalError);
    t.SetSavePatterns(false);
    EXPECT_FALSE(env.savePatterns);
    EXPECT_EQ(t.GetInfoText().ToUtf8(), "user.ptn");
}

TEST_F(TeacherInformation, RectanglesStayUnmirroredWithTheMirrorFlag)
{
    // Both passes expect the same numbers: the mirror flag may end up in the result but must not
    // change any rectangle exchanged with the dialog.
    for (bool mirrored : {false, true}) {
        env.mirrored = mirrored;
        CTeacherInformation t(ThreeCandidates(), 0, 0, env);
        const Mrw::CRect r = t.GetFragmentRect();
        // Index 0 is the arc to 45, whose fragment is [10, 40) in the line. Less the ink corner at
        // 10, that is 0 to 30.
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.right, 30);
        EXPECT_LT(r.left, r.right);
        const Mrw::CRect area = t.GetImageRect();
        EXPECT_EQ(area.left, r.left);
        EXPECT_EQ(area.right, 70 - t.GetInkRect().left);
        // The area covers the full line height, so it starts above the ink box: line row 0 is
        // bitmap row -5.
        EXPECT_EQ(area.top, -t.GetInkRect().top);
        // The rectangle handed back means the same pixels.
        t.SelectNext();
        // Feeds the teacher its own rectangle. The fragment [10, 60) goes out as 0 to 50 and must
        // come back ending at 60, which fails if either direction shifts by a different amount.
        t.SetFragmentRect(t.GetFragmentRect());
        EXPECT_EQ(t.GetFragment().GetRect().right, 60);
        EXPECT_EQ(t.GetFragmentRect().right, 50);
    }
}

// The bitmap pixel by pixel against the picture the rules give.
TEST_F(TeacherInformation, ImageBitmapInBothModes)
{
    CTeacherInformation t(ThreeCandidates(), 1, 0, env);  // the fragment [10, 20)
    const Mrw::CRect ink = t.GetInkRect();
    const uint32_t tint = 0xC0C0C0;
    const uint32_t white = 0xFFFFFF;
    // An independent model of the line's ink in line coordinates, used for the expected pixels of
    // both modes.
    auto lineInk = [&](int x, int y) { return y >= 5 && y < 25 && ((x >= 10 && x < 20) || (x >= 30 && x < 40) || (x >= 50 && x < 60)); };
    {
        Mrw::CPtr<CDibBitmap> b = t.CreateImageBitmap();
        ASSERT_EQ(b->Width(), ink.Width());
        ASSERT_EQ(b->Height(), ink.Height());
        CMemoryDC dc(b);
        int mismatches = 0;
        for (int y = 0; y < b->Height(); ++y)
            for (int x = 0; x < b->Width(); ++x) {
                const int lx = x + ink.left, ly = y + ink.top;
                // Paper is white, ink of the current fragment black and the remaining ink tinted.
                // Testing lx < 20 is enough for the fragment because the ink starts at 10.
                const uint32_t expected = !lineInk(lx, ly) ? white : lx < 20 ? 0u : tint;
                // The counter rises at every wrong pixel, but only the first five are reported, so
                // a shifted picture does not flood the log. The order of the two conditions
                // matters: matching pixels must not be counted.
                if (dc.GetPixel(x, y) != expected && mismatches++ < 5)
                    ADD_FAILURE() << "bilevel " << lx << "," << ly << ": " << std::hex << dc.GetPixel(x, y);
            }
        EXPECT_EQ(mismatches, 0);
    }
    // Gray: a ramp of ink levels under the whole line.
    env.gray = CGrayImage::Create(70, 30, 300);
    // Ink levels run from 120 at column 10 to 218 at column 59, so they fit a byte. The paper
    // levels stay below 40 and include 1, at column 27 within the ink box, which reaches the
    // special case for level 1 below.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 70; ++x) env.gray->Row(y)[x] = uint8_t(lineInk(x, y) ? 100 + 2 * x : (x * 3) % 40);
    // The teacher is the one built before the gray image and these settings existed, so
    // CreateImageBitmap has to read them at the call and not at construction.
    setupShowGrayImages->Set(true);
    setupNotTrainedImageColor->Set(0x4080C0);
    {
        Mrw::CPtr<CDibBitmap> b = t.CreateImageBitmap();
        CMemoryDC dc(b);
        int mismatches = 0;
        // Red is the lowest byte of the colour value, so channel c goes back into the expected
        // pixel at bit 8 * c.
        const int channel[3] = {0xC0, 0x80, 0x40};  // red, green, blue of 0x4080C0
        for (int y = 0; y < b->Height(); ++y)
            for (int x = 0; x < b->Width(); ++x) {
                const int lx = x + ink.left, ly = y + ink.top;
                const int g = env.gray->Row(ly)[lx];
                uint32_t expected = 0;
                if (lx >= 10 && lx < 20 && ly >= 5 && ly < 25) {
                    // Gray levels count ink, not light, so the fragment is shown inverted: level
                    // 120 at column 10 becomes 135 in all three channels.
                    expected = uint32_t(255 - g) * 0x010101u;
                } else {
                    // Outside the fragment each channel is scaled by its distance from white. At
                    // column 30 the level is 160: red gives 63 * 160 / 255 = 39, so 216; green
                    // gives 79, so 176; blue gives 119, so 136.
                    for (int c = 0; c < 3; ++c) {
                        // The level adjustment keeps 1 for the excluded marker alone.
                        int level = (255 - channel[c]) * g / 255;
                        // A source level of 1 stays 1 in each channel, giving 254. A scaled level
                        // that merely lands on 1 drops to 0: at column 42 the level is 6, red
                        // gives 63 * 6 / 255 = 1, and the expected red is 255.
                        if (g == 1) level = 1;
                        else if (level == 1) level = 0;
                        expected |= uint32_t(255 - level) << (8 * c);
                    }
                }
                if (dc.GetPixel(x, y) != expected && mismatches++ < 5)
                    ADD_FAILURE() << "gray " << lx << "," << ly << ": " << std::hex << dc.GetPixel(x, y) << " not "
                                  << expected;
            }
        EXPECT_EQ(mismatches, 0);
    }
    // Both settings go back to the values the other tests expect, since the configuration may
    // outlive this fixture.
    setupShowGrayImages->Set(false);
    setupNotTrainedImageColor->Set(0xC0C0C0);
}

// ---------------------------------------------------------------------------------------------
// The training tools (the fixture's global table; the line is not used).

std::vector<int> Members(const CGraphemeSet& set)
{
    std::vector<int> ids;
    // A negative code ends the walk. Callers take the last element as the largest code, so the
    // ascending order of the set matters.
    for (int g = set.GetFirst(); g >= 0; g = set.GetNext(g)) ids.push_back(g);
    return ids;
}

// A text of the real table that stands for two or more graphemes below the user range.
std::u16string SharedText()
{
    const CTranslationTable& table = GetGlobalTranslationTable();
    // The walk stops at the user range, so graphemes that tests add cannot supply the text.
    for (int g = table.Next(-1); g >= 0 && g < LineFrag::kFirstUserGrapheme; g = table.Next(g)) {
        const CTranslationTable::CEntry& e = table.Get(g);
        for (int i = 0; i < e.count; ++i) {
            const CTranslation* t = e.translations[i];
            // Of the masked bits, 8 must be set and 1 and 2 clear. Bit 4 is outside the mask, so 8
            // and 12 pass while 9 and 10 are passed over.
            if ((t->Flags() & 0xB) != 0x8) continue;
            std::u16string text(t->Text(), size_t(t->Length()));
            const std::vector<int> ids = Members(LineFrag::GetGraphemesByText(text.c_str(), false));
            // The largest code is below the user range, so the text belongs to no user grapheme at
            // all, which is what the fallback test needs.
            if (ids.size() >= 2 && ids.back() < LineFrag::kFirstUserGrapheme) return text;
        }
    }
    // An empty text means the table has no such entry; the caller must check for it before going
    // on.
    return {};
}

TEST_F(TeacherInformation, ToolsLookAmongTheUserGraphemesOnlyForItalicNames)
{
    // Gives the text "a" a second grapheme in the user range, next to the table's own.
    const int userA = AddUserGrapheme(Mrw::CUnicodeString(u"a"));
    const int a = GetGraphemeByName("a");
    const std::vector<int> all = Members(LineFrag::GetGraphemesByText(u"a", false));
    EXPECT_EQ(std::count(all.begin(), all.end(), a), 1);
    EXPECT_EQ(all.back(), userA);
    EXPECT_EQ(Members(LineFrag::GetGraphemesByText(u"a", true)), (std::vector<int>{userA}));
    EXPECT_TRUE(LineFrag::GetGraphemesByText(u"b", true).IsEmpty());
    EXPECT_THROW(LineFrag::GetGraphemesByText(nullptr, false), Mrw::CInternalError);

    struct Case {
        const char16_t* name;
        int style;
        // The code already in the key must not influence the lookup: the fourth case starts with
        // userA and still ends with the grapheme of "b".
        int grapheme;  // in the key before
        int expected;
    } cases[] = {
        {u"a", 4, 0, userA},        // italic: the user grapheme
        {u"a", 2, 0, userA},        // two graphemes: looked up again among the user ones
        {u"b", 4, 0, GetGraphemeByName("b")},  // none in the range: the global table's
        {u"b", 2, userA, GetGraphemeByName("b")},
        {u"b", 2, 0, GetGraphemeByName("b")},
    };
    for (const Case& c : cases) {
        CCachePatternKey key;
        key.styleFlags = c.style;
        key.grapheme = c.grapheme;
        ASSERT_TRUE(LineFrag::ValidatePatternName(Mrw::CUnicodeString(c.name), key));
        EXPECT_EQ(key.grapheme, c.expected);
        EXPECT_EQ(key.name, std::u16string(c.name));
    }
}

TEST_F(TeacherInformation, ToolsFallBackToTheGlobalTableForSeveralGraphemesOutsideTheUserRange)
{
    const std::u16string text = SharedText();
    ASSERT_FALSE(text.empty()) << "the table has no text of two graphemes";
    // With several graphemes in the full lookup and none in the user range, neither lookup settles
    // the choice, and the global table has to.
    ASSERT_TRUE(LineFrag::GetGraphemesByText(text.c_str(), true).IsEmpty());
    int own = 0;
    // The expected code is asked of the global table directly, so the test depends on no
    // particular text or code.
    ASSERT_TRUE(FindGraphemeByText(text.c_str(), own));
    CCachePatternKey key;
    key.styleFlags = 2;
    ASSERT_TRUE(LineFrag::ValidatePatternName(Mrw::CUnicodeString(text), key));
    EXPECT_EQ(key.grapheme, own);
}

TEST_F(TeacherInformation, ToolsRefuseForbiddenAndDeclinedNames)
{
    CQuestions questions;
    CCachePatternKey key;
    key.grapheme = GetGraphemeByName("a");
    key.name = u"a";
    // A full copy of the key, so that a refusal that changes any compared field is noticed, not
    // just a changed grapheme.
    const CCachePatternKey before = key;
    EXPECT_FALSE(LineFrag::ValidatePatternName(Mrw::CUnicodeString(u"b\x7F"), key));
    ASSERT_EQ(questions.texts.size(), 1u);
    // The same kind of control character gets a different message here than through SetName, which
    // reports it as not in the language.
    EXPECT_EQ(questions.texts[0], MessageText(u"MSG_LU_USER_PATTERN_CHARACTER_IS_NOT_ALLOWED"));
    EXPECT_EQ(key, before);
    // A new ligature the user declines: refused after its question alone.
    questions.texts.clear();
    // Overrides the default answer, which would accept the new ligature.
    questions.reply = Mrw::IDNO;
    EXPECT_FALSE(LineFrag::ValidatePatternName(Mrw::CUnicodeString(u"zqx"), key));
    EXPECT_EQ(questions.texts.size(), 1u);
    EXPECT_EQ(key, before);
    EXPECT_THROW(LineFrag::ValidatePatternName(Mrw::CUnicodeString(), key), Mrw::CInternalError);
    // The stand-ins are never trained: no text lookup gives them.
    for (const char* name : {"UNKNOWN", "NewLine"}) {
        int id = 0;
        // A name the table does not know is passed over, so the check applies to those of the two
        // that exist in it.
        if (!FindGraphemeByName(name, id)) continue;
        EXPECT_TRUE(LineFrag::IsExcludedTrainingGrapheme(id)) << name;
    }
    EXPECT_FALSE(LineFrag::IsExcludedTrainingGrapheme(GetGraphemeByName("a")));
}

}  // namespace
