/*
 * Turns fixed lists of grapheme names into sets of grapheme ids and answers membership questions
 * about them. The first query of a set parses its text, looks the names up in the catalog and
 * keeps the result in a function-local static, so later queries cost one bit test. What the
 * catalog answers at that first query therefore holds for the rest of the run. The punctuation
 * pair table and the bullet representative are kept the same way, but find their graphemes through
 * GraphemeOrNone rather than through a name set.
 */
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizerSets.h"

#include <string_view>
#include <vector>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeData.h"

namespace {

// Name lists: names are separated by single blanks; quotes, commas and the like belong to the
// names. Cyrillic letters are written in UTF-8 and looked up as their Windows-1251 bytes.
// Graphemes whose standard substitutions restrict the omnifont comparison.
const char* const kSubstitutionNames =
    R"~(! $ % ( ) / 01 1 2 3 4 5 6 7 8 9 : ; < > ? A B C D E F G H I J K L M N O P Q R S T U V W )~"
    R"~(X Y Z [ \ ] a a1 b d e f g g1 h i j k l m n q r У t { | } +- e: E: Б Г Д Ж И Й Л П Ф Ц Ч )~"
    R"~(Ш Щ Ъ Ы Ь Э Ю Я б д2 й1 $1 pm в1 l1 г1 M- A` a` a1` A^ a^ a1^ A: a: C, E` e` E/ e/ E^ e^ )~"
    R"~(I^ I: O^ O: U` U^ U: OE oe SS Еу Г' Уv a1: o_ Pnd Yen ii: i:i: -% E1 u1 A/ a/ a1/ N~ n~ )~"
    R"~(O/ O` I/ I` U/ !1 ?1 Ao ao a1o AE ae A~ a~ a1~ A( a( A, a, a1, A| a| O~ O| O" U, U| Uo U" )~"
    R"~(E, e, Ev ev E| e| E. e. Y/ y/ Y: y: Io io I, I| C/ Cv Dv d' D-1 d-1 G( g( g1( G, g' g1' )~"
    R"~(K, k, L2 l2 L' l' L, l, N/ n/ Nv nv N, n, R/ Г/ Rv rv R, r, Sv S, S/ Tv t' T, t, Zv Z/ Z. )~"
    R"~(ЛЬ НЬ K/ Ц1 Tn tn Tn1 tn1 i, u, d-2 Атат Отат Ж, H, u1: f2 'A 'E 'Y 'Omega 'O 'I 'H a1! )~"
    R"~(E1/ I! i!: O! U! u/: gamma Delta delta zeta eta eta/ kappa Л1 lambda lambda1 mu Xi xi pi )~"
    R"~(rho1 Sigma sigma sigma1 tau upsilon upsilon: upsilon/ upsilon/: phi chi Psi Omega omega )~"
    R"~(omega/ O( Euro Fr Fr1 Lira Pts cent bug C^ C. E( e( G^ g^ g1^ G. g. g1. H^ h^ H| I~ I( IJ )~"
    R"~(ij J^ L. l. 'n Eng eng S^ T| t| U~ U( W^ W` W/ W: Y^ y^ Y` y` s1 Ao/ ao/ a1o/ AE/ ae/ oe/ )~"
    R"~(O1/ dag ddag prm |1 par c/o female male spades clubs hearts black_diamond 1of2 1of4 3of4 )~"
    R"~(1of8 3of8 5of8 7of8 cap 1rev 2rev 3rev 4rev 5rev 6rev 7rev 9rev Sheqel alef bet gimel )~"
    R"~(dalet he vav zayin het tet yod kaff kaf lamed memf mem nunf nun samekh ayin pef pe tsadif )~"
    R"~(tsadi qof resh shin shin1 tav 2vav vavyod 2yod ar_A ar_b ar_g ar_d ar_Ye ar_ye ar_Z ar_z )~"
    R"~(ar_z1 ar_E ar_Ea ar_ea ar_Th ar_th ar_zh ar_i ar_L ar_Kh ar_kh ar_Ti ar_ti ar_k ar_H )~"
    R"~(ar_H1 ar_Di ar_di ar_Gh ar_gh ar_tch ar_M ar_m ar_N ar_n ar_n1 ar_Sh ar_sh ar_Ch ar_ch )~"
    R"~(ar_P ar_p ar_p1 ar_J ar_j ar_Rr ar_rr ar_v ar_t ar_r ar_Ts ar_ts ar_U ar_pi ar_q ar_F )~"
    R"~(ar_f ar_ev ar_t1 ar_h 01rev ;rev %rev ?rev Yat ar_l Г) К-2 П) П, X, Ч, Ча Ча, За K,1 Xa )~"
    R"~(Тц К-1 Ч-1 Г-1 Ут И| У| B2 b2 k-2 T,1 H,2 ar_h1 ar_V1 dv K1 НГ З, K,2 Ж( Ч,1 Отат: Атат: )~"
    R"~(Ж: З: И: Ч: Ы: D2 d2 K2 k2 k/)~";

// The Gothic letters, allowed only in Gothic text.
const char* const kGothicNames =
    R"~(g_A g_A1 g_A2 g_B g_B1 g_B2 g_C g_C1 g_D g_D1 g_E g_E1 g_E2 g_F g_F1 g_G g_G1 g_G2 g_H )~"
    R"~(g_H1 g_H2 g_I g_I1 g_J g_J1 g_K g_K1 g_K2 g_L g_L1 g_L2 g_M g_M1 g_M2 g_N g_N1 g_N2 g_O )~"
    R"~(g_O1 g_P g_P1 g_Q g_Q1 g_R g_R1 g_R2 g_S g_S1 g_S2 g_T g_T1 g_U g_U1 g_V g_V1 g_V2 g_W )~"
    R"~(g_W1 g_W2 g_X g_Y g_Y1 g_Y2 g_Z g_Z1 g_a g_a1 g_b g_c g_d g_e g_f g_f1 g_g g_i g_j g_k1 )~"
    R"~(g_l g_o g_q g_r g_s1 g_s2 g_t g_x g_x1 g_y1 g_z1 g_A: g_A1: g_A2: g_O: g_O1: g_U: g_U1: )~"
    R"~(g_a: g_a1: g_o: g_a:e g_o:e g_u:e g_ch g_ck g_ck1 g_ff g_fi g_fl g_ll g_sch g_si g_sl )~"
    R"~(g_ss g_st g_sz g_tt g_tz g_ft g_= g_e_up g_0 g_s3 G_A G_B G_C G_D G_E G_F G_G G_H G_IJ )~"
    R"~(G_K G_L G_M G_N G_O G_P G_Q G_R G_S G_T G_U G_V G_W G_X G_Y G_Z)~";

// The bullet shapes, represented in the substitution tables by "blt".
const char* const kBulletNames =
    R"~(black_triangle_up white_triangle_up black_triangle_down white_triangle_down black_diamond )~"
    R"~(white_diamond black_circle white_circle bullseye black_square white_square black_star )~"
    R"~(white_star black_triangle_right white_triangle_right black_triangle_left )~"
    R"~(white_triangle_left black_diamond_x tick)~";

// Graphemes never read in the raised form (besides the bullets).
const char* const kRaisedExcludedNames =
    R"~(. ,rev "1 " ' ` ^ ~ * dg TM ar_! ar_? (c) (R) н- -н и- -ц ч- M- T- д- я- TM- -TM << >> \)~";

// Graphemes never read in the lowered form (besides the bullets).
const char* const kLoweredExcludedNames =
    R"~(, . _ ,rev "1 " ' ` ^ ~ * dg TM ar_! ar_? (c) (R) н- -н и- -ц ч- M- T- д- я- TM- -TM << )~"
    R"~(>> \)~";

// A set of grapheme ids built from a name list; names the catalog lacks are left out.
class CNameSet {
public:
    // Parses the lists one after another into a single set, so passing two lists gives their
    // union. Each list is split on its own and needs no blank at its end to part it from the next
    // one.
    explicit CNameSet(std::initializer_list<const char*> lists) : m_bits(size_t(GraphemeIdsCount), false) {
        for (const char* list : lists) {
            std::string_view rest(list);
            while (!rest.empty()) {
                // Only a blank ends a name. Adjacent string literals are joined without a
                // separator, so the blank closing each source row of a list matters: without it
                // the last name of one row and the first of the next would be looked up as one
                // name.
                const size_t end = rest.find(' ');
                const std::string_view name = rest.substr(0, end);
                const int id = Lumen::GraphemeData::GraphemeOfDataName(name);
                // The bit test keeps the first occurrence of a repeated name, so m_members holds
                // distinct ids in list order.
                if (id >= 0 && id < GraphemeIdsCount && !m_bits[size_t(id)]) {
                    m_bits[size_t(id)] = true;
                    m_members.push_back(id);
                }
                // At the last name end is npos, and end + 1 would wrap to 0: remove_prefix would
                // take nothing off and the loop would never finish.
                if (end == std::string_view::npos) break;
                rest.remove_prefix(end + 1);
            }
        }
    }
    // Any int may be asked, including the -1 that stands for no grapheme; ids outside the catalog
    // range are simply not members.
    bool Has(int id) const noexcept { return id >= 0 && id < GraphemeIdsCount && m_bits[size_t(id)]; }
    const std::vector<int>& Members() const noexcept { return m_members; }

private:
    // Indexed by grapheme id; a bit is set exactly when the id is in m_members.
    std::vector<bool> m_bits;
    std::vector<int> m_members;
};

const CNameSet& Substitution() {
    static const CNameSet set{kSubstitutionNames};
    return set;
}
const CNameSet& Gothic() {
    static const CNameSet set{kGothicNames};
    return set;
}
const CNameSet& Bullet() {
    static const CNameSet set{kBulletNames};
    return set;
}
const CNameSet& RaisedExcluded() {
    // The bullet names are parsed again here, so this set does not depend on Bullet() having been
    // called.
    static const CNameSet set{kBulletNames, kRaisedExcludedNames};
    return set;
}
const CNameSet& LoweredExcluded() {
    static const CNameSet set{kBulletNames, kLoweredExcludedNames};
    return set;
}

}  // namespace

