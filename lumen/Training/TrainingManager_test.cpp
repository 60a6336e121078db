// The training manager's states, driven as the session and the teach splitter drive them, over
// a scripted dialog whose modal loop runs what a test puts in it (host calls included).
#include "lumen/Training/TrainingManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lumen/LineFrag/TeacherInformation.h"
#include "lumen/Training/TeachDialog.h"
#include "lumen/Training/TeachDialog_test.h"
#include "lumen/engine/MessageIds.h"
#include "lumen/public/RecognitionDriver.h"
#include "platform/Gantry/FakeWindowSystem.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/ObjectFactory.h"

using Mrw::operator""_us;

namespace {

class FakeContextParams : public IRecognizerContextParams {
public:
    int GetLanguageCount() const override { return 1; }
    void Serialize(Mrw::CArchive&) override {}
};

class FakeParams : public IRecognizerParams {
public:
    uint32_t flags = kParamsFlagTraining;
    Mrw::CUnicodeString text = u"Teach the page"_us;
    Mrw::CUnicodeString face = u"DejaVu Sans"_us;
    int size = 14;
    uint32_t GetFlags() const override { return flags; }
    uint32_t GetStyleFlags() const override { return 0; }
    int GetTextTypeCode() const override { return 0; }
    Mrw::CUnicodeString GetName() const override { return u"fake"_us; }
    bool HasOption(uint32_t) const override { return false; }
    Mrw::CPtr<IRecognizerContextParams> GetContextParams() const override {
        return Mrw::CPtr<IRecognizerContextParams>(new FakeContextParams);
    }
    Mrw::CUnicodeString GetUserPatternsFileName() const override { return {}; }
    Mrw::CUnicodeString GetUserPatternText() const override { return text; }
    Mrw::CUnicodeString GetNameFontFace() const override { return face; }
    int GetNameFontSize() const override { return size; }
    void Prepare() override {}
    void Serialize(Mrw::CArchive& a) override {
        if (a.IsStoring()) a << flags << text; else a >> flags >> text;
    }
};

Mrw::CPtr<FakeParams> Params(uint32_t flags = kParamsFlagTraining, const char16_t* text = u"Teach the page") {
    Mrw::CPtr<FakeParams> p(new FakeParams);
    p->flags = flags;
    p->text = Mrw::CUnicodeString(text);
    return p;
}

// Nothing of it is read: the scripted dialog never looks at its teacher.
class FakeTeacher : public LineFrag::ITeacherInformation {
public:
    int flags = 0;
    Mrw::CPtr<CDibBitmap> CreateImageBitmap() const override { return {}; }
    Mrw::CRect GetFragmentRect() const override { return {}; }
    Mrw::CRect GetImageRect() const override { return {}; }
    void SelectPrevious() override {}
    void SelectNext() override {}
    bool HasPrevious() const override { return false; }
    bool HasNext() const override { return false; }
    void SetFragmentRect(const Mrw::CRect&) override {}
    Mrw::CUnicodeSet GetAllowedCharacters() const override { return {}; }
    Mrw::CUnicodeString GetName() const override { return {}; }
    bool SetName(const Mrw::CUnicodeString&) override { return true; }
    int GetFlags() const override { return flags; }
    void SetFlags(int f) override { flags = f; }
    void SetSavePatterns(bool) override {}
    Mrw::CUnicodeString GetInfoText() const override { return {}; }
};

// What the scripted dialogs did, and what their modal loop does next.
struct Script {
    int created = 0;
    int alive = 0;
    std::vector<uint32_t> parents;
    Mrw::CUnicodeString face;
    int size = 0;
    bool attached = false;
    bool canSkip = false;
    bool noWindow = false;
    int tries = 0;
    std::function<int()> loop = [] { return 0; };
};
Script* g_script = nullptr;

class ScriptedDialog : public ITrainingDialog {
public:
    ScriptedDialog() { ++g_script->alive; }
    ~ScriptedDialog() override { --g_script->alive; }
    void AttachTeacher(LineFrag::ITeacherInformation&, bool canSkip) override {
        EXPECT_FALSE(g_script->attached);
        g_script->attached = true;
        g_script->canSkip = canSkip;
    }
    void DetachTeacher() override { g_script->attached = false; }
    int RunModalLoop() override {
        EXPECT_TRUE(g_script->attached);
        return g_script->loop();
    }
    void SetNameFont(const Mrw::CUnicodeString& face, int size) override {
        g_script->face = face;
        g_script->size = size;
    }
    void UpdateWindow() override {}
};

std::unique_ptr<ITrainingDialog> CreateScripted(uint32_t parent) {
    ++g_script->tries;
    if (g_script->noWindow)
        Mrw::GenerateCheck(Mrw::ERR_CANT_LOAD_DLL, u"Gantry.so"_us, u"no display"_us);
    ++g_script->created;
    g_script->parents.push_back(parent);
    return std::make_unique<ScriptedDialog>();
}

struct Warnings : Mrw::IDiagnosticSink {
    std::vector<std::string> texts;
    void OnWarning(const Mrw::CUnicodeString& text) override { texts.push_back(text.ToUtf8()); }
    void OnTrace(const Mrw::CUnicodeString&) override {}
    int OnQuestion(const Mrw::CUnicodeString&, const Mrw::CUnicodeString&, int, int answer) override {
        return answer;
    }
};

template <class T>
Mrw::CPtr<Mrw::IObject> Make() {
    return Mrw::CPtr<Mrw::IObject>(new T);
}

// The parameters are pooled by their bytes, which name their classes.
class TrainingManager : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Mrw::RegisterCreateObjectFunction(&Make<FakeParams>, typeid(FakeParams), u"TrainingFakeParams"_us);
        Mrw::RegisterCreateObjectFunction(&Make<FakeContextParams>, typeid(FakeContextParams),
                                          u"TrainingFakeContextParams"_us);
    }
    static void TearDownTestSuite() {
        Mrw::UnregisterCreateObjectFunction(typeid(FakeParams));
        Mrw::UnregisterCreateObjectFunction(typeid(FakeContextParams));
    }
    void SetUp() override {
        g_script = &script;
        previousCreator = manager.SetDialogCreator(&CreateScripted);
        SetSessionTrainingHooks(&manager);
        previousSink = Mrw::SetDiagnosticSink(&warnings);
        session = std::make_unique<CRecognizerSession>();
    }
    void TearDown() override {
        session.reset();
        Mrw::SetDiagnosticSink(previousSink);
        SetSessionTrainingHooks(nullptr);
        SetRecognitionDriverFactory(nullptr);
        manager.SetDialogCreator(previousCreator);
        g_script = nullptr;
    }

    void Attach(IRecognizerParams& params, uint32_t parent = 5, bool hasCache = true) {
        manager.OnParametersAttached(*session, params, hasCache, parent);
    }
    int Ask(bool canSkip = false) { return manager.RunQuestion(*session, teacher, canSkip); }
    int State() const { return session->GetTrainingState(); }

    Script script;
    CTrainingManager manager;
    FakeTeacher teacher;
    Warnings warnings;
    Mrw::CPtr<FakeParams> training = Params();
    Mrw::CPtr<FakeParams> plain = Params(0);
    std::unique_ptr<CRecognizerSession> session;

