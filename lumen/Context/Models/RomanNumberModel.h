// Roman numbers from 1 to 39 in the capitals I, V and X, optionally followed by a superscript
// ordinal ending of a cased language of the text (XIX with a raised "e"). One model serves every
// such language; a reading that is not such a number is dropped, one that is has its roman
// letters narrowed to I, V and X and its ending written.
#pragma once

#include <bitset>
#include <vector>

#include "lumen/Context/Models/Model.h"
#include "lumen/VidOvide/charclasses/WordTables.h"

namespace Models {

class CRomanNumberModel : public CModel {
public:
    static const SModelKindTag Tag;
    explicit CRomanNumberModel(Context::CContextAnalyzer& analyzer);
    ~CRomanNumberModel() override;

    // A model that is not case-sensitive is logged as an internal fault and preparation goes on.
    bool Prepare() override;
    void RefineVariants(CVariantList& list) override;
    int GetModelWeight(int length) const override;
    bool IsDigitModel() const override { return true; }

    // The value (1 to 39) of the reading's body as a roman number, with a fitting ending when
    // letters follow it; 0 when it is none. A reading that is one has its roman letters narrowed
    // to I, V and X and its ending written. checkGraphemes refuses roman letters read as one of
    // the black-letter capital graphemes.
    int TestVariant(LineFrag::CContextVariant& variant, bool checkGraphemes) const;

    const std::vector<Lumen::SNumberSuffix>& Endings() const noexcept { return m_endings; }
    const Mrw::CUnicodeSet& RomanDigits() const noexcept { return m_romanDigits; }
    bool ServesLanguage(uint16_t id) const;

protected:
    // The script of letter i (ScriptNormal, ScriptSubscript or ScriptSuperscript).
    virtual int ScriptOf(const LineFrag::CContextVariant& variant, int i) const;

private:
    Mrw::CUnicodeSet m_romanDigits;
    std::vector<Lumen::SNumberSuffix> m_endings;
    std::bitset<65536> m_servedLanguages;
};

}  // namespace Models