namespace OmnifontSets {

// The id is used only when the lookup reports success, so whatever a failed lookup leaves in it
// does not reach the caller.
int GraphemeOrNone(const char* name) {
    int id = -1;
    return FindGraphemeByName(name, id) ? id : -1;
}

bool InSubstitutionSet(int grapheme) { return Substitution().Has(grapheme); }
bool IsGothic(int grapheme) { return Gothic().Has(grapheme); }
bool IsBullet(int grapheme) { return Bullet().Has(grapheme); }
// The reference points into a static set and stays valid until the program ends.
const std::vector<int>& Bullets() { return Bullet().Members(); }
int BulletRepresentative() {
    // A failed lookup is kept too: once -1, the answer remains -1.
    static const int id = GraphemeOrNone("blt");
    return id;
}
// Only bit 0x8000 is tested, so a form of 0 counts as lowered. The two lists differ just in ","
// and "_", which are barred from the lowered form alone: "," gives false for 0x8000 and true for
// 0. A grapheme of -1 is never reported as excluded.
bool IsFormExcluded(int grapheme, uint32_t form) {
    return (form & 0x8000u) ? RaisedExcluded().Has(grapheme) : LoweredExcluded().Has(grapheme);
}

const std::array<CPunctuationPair, 6>& PunctuationPairs() {
    static const std::array<CPunctuationPair, 6> table = [] {
        // A pair that works both ways takes two rows, one for each direction, so a search by first
        // alone finds either partner.
        const char* names[6][2] = {{".", ","}, {",", "."}, {"\'", "\""}, {"\"", "\'"}, {"-", nullptr}, {"_", nullptr}};
        std::array<CPunctuationPair, 6> t{};
        for (size_t i = 0; i < t.size(); ++i) {
            t[i].first = GraphemeOrNone(names[i][0]);
            t[i].second = names[i][1] ? GraphemeOrNone(names[i][1]) : -1;
            // The delta follows the row, not the lookup: "." and "," get 10 in both directions,
            // "-" and "_" get 0. If the catalog lacks a partner, second is -1 while delta is still
            // 10, so second tells whether there is a partner.
            t[i].delta = names[i][1] ? 10 : 0;
        }
        return t;
    }();
    return table;
}

bool IsPunctuationPairFirst(int grapheme) {
    // A row whose first name the catalog lacks holds -1, and without this test a grapheme of -1
    // would match it.
    if (grapheme < 0) return false;
    for (const CPunctuationPair& p : PunctuationPairs())
        if (p.first == grapheme) return true;
    return false;
}

}  // namespace OmnifontSets
