// The writers' handling of text that is not plain: surrogates, characters XML forbids, file
// names that are not UTF-8.
#include "host/PageText.h"

#include <gtest/gtest.h>

namespace {

SPageText OneWord(std::u16string text, std::string imageName = "page.tif") {
    SPageText page;
    page.imageName = std::move(imageName);
    page.width = 100;
    page.height = 50;
    STextLine line;
    line.box = Mrw::CRect(1, 2, 30, 20);
    line.base = 18;
    line.words.push_back({std::move(text), Mrw::CRect(1, 2, 30, 20), {}});
    STextBlock block;
    block.box = line.box;
    block.lines.push_back(std::move(line));
    page.blocks.push_back(std::move(block));
    return page;
}

// The text between the word's tags.
std::string HocrWord(const std::string& hocr) {
    const std::size_t open = hocr.find("class=\"ocrx_word\"");
    const std::size_t from = hocr.find('>', open) + 1;
    return hocr.substr(from, hocr.find("</span>", from) - from);
}

TEST(PageTextTest, WordTextAsUtf8InBothWriters) {
    struct SCase {
        std::u16string word;
        std::string text;  // the plain-text line, without its end
        std::string hocr;  // the word in hOCR
    };
    const SCase kCases[] = {
        {u"abc", "abc", "abc"},
        {u"\u00E9\u0416\u20AC", "\xC3\xA9\xD0\x96\xE2\x82\xAC", "\xC3\xA9\xD0\x96\xE2\x82\xAC"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // a surrogate pair: U+1F600
        {u"a\xD800z", "a\xEF\xBF\xBDz", "a\xEF\xBF\xBDz"},          // a lone high surrogate
        {u"\xDC00", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},                // a lone low surrogate
        {u"a\x01z", "a\x01z", "a\xEF\xBF\xBDz"},                    // control: kept in text only
        {u"a\tz", "a\tz", "a\tz"},
        {u"\xFFFE\xFFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {u"<&>", "<&>", "&lt;&amp;&gt;"},
    };
    for (const SCase& c : kCases) {
        const SPageText page = OneWord(c.word);
        EXPECT_EQ(WritePlainText(page), c.text + "\n") << c.text;
        EXPECT_EQ(HocrWord(WriteHocr(page, "lumen")), c.hocr) << c.text;
    }
}

TEST(PageTextTest, FileNameThatIsNotUtf8StaysXml) {
    struct SCase {
        std::string name;
        std::string title;
    };
    const SCase kCases[] = {
        {"p\xC3\xA9.tif", "p\xC3\xA9.tif"},
        {"p\xFF.tif", "p\xEF\xBF\xBD.tif"},                   // not a lead byte
        {"p\xC3", "p\xEF\xBF\xBD"},                           // cut short
        {"p\xC0\xAF", "p\xEF\xBF\xBD\xEF\xBF\xBD"},           // overlong '/'
        {"p\xED\xA0\x80", "p\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
        {"p\x02<q>", "p\xEF\xBF\xBD&lt;q&gt;"},
    };
    for (const SCase& c : kCases) {
        const std::string hocr = WriteHocr(OneWord(u"x", c.name), "lumen");
        EXPECT_NE(hocr.find("<title>" + c.title + "</title>"), std::string::npos) << c.title << "\n" << hocr;
    }
}

}  // namespace