private:
    TrainingDialogCreator previousCreator = nullptr;
    Mrw::IDiagnosticSink* previousSink = nullptr;
};

}  // namespace

TEST_F(TrainingManager, StatesFollowTheTransitionTable) {
    enum Event { AttachTraining, AttachPlain, Release, Question, QuestionStop, AttachPlainInQuestion,
                 ReleaseInQuestion };
    struct Row {
        int from;
        Event event;
        int to;
        int dialogs;  // dialogs alive afterwards
        int created;  // dialogs created by the event
    };
    const Row rows[] = {
        {0, AttachTraining, 2, 1, 1},
        {0, AttachPlain, 0, 0, 0},
        {0, Release, 0, 0, 0},
        {2, AttachPlain, 4, 1, 0},
        {2, AttachTraining, 2, 1, 0},
        {4, AttachTraining, 2, 1, 0},
        {4, AttachPlain, 4, 1, 0},
        {2, Question, 2, 1, 0},
        {2, QuestionStop, 1, 0, 0},
        {2, Release, 0, 0, 0},
        {4, Release, 0, 0, 0},
        {2, AttachPlainInQuestion, 4, 1, 0},
        {2, ReleaseInQuestion, 0, 0, 0},
        {1, AttachTraining, 1, 0, 0},
        {1, Release, 1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "from " << row.from << ", event " << row.event);
        session.reset();
        session = std::make_unique<CRecognizerSession>();
        script.created = 0;
        if (row.from != 0) Attach(*training);
        if (row.from == 4) Attach(*plain);
        if (row.from == 1) {
            script.loop = [] { return int(LineFrag::TO_Stop); };
            Ask();
        }
        ASSERT_EQ(State(), row.from);
        const int createdBefore = script.created;
        int inside = -1;
        script.loop = [&] {
            inside = State();
            return int(LineFrag::TO_Accept);
        };
        switch (row.event) {
        case AttachTraining: Attach(*training); break;
        case AttachPlain: Attach(*plain); break;
        case Release: session->Shutdown(); break;
        case Question: Ask(); break;
        case QuestionStop:
            script.loop = [&] {
                inside = State();
                return int(LineFrag::TO_Stop);
            };
            Ask();
            break;
        case AttachPlainInQuestion:
        case ReleaseInQuestion:
            script.loop = [&] {
                if (row.event == AttachPlainInQuestion) Attach(*plain);
                if (row.event == ReleaseInQuestion) session->Shutdown();
                inside = State();
                EXPECT_EQ(script.alive, 1) << "the dialog stays while its loop runs";
                return int(LineFrag::TO_Accept);
            };
            Ask();
            break;
        }
        if (row.event >= Question) {
            EXPECT_EQ(inside, 3);
        }
        EXPECT_EQ(State(), row.to);
        EXPECT_EQ(script.alive, row.dialogs);
        EXPECT_EQ(script.created - createdBefore, row.created);
        EXPECT_FALSE(script.attached);
    }
}

