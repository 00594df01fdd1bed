#include "lines/latin_runs.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

constexpr uint16_t kEnDash = 0x2013, kHyphen = 0xFF0D;

// A line of characters: the Latin recogniser's for the dashes (with the
// candidates given), the library's for the rest.
std::vector<LineCharacter> Line(const std::u16string& codes, const std::vector<LatinChoice>& dash,
                                const CellAnswer& answer) {
    std::vector<LineCharacter> line;
    for (char16_t code : codes) {
        LineCharacter c{code, CellBox{}, CellBox{}, &answer, {}};
        if (code == kEnDash) c.answer = nullptr, c.latin = dash;
        line.push_back(c);
    }
    return line;
}

std::u16string Codes(const std::vector<LineCharacter>& line) {
    std::u16string codes;
    for (const LineCharacter& c : line) codes += static_cast<char16_t>(c.code);
    return codes;
}

TEST(HyphensForDashes, AnEnDashIsAHyphenUnlessBetweenDigits) {
    struct Case {
        std::u16string line, read;
    };
    const Case cases[] = {
        {u"ｓｔａｒｔ–ｓｔｏｐ", u"ｓｔａｒｔ－ｓｔｏｐ"},  // joins words
        {u"ＵＴＦ–８", u"ＵＴＦ－８"},                    // a digit on one side only
        {u"に–ｒｅｑｕｅｓｔ", u"に－ｒｅｑｕｅｓｔ"},      // an option after kana
        {u"–", u"－"},                                    // alone
        {u"１０–２０", u"１０–２０"},                      // a range of numbers
    };
    CellAnswer answer{};
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(k);
        std::vector<LineCharacter> line = Line(c.line, {{kEnDash, 40}, {kHyphen, 55}}, answer);
        HyphensForDashes(line);
        EXPECT_TRUE(Codes(line) == c.read);
    }
}

TEST(HyphensForDashes, TheHyphenLeadsTheCandidatesAndTheLibrarysDashesStay) {
    CellAnswer answer{};
    // The hyphen among the candidates moves to the front, the rest keep
    // their order; without one it is put first at the dash's distance.
    std::vector<LineCharacter> line = Line(u"ａ–ｂ", {{kEnDash, 40}, {u'—', 50}, {kHyphen, 55}}, answer);
    HyphensForDashes(line);
    ASSERT_EQ(line[1].latin.size(), 3u);
    EXPECT_EQ(line[1].latin[0].code, kHyphen);
    EXPECT_FLOAT_EQ(line[1].latin[0].distance, 55);
    EXPECT_EQ(line[1].latin[1].code, kEnDash);
    EXPECT_EQ(line[1].latin[2].code, u'—');
    line = Line(u"ａ–ｂ", {{kEnDash, 40}}, answer);
    HyphensForDashes(line);
    ASSERT_EQ(line[1].latin.size(), 2u);
    EXPECT_EQ(line[1].latin[0].code, kHyphen);
    EXPECT_FLOAT_EQ(line[1].latin[0].distance, 40);
    // An en dash the library read is its reading, not the Latin path's.
    line = Line(u"ａｂ", {}, answer);
    line.insert(line.begin() + 1, LineCharacter{kEnDash, CellBox{}, CellBox{}, &answer, {}});
    HyphensForDashes(line);
    EXPECT_EQ(line[1].code, kEnDash);
}

}  // namespace
