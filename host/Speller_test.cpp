// The speller through liblumen.so with the English dictionary of bin/lang: a model of the
// session's English analyzer attaches it, readings come out spelled as its words, and words the
// host teaches through the session's context operations are preferred until forgotten.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/HostParams.h"
#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/Models/Model.h"
#include "lumen/Context/Models/Speller.h"
#include "lumen/LineFrag/LetterReading_test.h"
#include "lumen/page/TestHost.h"
#include "lumen/public/MorphologyHolder.h"
#include "lumen/public/Session.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/ObjectFactory.h"

using Mrw::operator""_us;

namespace {

class CWords : public IStringEnumerator {
public:
    explicit CWords(std::vector<Mrw::CUnicodeString> w) : m_words(std::move(w)) {}
    void Reset() override { m_next = 0; }
    bool Next(Mrw::CUnicodeString& text) override
    {
        if (m_next >= m_words.size()) return false;
        text = m_words[m_next++];
        return true;
    }

private:
    std::vector<Mrw::CUnicodeString> m_words;
    size_t m_next = 0;
};

class CEnglishWords final : public Models::CModel {
public:
    static const Models::SModelKindTag Tag;
    CEnglishWords(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
        : CModel(LineFrag::EModelKind::Word, analyzer, language, 2, nullptr)
    {
        AddKindTag(&Tag);
        GetSet(Models::PartBody, Models::ScriptNormal).Add(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01'"_us);
    }
    int GetModelWeight(int length) const override { return Models::WordWeight(length); }
};
const Models::SModelKindTag CEnglishWords::Tag{&typeid(CEnglishWords)};

LineFrag::CContextVariant Reading(const std::vector<std::u16string>& letters)
{
    LineFrag::CContextVariant v = readingtest::LetterReading(letters);
    v.ShortestPiece = v.Length;
    return v;
}

std::u16string Spelling(const LineFrag::CContextVariant& v)
{
    std::u16string s;
    for (int i = 0; i < v.Length; ++i) s += v.Letters[i].Text;
    return s;
}

TEST(Speller, SpellsWithTheEnglishDictionaryAndTheHostsWords)
{
    RegisterHostClasses();
    Mrw::CPtr<IRecognizerSession> guard = Mrw::DoCreateObject<IRecognizerSession>(u"TypographicRecognizerSession"_us);
    CRecognizerSession* session = CRecognizerSession::Current();
    ASSERT_NE(session, nullptr);
    const uint32_t handle =
        guard->AttachParams(Mrw::CPtr<IRecognizerParams>(new CHostParams(TEXT_TYPE_NORMAL, LangInfo::GetLanguageId("English"))));
    auto* analyzer = dynamic_cast<Context::CContextAnalyzer*>(&session->Pool().GetContext(handle));
    ASSERT_NE(analyzer, nullptr);
    const CMorphologyHolder hold;
    const Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> languages =
        analyzer->HostTextLanguage()->GetRecognitionLanguages();
    const Mrw::CPtr<IRecognitionLanguage> english = languages->GetItem(0);
    {
        CEnglishWords model(*analyzer, english.Get());
        ASSERT_TRUE(model.CheckAndPrepare());
        model.AttachDictionary(1, std::vector<const IRecognitionLanguage*>{english.Get()}.data(), 0);
        ASSERT_TRUE(model.HasDictionary());

        auto check = [&](const std::vector<std::u16string>& letters) {
            Models::CVariantList list;
            list.push_back(Reading(letters));
            Models::CSpeller speller(&model, nullptr, list);
            speller.CheckByModel(false);
            return list;
        };
        Models::CVariantList hello = check({u"h", u"e", u"l1I", u"I1l", u"o0"});
        ASSERT_GE(hello.size(), 2u);
        EXPECT_EQ(Spelling(hello[0]), u"hello");
        EXPECT_TRUE(hello[0].Has(LineFrag::CContextVariant::CV_Spelled));
        EXPECT_TRUE(hello.back().Has(Models::VF_HasDictionaryTwin));

        // The engine prefers the words of the context it knows: a taught word's twin carries
        // the context's mark and 10 more weight, until the host forgets it.
        const int16_t plain = hello[0].DictionaryWeight;
        EXPECT_FALSE(hello[0].Has(Models::VF_MatchFlagA));
        Mrw::CPtr<CWords> words(new CWords({u"hello"_us}));
        guard->AddContextWords(handle, words.Get());
        Models::CVariantList taught = check({u"h", u"e", u"l1I", u"I1l", u"o0"});
        ASSERT_GE(taught.size(), 2u);
        EXPECT_EQ(Spelling(taught[0]), u"hello");
        EXPECT_TRUE(taught[0].Has(Models::VF_MatchFlagA));
        EXPECT_EQ(taught[0].DictionaryWeight, plain + 10);
        guard->ClearContextWords(handle);
        Models::CVariantList forgotten = check({u"h", u"e", u"l1I", u"I1l", u"o0"});
        ASSERT_GE(forgotten.size(), 2u);
        EXPECT_FALSE(forgotten[0].Has(Models::VF_MatchFlagA));
        EXPECT_EQ(forgotten[0].DictionaryWeight, plain);
        // A word the dictionary does not hold gets no twin.
        EXPECT_EQ(check({u"z", u"o", u"r", u"b", u"l", u"a", u"t"}).size(), 1u);
    }
    guard->ReleaseParams(handle, false);
}

}  // namespace
