#include "lines/latin_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "lines/latin_print.h"
#include "render/render.h"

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

// A ligature the Latin path read becomes its letters, its ink cut in equal
// parts along the line (down the column when vertical); the library's
// characters, ligatures among them, stay as they are.
TEST(SpellLigatures, ALigatureIsItsLettersEachAPartOfItsInk) {
    CellAnswer answer{};
    struct Case {
        std::u16string line;
        bool vertical;
        std::u16string spelt;
    };
    const Case cases[] = {
        {u"ｅﬁｘ", false, u"ｅｆｉｘ"},
        {u"ﬃ", false, u"ｆｆｉ"},
        {u"ﬀﬂ", true, u"ｆｆｆｌ"},
        {u"ｏｆ", false, u"ｏｆ"},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(k);
        std::vector<LineCharacter> line;
        for (char16_t code : c.line)
            line.push_back(LineCharacter{code, CellBox{0, 0, 30, 30}, CellBox{0, 0, 30, 30}, nullptr, {{code, 40}}});
        SpellLigatures(line, c.vertical);
        EXPECT_TRUE(Codes(line) == c.spelt);
    }
    std::vector<LineCharacter> line = {LineCharacter{u'ﬃ', CellBox{10, 0, 40, 50}, CellBox{10, 5, 40, 45}, nullptr, {{u'ﬃ', 40}}}};
    SpellLigatures(line, false);
    ASSERT_EQ(line.size(), 3u);
    const int32_t lefts[] = {10, 20, 30};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(line[k].ink.left, lefts[k]);
        EXPECT_EQ(line[k].ink.right, lefts[k] + 10);
        EXPECT_EQ(line[k].ink.top, 5);
        EXPECT_EQ(line[k].box.left, lefts[k]);
        ASSERT_EQ(line[k].latin.size(), 1u);
        EXPECT_EQ(line[k].latin[0].code, line[k].code);
    }
    line = {LineCharacter{u'ﬁ', CellBox{0, 10, 30, 30}, CellBox{0, 10, 30, 30}, nullptr, {{u'ﬁ', 40}}}};
    SpellLigatures(line, true);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].ink.bottom, 20);
    EXPECT_EQ(line[1].ink.top, 20);
    EXPECT_EQ(line[1].ink.left, 0);
    line = {LineCharacter{u'ﬁ', CellBox{}, CellBox{}, &answer, {}}};
    SpellLigatures(line, false);
    EXPECT_TRUE(Codes(line) == u"ﬁ");
}

// The last character of each word given, read as the Latin recogniser's
// first candidate with l at the distance given, or by the library with l
// second: letters 20 pixels high and 12 wide, 2 apart, words 10 apart.
TEST(EllsAtWordEnds, AnIOrOneEndingAWordOfSmallLettersIsAnEllWhereEllIsNear) {
    struct Case {
        std::u16string words;
        bool library;
        float ell;
        std::u16string read;
    };
    const Case cases[] = {
        {u"ｐｓｑＩ", false, 13, u"ｐｓｑｌ"},       // Helvetica's I and l alike
        {u"ｐｓｑ１", true, 54, u"ｐｓｑｌ"},        // the library's flagged 1
        {u"ｐｓｑ１ １５", true, 54, u"ｐｓｑｌ１５"},  // a number after a space
        {u"ｐｓｑ１", false, 80, u"ｐｓｑ１"},       // l far from the 1 read
        {u"ｐｓｑ１５", true, 54, u"ｐｓｑ１５"},     // a word going on in digits
        {u"ｅｔ １", false, 13, u"ｅｔ１"},          // a number after a word
        {u"ＳＱＩ", false, 13, u"ＳＱＩ"},          // after capitals
        {u"ｑＩ", false, 13, u"ｑＩ"},              // after one small letter
    };
    CellAnswer answer{};
    answer.candidates = {AnswerCandidate{u'１', 49}, AnswerCandidate{u'ｌ', 54}};
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(k);
        answer.candidates[1].distance = static_cast<int16_t>(c.ell);
        std::vector<LineCharacter> line;
        int32_t x = 0;
        for (char16_t code : c.words) {
            if (code == u' ') {
                x += 10;
                continue;
            }
            CellBox ink{x, 0, x + 12, 20};
            LineCharacter character{code, ink, ink, nullptr, {{code, 11}, {u'ｌ', c.ell}}};
            if (c.library && (code == u'１' || code == u'Ｉ')) character.answer = &answer, character.latin.clear();
            line.push_back(character);
            x += 14;
        }
        std::vector<LineCharacter> column = line;
        for (LineCharacter& character : column)
            for (CellBox* box : {&character.box, &character.ink}) *box = CellBox{box->top, box->left, box->bottom, box->right};
        EllsAtWordEnds(line, false);
        EXPECT_TRUE(Codes(line) == c.read);
        EllsAtWordEnds(column, true);
        EXPECT_TRUE(Codes(column) == c.read);
        for (const LineCharacter& character : line) {
            if (character.answer) continue;
            EXPECT_EQ(character.latin.front().code, character.code);
        }
    }
}