TEST_F(TrainingManager, AfterAStopNothingOpensForTheRestOfTheSession) {
    Attach(*training);
    script.loop = [] { return int(LineFrag::TO_Stop); };
    EXPECT_EQ(Ask(), LineFrag::TO_Stop);
    EXPECT_EQ(State(), 1);
    for (uint32_t parent : {5u, 9u}) Attach(*training, parent);
    manager.SetTrainingState(*session, 2, 5);
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(script.created, 1);
    EXPECT_EQ(script.alive, 0);
    EXPECT_THROW(Ask(), Mrw::CInternalError);

    // A new session starts from state 0 and may train again.
    session.reset();
    session = std::make_unique<CRecognizerSession>();
    Attach(*training);
    EXPECT_EQ(State(), 2);
}

TEST_F(TrainingManager, ParametersAttachedDuringAQuestionTakeEffectAfterIt) {
    Attach(*training, 5);
    EXPECT_EQ(script.face, u"DejaVu Sans"_us);
    EXPECT_EQ(script.size, 14);
    script.loop = [&] {
        Attach(*plain, 9);
        // Still the question's dialog and state: the change waits.
        EXPECT_EQ(State(), 3);
        EXPECT_EQ(script.created, 1);
        EXPECT_EQ(session->GetPendingTrainingState(), 4);
        EXPECT_EQ(session->GetPendingTrainingParent(), 9u);
        return int(LineFrag::TO_Accept);
    };
    EXPECT_EQ(Ask(true), LineFrag::TO_Accept);
    EXPECT_TRUE(script.canSkip);
    // Training off for the new parent: its dialog replaced the old one once the question ended.
    EXPECT_EQ(State(), 4);
    EXPECT_EQ(script.parents, (std::vector<uint32_t>{5, 9}));
    EXPECT_EQ(script.alive, 1);
    EXPECT_EQ(manager.GetDialogParent(), 9u);

    // The name font of parameters that train comes with them, also into an open dialog.
    Mrw::CPtr<FakeParams> other = Params();
    other->face = u"Liberation Serif"_us;
    other->size = 20;
    Attach(*other, 9);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(script.face, u"Liberation Serif"_us);
    EXPECT_EQ(script.size, 20);
}

