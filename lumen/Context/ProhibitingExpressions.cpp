/*
 * Sorts the host's prohibiting dictionaries into two results: compiled expressions merged into one
 * machine, and morphology descriptions of the user dictionaries. Both results are cleared first,
 * so the same struct can be filled again.
 */
#include "lumen/Context/ProhibitingExpressions.h"

#include "lumen/Context/AlternationMachine.h"
#include "lumen/public/TextLanguage.h"
#include "platform/Marrow/ObjectFactory.h"

namespace Context {

namespace {

Mrw::CUnicodeSet PassoverOfEveryLanguage(const ITextLanguage& text)
{
    Mrw::CUnicodeSet passover;
    const Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> languages = text.GetRecognitionLanguages();
    // A union: a character passed over in one language is passed over in the prohibited words
    // whatever the language. Null entries are skipped.
    for (int i = 0; languages && i < languages->GetCount(); ++i)
        if (const Mrw::CPtr<IRecognitionLanguage> l = languages->GetItem(i)) passover |= l->GetCharacterSet(3);
    return passover;
}

}  // namespace

void BuildProhibitingExpressions(CProhibitingExpressions& result, const ITextLanguage* text)
{
    result.prohibitedPattern = nullptr;
    result.prohibitingDictionaries.clear();
    if (text == nullptr) return;
    const Mrw::CPtr<IRecognizerCollection<IDictionaryDescription>> list = text->GetProhibitingDictionaries();
    if (!list) return;
    std::vector<Mrw::CPtr<IMachine>> machines;
    // The pattern is stored only after this loop. If an expression fails to compile, the pattern
    // stays null while the user dictionaries read before it remain in the result.
    for (int i = 0; i < list->GetCount(); ++i) {
        const Mrw::CPtr<IDictionaryDescription> d = list->GetItem(i);
        if (!d) continue;
        if (const auto* expression = dynamic_cast<const IRegExpDictionaryDescription*>(d.Get())) {
            const Mrw::CPtr<IRegExpCompiler> compiler = Mrw::DoCreateObject<IRegExpCompiler>(u"RegExpCompiler");
            Mrw::CUnicodeString source;
            expression->GetExpression(source);
            machines.push_back(compiler->Compile(source, nullptr, 0));
        }
        if (dynamic_cast<const IUserDictionaryDescription*>(d.Get()) != nullptr)
            result.prohibitingDictionaries.push_back(Mrw::CPtr<CMorphologyDictionaryDescription>(
                new CMorphologyDictionaryDescription(*d, PassoverOfEveryLanguage(*text), u"Prohibiting")));
    }
    // A lone machine is used as it is; the alternation is built only for two or more.
    if (machines.size() == 1) {
        result.prohibitedPattern = machines.front();
    } else if (machines.size() > 1) {
        Mrw::CPtr<Lumen::CAlternationMachine> alternation(new Lumen::CAlternationMachine);
        for (const Mrw::CPtr<IMachine>& m : machines) alternation->AddMachine(m.Get());
        result.prohibitedPattern = alternation;
    }
}

}  // namespace Context