TEST(TailedQs, AQTheLibraryReadFirstAndClearlyIsAQWhateverTheLineChose) {
    struct Case {
        char16_t libraryFirst;
        bool clear;
        char16_t chosen;
        char16_t read;
    };
    const Case cases[] = {
        {u'Ｑ', true, u'Ｏ', u'Ｑ'}, {u'Ｑ', true, u'０', u'Ｑ'}, {u'Ｑ', true, u'ｏ', u'Ｑ'},
        {u'Ｑ', false, u'Ｏ', u'Ｏ'},  // the library unsure
        {u'Ｏ', true, u'Ｏ', u'Ｏ'},   // an O the library read as one
        {u'Ｑ', true, u'Ｇ', u'Ｇ'},   // no round letter chosen
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(k);
        CellAnswer answer{};
        answer.clearOfSecond = c.clear;
        answer.candidates = {AnswerCandidate{c.libraryFirst, 50}, AnswerCandidate{u'Ｏ', 76}};
        std::vector<LineCharacter> line = {LineCharacter{u'Ｓ', {}, {}, &answer, {}}, LineCharacter{c.chosen, {}, {}, &answer, {}}};
        line[0].answer = nullptr;
        TailedQs(line);
        EXPECT_EQ(line[0].code, u'Ｓ');
        EXPECT_EQ(line[1].code, c.read);
    }
    std::vector<LineCharacter> glyph = {LineCharacter{u'Ｏ', {}, {}, nullptr, {{u'Ｏ', 40}, {u'Ｑ', 45}}}};
    TailedQs(glyph);
    EXPECT_EQ(glyph[0].code, u'Ｏ');
}

// A figure's label of capitals alone, its band as high as they are: the
// em is theirs over 0.7, so that, set 0.7 ems apart, they print as ASCII;
// with the band for its em they stood a pitch apart as full-width forms
// stand. A kana or kanji read clearly, or more Japanese than Latin, or no
// tall letter to measure, leaves the line's pitch.
TEST(LatinLineEm, ALineOfLatinAloneIsMeasuredByItsTallLetters) {
    constexpr int32_t kCap = 28, kAdvance = 28, kPitch = 28;
    CellAnswer clear{}, unsure{};
    clear.clearOfSecond = true;
    struct Case {
        std::u16string codes;
        bool kanjiClear;
        double em;
    };
    const Case cases[] = {
        {u"ＷＡＬ", false, kCap / 0.7},
        {u"ＰＧＤ用済", false, kCap / 0.7},
        {u"ＰＧＤ用済", true, kPitch},
        {u"用済Ｐ", false, kPitch},
        {u"ａｃｅ", false, kPitch},
        {u"ｓｉ", false, kPitch},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(k);
        std::vector<LineCharacter> line;
        std::vector<uint16_t> codes;
        std::vector<CellBox> inks;
        for (char16_t code : c.codes) {
            int32_t left = static_cast<int32_t>(line.size()) * kAdvance;
            CellBox ink{left, 0, left + kAdvance - 6, kCap};
            bool japanese = code >= 0x3000 && code < 0xFF00;
            line.push_back(LineCharacter{code, ink, ink, japanese && c.kanjiClear ? &clear : &unsure, {}});
            codes.push_back(code), inks.push_back(ink);
        }
        double em = LatinLineEm(line, kPitch);
        EXPECT_DOUBLE_EQ(em, c.em);
        if (k != 0) continue;
        EXPECT_EQ(PrintLatin(codes, inks, em, false, LatinWidth::automatic)[0].code, u'W');
        EXPECT_EQ(PrintLatin(codes, inks, kPitch, false, LatinWidth::automatic)[0].code, u'Ｗ');
    }
}