TEST_F(TrainingManager, NeverOpensWithoutFlagTextOrCache) {
    struct Case {
        uint32_t flags;
        const char16_t* text;
        bool hasCache;
    };
    for (const Case& c : {Case{0, u"Teach the page", true}, Case{kParamsFlagTraining, u"", true},
                          Case{kParamsFlagTraining, u"Teach the page", false}, Case{0x8000, u"x", true}}) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " cache " << c.hasCache);
        Attach(*Params(c.flags, c.text), 5, c.hasCache);
        EXPECT_EQ(State(), 0);
        EXPECT_EQ(script.created, 0);
    }
}

TEST_F(TrainingManager, InvariantsAreInternalErrors) {
    EXPECT_THROW(Ask(), Mrw::CInternalError);  // no question outside state 2
    Attach(*training);
    EXPECT_THROW(manager.SetTrainingState(*session, 3, 5), Mrw::CInternalError);
    // An error of the loop leaves the question closed and the state back to waiting.
    script.loop = []() -> int { Mrw::GenerateCheck(Mrw::ERR_FILE_IO, u"x"_us, u"y"_us); };
    EXPECT_THROW(Ask(), Mrw::CErrorException);
    EXPECT_EQ(State(), 2);
    EXPECT_FALSE(script.attached);
}

namespace {

// A page that asks one question while it holds its parameters and their context, as the
// teach splitter does in the middle of a line.
struct QuestionPage : IRecognitionDriverFactory {
    CTrainingManager& manager;
    LineFrag::ITeacherInformation& teacher;
    uint32_t handle;
    uint16_t languageAfter = 1;
    struct Page : IPageRecognizer {
        QuestionPage& d;
        CRecognizerSession& session;
        Page(QuestionPage& f, CRecognizerSession& s) : d(f), session(s) {}
        bool Run() override {
            IRecognizerParams& params = session.Pool().GetParams(d.handle);
            IRecognizerContext& context = session.Pool().GetContext(d.handle);
            d.manager.OnParametersAttached(session, params, true, 5);
            if (session.GetTrainingState() == 2) d.manager.RunQuestion(session, d.teacher, false);
            // Read after the question: freed memory here shows in the sanitizer build.
            d.languageAfter = context.GetLanguage();
            return !params.GetUserPatternText().IsEmpty();
        }
    };
    QuestionPage(CTrainingManager& m, LineFrag::ITeacherInformation& t, uint32_t h)
        : manager(m), teacher(t), handle(h) {}
    std::unique_ptr<IPageRecognizer> CreatePageRecognizer(CRecognizerSession& s, const CPageRequest&) override {
        return std::make_unique<Page>(*this, s);
    }
    std::unique_ptr<ICharRecognizer> CreateCharRecognizer(CRecognizerSession&, const CCharRequest&) override {
        return nullptr;
    }
};

const CRecognizerBlocks kNoBlocks;

}  // namespace

