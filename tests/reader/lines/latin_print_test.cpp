#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines/latin_print.h"
#include "text/utf8.h"

namespace {

// A line at a pitch of 40 pixels: each character's ink a box standing on
// the foot, placed after the one before by a gap.
class Line {
public:
    // Japanese: 36 pixels square; Latin: x-height letters 20 high.
    Line& Add(char16_t code, int32_t width, int32_t gap, int32_t height = 20) {
        int32_t left = codes_.empty() ? 0 : inks_.back().right + gap;
        codes_.push_back(code);
        inks_.push_back(CellBox{left, 40 - height, left + width, 40});
        return *this;
    }
    Line& Kanji(char16_t code, int32_t gap) { return Add(code, 36, gap, 36); }
    // Letters of one word, each width wide, gap apart.
    Line& Word(std::u16string_view letters, int32_t width, int32_t firstGap, int32_t gap = 4) {
        for (size_t k = 0; k < letters.size(); ++k) Add(letters[k], width, k == 0 ? firstGap : gap);
        return *this;
    }

    // The Latin forms as the sideways path gives them, ASCII.
    Line& ReadSideways() {
        for (uint16_t& code : codes_)
            if (IsLatinForm(code)) code = AsciiOf(code);
        return *this;
    }

    // Printed as a line, or as a column: the line turned, its characters
    // down the column, their heights across it.
    std::string Printed(LatinWidth width = LatinWidth::automatic, bool vertical = false) const {
        std::vector<CellBox> inks = inks_;
        if (vertical)
            for (CellBox& ink : inks) ink = CellBox{ink.top, ink.left, ink.bottom, ink.right};
        std::string text;
        for (const PrintedCharacter& c : PrintLatin(codes_, inks, 40, vertical, width))
            text += std::string(c.spaces, ' ') + CodeToText(c.code);
        return text;
    }

private:
    std::vector<uint16_t> codes_;
    std::vector<CellBox> inks_;
};

// Half-width letters 16 wide at a gap of 4 between Japanese with
// luatexja's xkanjiskip around them (gaps of 14 pixels, 0.7 x-heights).
Line HalfWidthWord() { return Line().Kanji(u'漢', 0).Word(u"ｓｕｎ", 16, 14).Kanji(u'字', 14); }
// Full-width letters 20 wide, centred on the em grid: gaps of 20 pixels,
// a whole x-height, that print as no spaces.
Line FullWidthWord() { return Line().Kanji(u'漢', 0).Word(u"ｍｅｎ", 20, 12, 20).Kanji(u'字', 12); }

TEST(PrintLatin, PrintsTheWidthAndTheSpacesThePrintShows) {
    struct Case {
        const char* what;
        Line line;
        const char* printed;
    } cases[] = {
        {"half-width word with xkanjiskip", HalfWidthWord(), "漢 sun 字"},
        {"full-width letters on the em grid", FullWidthWord(), "漢ｍｅｎ字"},
        {"words a space apart", Line().Word(u"ｒｕｎ", 16, 0).Word(u"ｓｅｅ", 16, 16), "run see"},
        {"letters set tight are one word", Line().Word(u"ｒｕｎｓ", 16, 0, 6), "runs"},
        {"a full stop after Japanese",
         Line().Kanji(u'漢', 0).Kanji(u'字', 4).Add(u'．', 6, 4, 6).Kanji(u'漢', 30), "漢字．漢"},
        {"a lone digit between Japanese with xkanjiskip",
         Line().Kanji(u'第', 0).Add(u'３', 16, 14).Kanji(u'章', 14), "第 3 章"},
        {"a narrow digit in a number", Line().Add(u'５', 16, 0).Add(u'１', 6, 11).Add(u'２', 16, 7), "512"},
        {"numbers a space apart", Line().Word(u"１２", 16, 0).Word(u"３４", 16, 20), "12 34"},
        {"a full stop inside a word", Line().Word(u"ｓｅｃ", 16, 0).Add(u'。', 6, 4, 6).Word(u"ｓｕｍ", 16, 4),
         "sec.sum"},
        {"full-width brackets around a word",
         Line().Kanji(u'漢', 0).Add(u'（', 8, 24, 36).Word(u"ｅｔｈ", 16, 4).Add(u'）', 8, 4, 36).Kanji(u'字', 24),
         "漢（eth）字"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line.Printed(), c.printed) << c.what;
}

// Code in a monospace face: every letter's centre 20 pixels from the next
// whatever its ink; spaces are counted by that pitch.
TEST(PrintLatin, CountsTheSpacesOfCodeByItsPitch) {
    Line code;
    const int32_t widths[] = {14, 16, 8, 16, 12, 16};
    std::u16string_view letters = u"ｒｅｔｕｒｎ";
    for (size_t k = 0; k < letters.size(); ++k) {
        int32_t centre = 20 * static_cast<int32_t>(k) + 10, previousRight = k == 0 ? 0 : 20 * static_cast<int32_t>(k) - 10 + widths[k - 1] / 2;
        code.Add(letters[k], widths[k], k == 0 ? 0 : centre - widths[k] / 2 - previousRight);
    }
    // Three pitches from the n: two spaces.
    code.Add(u'ｘ', 16, 60 - 8 - 8);
    EXPECT_EQ(code.Printed(), "return  x");
}

// The spaces stay those of the print.
TEST(PrintLatin, PrintsAllOfOneWidthWhenAskedTo) {
    EXPECT_EQ(FullWidthWord().Printed(LatinWidth::ascii), "漢men字");
    EXPECT_EQ(HalfWidthWord().Printed(LatinWidth::full), "漢 ｓｕｎ 字");
}

// Down a column Latin stays as read, unless ASCII is asked for; the Latin
// read sideways (ASCII already) takes the spaces its gaps show down the
// column, as a line would, and nothing read upright does.
TEST(PrintLatin, PrintsTheSpacesOfSidewaysLatinDownAColumn) {
    auto sentence = [] { return Line().Kanji(u'漢', 0).Word(u"ｒｕｎ", 16, 14).Word(u"ｓｅｅ", 16, 16).Kanji(u'字', 14); };
    struct Case {
        const char* what;
        Line line;
        LatinWidth width;
        const char* printed;
    } cases[] = {
        {"read sideways", sentence().ReadSideways(), LatinWidth::automatic, "漢 run see 字"},
        {"letters set tight", Line().Word(u"ｒｕｎｓ", 16, 0, 6).ReadSideways(), LatinWidth::automatic, "runs"},
        {"read upright", sentence(), LatinWidth::automatic, "漢ｒｕｎｓｅｅ字"},
        {"read upright, ASCII asked for", sentence(), LatinWidth::ascii, "漢runsee字"},
        {"full-width letters on the em grid", FullWidthWord(), LatinWidth::automatic, "漢ｍｅｎ字"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line.Printed(c.width, true), c.printed) << c.what;
}

}  // namespace

namespace {

// A column of a 40-pixel em: pairs of digits set upright across one cell
// each (tatechuyoko) between kanji, as the sideways path gives them, ASCII,
// the ink of each the em's rows, so that both of a pair stand at one place
// down the column; then, where given, a phrase of two words set sideways.
std::string PrintedColumn(size_t pairs, bool phrase) {
    std::vector<uint16_t> codes;
    std::vector<CellBox> inks;
    int32_t top = 0;
    auto add = [&](uint16_t code, CellBox ink) { codes.push_back(code), inks.push_back(ink); };
    auto kanji = [&](int32_t gap) {
        add(u'日', CellBox{2, top + gap, 38, top + gap + 36});
        top = inks.back().bottom;
    };
    kanji(0);
    for (size_t k = 0; k < pairs; ++k) {
        add('1', CellBox{4, top + 2, 18, top + 42}), add('0', CellBox{22, top + 2, 36, top + 42});
        top += 42;
        kanji(2);
    }
    // Letters 16 long down the column and 20 across, 4 apart in a word and
    // 16 between the words.
    for (size_t k = 0; phrase && k < 4; ++k) {
        int32_t gap = k == 0 ? 14 : k == 2 ? 16 : 4;
        add(static_cast<uint16_t>('a' + k), CellBox{20, top + gap, 40, top + gap + 16});
        top = inks.back().bottom;
    }
    if (phrase) kanji(14);
    std::string text;
    for (const PrintedCharacter& c : PrintLatin(codes, inks, 40, true, LatinWidth::automatic))
        text += std::string(c.spaces, ' ') + CodeToText(c.code);
    return text;
}

// Digits at one place down a column do not advance: neither their
// distance apart nor a line's pitch of code is 0 (two pairs printed 1 0,
// twelve left no space between words set sideways after them).
TEST(PrintLatin, PrintsDigitsSetAcrossOneCellWithoutSpaces) {
    for (size_t pairs : {1, 2, 3, 5, 12}) {
        std::string expected = "日";
        for (size_t k = 0; k < pairs; ++k) expected += "10日";
        EXPECT_EQ(PrintedColumn(pairs, false), expected) << pairs << " pairs";
        EXPECT_EQ(PrintedColumn(pairs, true), expected + " ab cd 日") << pairs << " pairs and a phrase";
    }
}

}  // namespace