// A line of DejaVu Sans Mono (a face the Latin model is fitted to), 40
// pixels to the em, each character at its 0.6-em advance on one baseline,
// read with the fitted model of the build root.
class MergedCells : public ::testing::Test {
protected:
    static constexpr int32_t kEm = 40, kAdvance = 24, kBaseline = 44, kHeight = 56;

    void SetUp() override {
        std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
        model_.emplace(LatinModel::Load(path));
    }

    // The glyphs of text drawn into image from column x; their joint ink box.
    static CellBox Draw(const Font& font, const std::u16string& text, int32_t x, int32_t advance, InkImage& image,
                        int32_t size = kEm) {
        RenderOptions options;
        options.pixelSize = size;
        CellBox ink{image.width, image.height, 0, 0};
        for (char16_t code : text) {
            std::optional<Cell> cell = RenderCharacter(font, code, options);
            for (int32_t y = 0; cell && y < cell->height; ++y)
                for (int32_t cx = 0; cx < cell->width; ++cx) {
                    int32_t px = x + cx, py = kBaseline - cell->baseline + y;
                    if (!cell->Ink(cx, y) || px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
                    image.SetInk(px, py);
                    ink.left = std::min(ink.left, px), ink.right = std::max(ink.right, px + 1);
                    ink.top = std::min(ink.top, py), ink.bottom = std::max(ink.bottom, py + 1);
                }
            x += advance;
        }
        return ink;
    }

    // A character the library read as code, its ink and the band of the
    // line its cell.
    static void Add(std::vector<LineCharacter>& line, uint16_t code, const CellBox& ink, const CellAnswer& answer) {
        line.push_back(LineCharacter{code, CellBox{ink.left, 0, ink.right, kHeight}, ink, &answer, {}});
    }

    // The codes of line, its Latin runs read again.
    std::u16string ReadAgain(const InkImage& image, const std::vector<LineCharacter>& line) const {
        LatinShapes shapes(*model_);
        return Codes(ReadLatinRuns(image, line, kEm, shapes));
    }

    std::optional<LatinModel> model_;
};

// The library cut the bracket and plus of dF[+] as one cell of kanji size
// and read it unclearly as 貝: the Latin path reads the two signs there. A
// cell it read clearly stays, and so does a kanji of the same size beside
// the letters, which the Latin path reads as no two glyphs well.
TEST_F(MergedCells, ACellOfTwoSignsTheLibraryDoubtedIsReadAsThem) {
    Font mono("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    Font kanji("/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf");
    struct Case {
        bool clear;
        bool realKanji;
        std::u16string read;
    };
    const Case cases[] = {
        {false, false, u"ｄＦ［＋］"},
        {true, false, u"ｄＦ貝］"},
        {false, true, u"ｄＦ貝］"},
    };
    CellAnswer clear{}, unsure{};
    clear.clearOfSecond = true;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(k);
        InkImage image = MakeInkImage(8 * kAdvance, kHeight);
        std::vector<LineCharacter> line;
        Add(line, u'ｄ', Draw(mono, u"d", 0, kAdvance, image), clear);
        Add(line, u'Ｆ', Draw(mono, u"F", kAdvance, kAdvance, image), clear);
        CellBox merged = c.realKanji ? Draw(kanji, u"貝", 2 * kAdvance, kEm, image)
                                     : Draw(mono, u"[+", 2 * kAdvance, kAdvance, image);
        Add(line, u'貝', merged, c.clear ? clear : unsure);
        Add(line, u'］', Draw(mono, u"]", c.realKanji ? 2 * kAdvance + kEm : 4 * kAdvance, kAdvance, image), clear);
        EXPECT_TRUE(ReadAgain(image, line) == c.read);
    }
}

// Two small letters the library cut as one cell and read clearly as a
// kanji no higher than letters are read as the letters; a kanji as small as
// worn print leaves it (0.8 em high, under kanji size) stays.
TEST_F(MergedCells, AKanjiNoHigherThanLettersIsTheLettersItHolds) {
    Font mono("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    Font kanji("/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf");
    CellAnswer clear{};
    clear.clearOfSecond = true;
    struct Case {
        bool realKanji;
        std::u16string read;
    };
    const Case cases[] = {{false, u"ｅｇｍｓｇｅ"}, {true, u"ｅｇ脂ｇｅ"}};
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(k);
        InkImage image = MakeInkImage(10 * kAdvance, kHeight);
        std::vector<LineCharacter> line;
        Add(line, u'ｅ', Draw(mono, u"e", 0, kAdvance, image), clear);
        Add(line, u'ｇ', Draw(mono, u"g", kAdvance, kAdvance, image), clear);
        CellBox cell = c.realKanji ? Draw(kanji, u"脂", 2 * kAdvance, kEm, image, 34)
                                   : Draw(mono, u"ms", 2 * kAdvance, kAdvance, image);
        Add(line, u'脂', cell, clear);
        Add(line, u'ｇ', Draw(mono, u"g", cell.right + 4, kAdvance, image), clear);
        Add(line, u'ｅ', Draw(mono, u"e", cell.right + 4 + kAdvance, kAdvance, image), clear);
        EXPECT_TRUE(ReadAgain(image, line) == c.read);
    }
}

// Two letters the library cut as one cell and read as one letter (gr as g
// at 200 dpi) are read as the two, whether it was sure or not, and so are
// two that each read very well in a cell no wider than the letter (rn read
// as m), and in a cell as large as a kanji (_t read as l, the rule below
// the baseline and the t's ascender spanning an em). A 0 whose hairlines broke at the top and bottom, which the Latin
// path reads as ( and ), is no wider than the 0 and stays, however well
// its halves read as brackets.
TEST_F(MergedCells, ACellWiderThanTheLetterReadThereIsTheLettersItHolds) {
    Font mono("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    Font sans("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    CellAnswer clear{}, unsure{};
    clear.clearOfSecond = true;
    struct Case {
        std::u16string drawn;
        const Font& font;
        int32_t advance;
        char16_t readAs;
        bool clear, broken;
        std::u16string read;
    };
    const Case cases[] = {
        {u"gr", mono, kAdvance, u'ｇ', false, false, u"ｐｅｇｒｅｓ"},
        {u"gr", mono, kAdvance, u'ｇ', true, false, u"ｐｅｇｒｅｓ"},
        {u"rn", sans, 17, u'ｍ', true, false, u"ｐｅｒｎｅｓ"},
        {u"0", mono, kAdvance, u'０', false, true, u"ｐｅ０ｅｓ"},
        {u"()", mono, kAdvance / 2, u'０', false, false, u"ｐｅ０ｅｓ"},
        {u"_t", mono, kAdvance, u'ｌ', false, false, u"ｐｅ＿ｔｅｓ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drawn.begin(), c.drawn.end()) + (c.clear ? " clear" : " unsure"));
        InkImage image = MakeInkImage(8 * kAdvance, kHeight);
        std::vector<LineCharacter> line;
        Add(line, u'ｐ', Draw(mono, u"p", 0, kAdvance, image), clear);
        Add(line, u'ｅ', Draw(mono, u"e", kAdvance, kAdvance, image), clear);
        CellBox cell = Draw(c.font, c.drawn, 2 * kAdvance, c.advance, image);
        int32_t middle = (cell.left + cell.right) / 2;
        for (int32_t x = middle - 1; c.broken && x <= middle + 1; ++x)
            for (int32_t y = cell.top; y < cell.bottom; ++y)
                image.bits[static_cast<size_t>(image.rowBytes) * y + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
        Add(line, c.readAs, cell, c.clear ? clear : unsure);
        Add(line, u'ｅ', Draw(mono, u"e", cell.right + 4, kAdvance, image), clear);
        Add(line, u'ｓ', Draw(mono, u"s", cell.right + 4 + kAdvance, kAdvance, image), clear);
        EXPECT_TRUE(ReadAgain(image, line) == c.read);
    }
}

// A letter and the closing quote beside it that the library cut as one
// cell and read, unsure, as a voiced kana (s” as ず) are read as the two;
// so they stay where it was sure, and so does a voiced kana it doubted,
// whose parts are no letters read well.
TEST_F(MergedCells, ALetterAndAQuoteTheLibraryDoubtedAsAVoicedKanaAreThem) {
    Font mono("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    Font gothic("/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf");
    CellAnswer clear{}, unsure{};
    clear.clearOfSecond = true;
    struct Case {
        std::u16string drawn;
        bool kana, clear;
        char16_t readAs;
        std::u16string read;
    };
    const Case cases[] = {
        {u"s”", false, false, u'ず', u"ｐｅｓ”ｅｓ"},
        {u"s”", false, true, u'ず', u"ｐｅずｅｓ"},
        {u"バ", true, false, u'バ', u"ｐｅバｅｓ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clear ? "clear " : "unsure ") + (c.kana ? "kana" : "letters"));
        InkImage image = MakeInkImage(8 * kAdvance, kHeight);
        std::vector<LineCharacter> line;
        Add(line, u'ｐ', Draw(mono, u"p", 0, kAdvance, image), clear);
        Add(line, u'ｅ', Draw(mono, u"e", kAdvance, kAdvance, image), clear);
        CellBox cell = c.kana ? Draw(gothic, c.drawn, 2 * kAdvance, kEm, image) : Draw(mono, c.drawn, 2 * kAdvance, kAdvance, image);
        Add(line, c.readAs, cell, c.clear ? clear : unsure);
        Add(line, u'ｅ', Draw(mono, u"e", cell.right + 4, kAdvance, image), clear);
        Add(line, u'ｓ', Draw(mono, u"s", cell.right + 4 + kAdvance, kAdvance, image), clear);
        EXPECT_TRUE(ReadAgain(image, line) == c.read);
    }
}

// A letter alone among Japanese, mathematics set in an italic (DejaVu
// Serif Italic here), the library read unsure as a kanji or kana: the Latin
// path reads it. So it stays where the library was clear, and a small kana
// or small kanji the library was unsure of stays what it read.
// The library cut the foot of an L off as a cell of its own and read it
// clearly as 」: the mark, its cell abutting the letter's, goes to the
// Latin path with it. A 」 a gap after the letter stays.
TEST_F(MergedCells, AMarkCutFromALettersInkIsReadWithIt) {
    Font mono("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    Font gothic("/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf");
    CellAnswer clear{};
    clear.clearOfSecond = true;
    for (bool cut : {true, false}) {
        SCOPED_TRACE(cut);
        InkImage image = MakeInkImage(8 * kAdvance + 2 * kEm, kHeight);
        std::vector<LineCharacter> line;
        auto add = [&](uint16_t code, const CellBox& ink) {
            line.push_back(LineCharacter{code, CellBox{ink.left, 0, ink.right, kHeight}, ink, &clear, {}});
        };
        add(u'Ｓ', Draw(mono, u"S", 0, kAdvance, image));
        add(u'Ｑ', Draw(mono, u"Q", kAdvance, kAdvance, image));
        CellBox l = Draw(mono, cut ? u"L" : u"I", 2 * kAdvance, kAdvance, image);
        int32_t middle = cut ? (l.left + l.right) / 2 : l.right;
        add(u'Ｉ', CellBox{l.left, l.top, middle, l.bottom});
        CellBox foot = cut ? CellBox{middle, l.top, l.right, l.bottom} : Draw(gothic, u"」", l.right + 6, kEm, image);
        add(u'」', foot);
        add(u'の', Draw(gothic, u"の", foot.right + 12, kEm, image));
        LatinShapes shapes(*model_);
        EXPECT_TRUE(Codes(ReadLatinRuns(image, line, kEm, shapes)) == (cut ? u"ＳＱＬの" : u"ＳＱＩ」の"));
    }
}

// At the head of a line of code the library cut \d and F as cells of
// their own and read them, unsure, as や and 、: the 、 as high as a letter
// joins the run of the [ after it, and the や the run so grown. A real 、
// it doubted stays, and so does the や before it.
TEST_F(MergedCells, AMarkAsHighAsLettersIsNoMark) {
    Font mono("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    Font gothic("/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf");
    CellAnswer clear{}, unsure{};
    clear.clearOfSecond = true;
    for (bool letters : {true, false}) {
        SCOPED_TRACE(letters);
        InkImage image = MakeInkImage(8 * kAdvance + 2 * kEm, kHeight);
        std::vector<LineCharacter> line;
        auto add = [&](uint16_t code, const CellBox& ink, const CellAnswer& answer) {
            line.push_back(LineCharacter{code, CellBox{ink.left, 0, ink.right, kHeight}, ink, &answer, {}});
        };
        add(u'や', Draw(mono, u"\\d", 0, kAdvance, image), unsure);
        CellBox mark = letters ? Draw(mono, u"F", 2 * kAdvance, kAdvance, image) : Draw(gothic, u"、", 2 * kAdvance, kEm, image);
        add(u'、', mark, unsure);
        add(u'［', Draw(mono, u"[", mark.right + 4, kAdvance, image), clear);
        add(u'＋', Draw(mono, u"+", mark.right + 4 + kAdvance, kAdvance, image), clear);
        LatinShapes shapes(*model_);
        std::u16string read = Codes(ReadLatinRuns(image, line, kEm, shapes));
        EXPECT_TRUE(letters ? read == u"＼ｄＦ［＋" : read.substr(0, 2) == u"や、");
    }
}

TEST_F(MergedCells, ALoneLetterAmongJapaneseTheLibraryDoubtedIsReadAsLatin) {
    Font italic("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf");
    Font mincho("/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf");
    CellAnswer clear{}, unsure{};
    clear.clearOfSecond = true;
    struct Case {
        std::u16string drawn;
        bool latin, clear;
        char16_t readAs;
        std::u16string read;
    };
    const Case cases[] = {
        {u"n", true, false, u'既', u"はｎと"},
        {u"w", true, false, u'初', u"はｗと"},
        {u"n", true, true, u'既', u"は既と"},
        {u"っ", false, false, u'っ', u"はっと"},
        {u"口", false, false, u'口', u"は口と"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drawn.begin(), c.drawn.end()));
        InkImage image = MakeInkImage(4 * kEm, kHeight);
        std::vector<LineCharacter> line;
        Add(line, u'は', Draw(mincho, u"は", 0, kEm, image), clear);
        Add(line, c.readAs, Draw(c.latin ? italic : mincho, c.drawn, kEm + 6, kEm, image), c.clear ? clear : unsure);
        Add(line, u'と', Draw(mincho, u"と", 2 * kEm + 6, kEm, image), clear);
        EXPECT_TRUE(ReadAgain(image, line) == c.read);
    }
}

}  // namespace