TEST_F(TrainingManager, ReleaseFromTheModalLoopIsDoneAfterThePage) {
    const uint32_t handle = session->AttachParams(training);
    QuestionPage page(manager, teacher, handle);
    SetRecognitionDriverFactory(&page);
    bool stillThere = false;
    std::string refused;
    script.loop = [&] {
        EXPECT_FALSE(session->ReleaseParams(handle, false));
        stillThere = session->Pool().Peek(int(handle) - 1) != nullptr;
        try {
            session->RecognizePage(kNoBlocks, nullptr, 5, nullptr);
        } catch (const Mrw::CErrorException& e) {
            refused = e.Id().ToUtf8();
        }
        return int(LineFrag::TO_Accept);
    };
    EXPECT_EQ(session->RecognizePage(kNoBlocks, nullptr, 5, nullptr), 0);
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(refused, "ERR_LU_REQUEST_IN_PROGRESS");
    EXPECT_EQ(session->Pool().Peek(int(handle) - 1), nullptr) << "released once the page returned";
    EXPECT_FALSE(session->IsRequestRunning());
}

TEST_F(TrainingManager, ReleaseWithKeepOrReattachDuringTheLoopKeepsTheEntry) {
    const uint32_t handle = session->AttachParams(training);
    QuestionPage page(manager, teacher, handle);
    SetRecognitionDriverFactory(&page);
    script.loop = [&] {
        session->ReleaseParams(handle, false);
        EXPECT_EQ(session->AttachParams(training), handle);
        return int(LineFrag::TO_Accept);
    };
    session->RecognizePage(kNoBlocks, nullptr, 5, nullptr);
    ASSERT_NE(session->Pool().Peek(int(handle) - 1), nullptr);
    EXPECT_EQ(session->Pool().RefCount(handle), 1);
}

TEST_F(TrainingManager, WithoutAWindowOneWarningAndThePageIsRecognized) {
    script.noWindow = true;
    const uint32_t handle = session->AttachParams(training);
    QuestionPage page(manager, teacher, handle);
    SetRecognitionDriverFactory(&page);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(session->RecognizePage(kNoBlocks, nullptr, 5, nullptr), 0) << "recognized, no stop";
        EXPECT_EQ(State(), 0);
    }
    EXPECT_EQ(script.tries, 1) << "not tried again in the session";
    ASSERT_EQ(warnings.texts.size(), 1u);
    EXPECT_NE(warnings.texts[0].find("no window can be opened"), std::string::npos) << warnings.texts[0];
    EXPECT_NE(warnings.texts[0].find("no display"), std::string::npos) << warnings.texts[0];

    // The next session tells again.
    SetRecognitionDriverFactory(nullptr);
    session.reset();
    session = std::make_unique<CRecognizerSession>();
    Attach(*training);
    EXPECT_EQ(warnings.texts.size(), 2u);
    EXPECT_EQ(State(), 0);
}

// The teach dialog itself on the headless window layer: it opens with training, and a Cancel
// answered No ends training with the patterns dropped and the window gone.
TEST_F(TrainingManager, TeachDialogOpensAndAStopClosesIt) {
    GANTRY::FakeWindowSystem system;
    manager.SetDialogCreator(nullptr);
    Attach(*training);
    ASSERT_EQ(State(), 2);
    GANTRY::FakeDialogWindow* window = system.Current();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->InModalState());
    EXPECT_EQ(manager.HasDialog(), true);

    Mrw::CPtr<TeachDialogTest::FakeTeacher> asked(new TeachDialogTest::FakeTeacher({{10, u"a"}, {20, u"ab"}}));
    system.Script([](GANTRY::FakeDialogWindow& w) { w.Click(CTeachCacheDialog::kAcceptNormal); });
    EXPECT_EQ(manager.RunQuestion(*session, *asked, false), LineFrag::TO_AcceptNormal);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(system.Current(), window);

    system.Script([](GANTRY::FakeDialogWindow& w) { w.Click(Mrw::IDCANCEL); });
    system.Answer(Mrw::IDNO);
    EXPECT_EQ(manager.RunQuestion(*session, *asked, false), LineFrag::TO_Stop);
    EXPECT_EQ(asked->savePatterns, std::optional<bool>(false));
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(system.Current(), nullptr);
    EXPECT_FALSE(manager.HasDialog());
    EXPECT_EQ(asked->RefCount(), 1) << "the dialog let the teacher go";
}
