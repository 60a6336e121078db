// Character equivalences of a letter-trigram compilation.
#include "lumen/VidOvide/results/CharacterEquivalences.h"

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "platform/LangInfo/UnicodeLangInfo.h"

CCharacterEquivalences::CCharacterEquivalences() = default;
CCharacterEquivalences::~CCharacterEquivalences() = default;

const Mrw::CUnicodeSet* CCharacterEquivalences::Find(char16_t ch) const noexcept {
    const TPage* page = m_pages[ch / PageSize].get();
    return page ? (*page)[ch % PageSize].get() : nullptr;
}

Mrw::CUnicodeSet& CCharacterEquivalences::Get(char16_t ch) {
    std::unique_ptr<TPage>& page = m_pages[ch / PageSize];
    if (!page) page = std::make_unique<TPage>();
    std::unique_ptr<Mrw::CUnicodeSet>& set = (*page)[ch % PageSize];
    if (!set) set = std::make_unique<Mrw::CUnicodeSet>();
    return *set;
}

void AddEquivalence(CCharacterEquivalences& table, char16_t a, char16_t b) {
    if (a == b) return;
    if (const Mrw::CUnicodeSet* setA = table.Find(a); setA && setA->Has(b)) return;
    // b with its own equivalents, taken before any set changes.
    Mrw::CUnicodeSet gained;
    if (const Mrw::CUnicodeSet* setB = table.Find(b)) gained = *setB;
    gained.Add(b);

    Mrw::CUnicodeSet& setA = table.Get(a);
    setA |= gained;
    setA.Remove(a);
    // Every character equivalent to a is equivalent to what a gained.
    Mrw::CUnicodeSet holders;
    table.ForEach([&](char16_t x, const Mrw::CUnicodeSet& set) {
        if (x != a && set.Has(a)) holders.Add(x);
    });
    for (int x = holders.Next(0); x >= 0; x = holders.Next(x + 1)) {
        Mrw::CUnicodeSet& set = table.Get(static_cast<char16_t>(x));
        set |= gained;
        set.Remove(static_cast<char16_t>(x));
    }
}

void BuildEquivalences(CCharacterEquivalences& table, const Mrw::CUnicodeSet& characters,
                       int16_t language) {
    const Lumen::CConstantRegistry& constants = Lumen::ModuleConstants();
    const Mrw::CUnicodeSet& service = constants.Get<Mrw::CUnicodeSet>("ServiceCharacters");
    const char16_t unknown = constants.Get<char16_t>(Lumen::NamelessKey("character", "UNKNOWN"));
    constexpr int kModes = 4;
    constexpr int kConversionKinds = 16;

    for (int c = characters.Next(0); c >= 0; c = characters.Next(c + 1)) {
        const char16_t ch = static_cast<char16_t>(c);
        if (!service.Has(ch)) AddEquivalence(table, ch, unknown);
        for (int d = characters.Next(c + 1); d >= 0; d = characters.Next(d + 1)) {
            const char16_t other = static_cast<char16_t>(d);
            for (int mode = 0; mode < kModes; ++mode) {
                if (UnicodeLangInfo::AreCaseInsensitiveEqual(ch, other, language, mode)) {
                    AddEquivalence(table, ch, other);
                    AddEquivalence(table, other, ch);
                    break;
                }
            }
        }
        for (int mode = 0; mode < kModes; ++mode) {
            for (int kind = 0; kind < kConversionKinds; ++kind) {
                if ((kind & 3) == 3) continue;  // no conversion
                const Mrw::CUnicodeString converted =
                    UnicodeLangInfo::ConvertCharacter(kind, ch, language, mode);
                if (converted.Length() == 1 && characters.Has(converted[0]))
                    AddEquivalence(table, converted[0], ch);
            }
        }
    }
}

void ExpandByEquivalences(const CCharacterEquivalences& table, Mrw::CUnicodeSet& set) {
    Mrw::CUnicodeSet added;
    for (int c = set.Next(0); c >= 0; c = set.Next(c + 1))
        if (const Mrw::CUnicodeSet* equivalents = table.Find(static_cast<char16_t>(c)))
            added |= *equivalents;
    set |= added;
}
