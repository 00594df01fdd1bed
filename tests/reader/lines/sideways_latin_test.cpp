#include "lines/sideways_latin.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "latin/latin_reading.h"
#include "render/render.h"
#include "support/pictures.h"

namespace {

bool SameInk(const InkImage& a, const InkImage& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
            if (a.Ink(x, y) != b.Ink(x, y)) return false;
    return true;
}

// A column: an upright kana-like mark above an L set sideways (turned
// clockwise: its stem across the column, its foot hanging from the left)
// and a speck below it, none of them alike under a quarter turn.
const Picture kColumn = {
    "..........",
    "..####....",
    "....#.....",
    "...#......",
    "..........",
    "..#######.",
    "..#.......",
    "..#.......",
    "..........",
    "........#.",
    "..........",
};

TEST(TurnedCounterClockwise, TurnsARegionAsLeptonicaDoesAndItsBoxesBack) {
    OwnedPix column = PixOf(kColumn, 1, 0, 255);
    struct Case {
        CellBox region;
    };
    const Case cases[] = {
        {{0, 0, 10, 11}},  // the whole column
        {{1, 4, 9, 9}},    // the sideways L alone, from an offset
        {{2, 5, 3, 8}},    // one pixel wide
    };
    InkImage image = InkImageOf(column.get());
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        const CellBox& r = cases[k].region;
        BOX* box = boxCreate(r.left, r.top, r.right - r.left, r.bottom - r.top);
        OwnedPix part = Made(pixClipRectangle(column.get(), box, nullptr));
        boxDestroy(&box);
        OwnedPix turned = Made(pixRotate90(part.get(), -1));
        EXPECT_TRUE(SameInk(TurnedCounterClockwise(image, r), InkImageOf(turned.get())));
    }
    // The L turned back reads left to right, upright: its stem up the left,
    // its foot along the bottom; its box maps back to the one in the column.
    CellBox region{1, 4, 9, 9};
    InkImage turned = TurnedCounterClockwise(image, region);
    EXPECT_TRUE(turned.Ink(1, 0) && turned.Ink(1, 6) && turned.Ink(3, 6) && !turned.Ink(3, 0));
    CellBox back = UnturnedBox(CellBox{1, 0, 4, 7}, region);
    EXPECT_EQ(back.left, 2);
    EXPECT_EQ(back.top, 5);
    EXPECT_EQ(back.right, 9);
    EXPECT_EQ(back.bottom, 8);
}

TEST(SidewaysPrinted, TheLatinPathsLettersPrintAsAsciiUnlessFullWidthIsForced) {
    CellAnswer answer{};
    struct Case {
        uint16_t code;
        bool library;
        LatinWidth width;
        uint16_t printed;
    };
    const Case cases[] = {
        {u'Ｗ', false, LatinWidth::automatic, u'W'},  // read sideways
        {u'＿', false, LatinWidth::ascii, u'_'},
        {u'Ｗ', false, LatinWidth::full, u'Ｗ'},
        {u'Ｗ', true, LatinWidth::automatic, u'Ｗ'},  // read upright by the library
        {u'–', false, LatinWidth::automatic, u'–'},   // no form of ASCII
        {u'あ', true, LatinWidth::automatic, u'あ'},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        const Case& c = cases[k];
        LineCharacter character{c.code, CellBox{}, CellBox{}, c.library ? &answer : nullptr, {}};
        EXPECT_EQ(SidewaysPrinted(character, c.width), c.printed);
    }
}

// Letters of DejaVu Serif (a face the Latin model is fitted to) set
// sideways down a column of a 40-pixel em, kana of IPAex Mincho upright,
// gap pixels apart ink to ink, each a cell the library read unclearly (a
// letter as 国, a kana as itself) or as library gives it, clearly where
// clear holds a 'c'; read with the fitted model of the build root, the
// line's pitch as given.
struct LibraryReading {
    std::u16string codes;  // empty: as above
    std::string clear;     // empty: none clear
    double pitch = 40;
    int32_t kanaGap = -1;  // the gap beside a kana, when not gap
};

std::u16string ReadColumn(const std::u16string& text, int32_t gap, const LatinModel& model,
                          const LibraryReading& library = {}) {
    constexpr int32_t kEm = 40, kWidth = 44;
    Font latin("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    Font kana("/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf");
    RenderOptions sideways, upright;
    sideways.pixelSize = upright.pixelSize = kEm;
    sideways.turned = true;
    std::vector<Cell> cells;
    int32_t height = gap;
    for (char16_t code : text)
        cells.push_back(code < 0x80 ? *RenderCharacter(latin, code, sideways) : *RenderCharacter(kana, code, upright));
    auto gapAfter = [&](size_t k) {
        bool kana = text[k] >= 0x80 || (k + 1 < text.size() && text[k + 1] >= 0x80);
        return kana && library.kanaGap >= 0 ? library.kanaGap : gap;
    };
    for (size_t k = 0; k < cells.size(); ++k) height += cells[k].height + gapAfter(k);
    InkImage image = MakeInkImage(kWidth, height);
    static const CellAnswer unsure{}, clear{{}, true, true, {}};
    std::vector<LineCharacter> column;
    int32_t y = gap;
    for (size_t k = 0; k < cells.size(); ++k) {
        const Cell& cell = cells[k];
        int32_t first = cell.height;  // the cell's first inked row
        for (int32_t cy = 0; cy < cell.height; ++cy)
            for (int32_t cx = 0; cx < cell.width; ++cx)
                if (cell.Ink(cx, cy)) first = std::min(first, cy);
        CellBox ink{kWidth, height, 0, 0};
        for (int32_t cy = first; cy < cell.height; ++cy)
            for (int32_t cx = 0; cx < std::min(cell.width, kWidth); ++cx)
                if (cell.Ink(cx, cy)) {
                    int32_t py = y + cy - first;
                    image.SetInk(cx, py);
                    ink.left = std::min(ink.left, cx), ink.right = std::max(ink.right, cx + 1);
                    ink.top = std::min(ink.top, py), ink.bottom = std::max(ink.bottom, py + 1);
                }
        uint16_t read = !library.codes.empty() ? library.codes[k] : text[k] < 0x80 ? u'国' : text[k];
        const CellAnswer* answer = k < library.clear.size() && library.clear[k] == 'c' ? &clear : &unsure;
        column.push_back(LineCharacter{read, CellBox{0, ink.top, kWidth, ink.bottom}, ink, answer, {}});
        y = ink.bottom + gapAfter(k);
    }
    std::u16string read;
    LatinShapes shapes(model);
    for (const LineCharacter& c : ReadSidewaysLatin(image, column, library.pitch, shapes)) read += static_cast<char16_t>(c.code);
    return read;
}

// Wide capitals set as a word stand closer ink to ink than letters set
// full width, though their centres stand 0.8 em or more apart (M to W
// 0.95 em): the word is read, the glyphs set an em apart stay.
TEST(ReadSidewaysLatin, WideCapitalsOfAWordAreReadAndGlyphsAnEmApartStay) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    EXPECT_TRUE(ReadColumn(u"MWM", 2, model) == u"ＭＷＭ");
    EXPECT_TRUE(ReadColumn(u"MWM", 20, model) == u"国国国");
}

// A kana the run took in, which the Latin path reads badly, parts the
// words either side of it, each read by itself; it stays as the library
// read it.
TEST(ReadSidewaysLatin, AGlyphReadBadlyPartsTheWordsOfARun) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    EXPECT_TRUE(ReadColumn(u"MWMりNHN", 2, model) == u"ＭＷＭりＮＨＮ");
}

// Turned capitals the library reads clearly as kana and signs (WAL as
// 司と）, と and ） clear, on the IPAex book at 300 dpi) are no Japanese it
// read clearly: the word is read. The kana around it, read clearly, stay,
// and so does a column of kana alone.
TEST(ReadSidewaysLatin, CapitalsReadClearlyAsKanaAndSignsAreReadAgain) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    EXPECT_TRUE(ReadColumn(u"WAL", 2, model, {u"司と）", "-cc"}) == u"ＷＡＬ");
    EXPECT_TRUE(ReadColumn(u"はWALと", 2, model, {u"は司と）と", "c-ccc"}) == u"はＷＡＬと");
    // A bracket read clearly stays in the run (L as 」), nor parts it.
    EXPECT_TRUE(ReadColumn(u"WALをだす", 2, model, {u"峯と」をだす", "-ccccc"}) == u"ＷＡＬをだす");
    EXPECT_TRUE(ReadColumn(u"とりくし", 2, model, {u"とりくし", "cccc"}) == u"とりくし");
}

// A column mostly of Latin has a band narrower than its em, and the line's
// pitch from it is short (26 pixels for an em of 29 on the Mincho book at
// 200 dpi): against it turned capitals look as wide as kanji, and a span
// of glyphs all as wide as kanji is left as the library read it (a doubted
// kanji alone). The kana the library read clearly, an em apart, give the
// em back.
TEST(ReadSidewaysLatin, TheEmOfAColumnIsTheAdvanceOfItsKanaWhereTheBandIsShort) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    const std::u16string text = u"WALをつかって";
    const std::u16string library = u"国国国をつかって";
    EXPECT_TRUE(ReadColumn(text, 2, model, {library, "---ccccc", 30, 12}) == u"ＷＡＬをつかって");
    EXPECT_TRUE(ReadColumn(text, 2, model, {library, "---c-c-c", 30, 12}) == library);
}

// Letters the library doubted join a run whatever their width: a Q with
// its tail spans the column as a kanji does.
TEST(ReadSidewaysLatin, WideLettersTheLibraryDoubtedJoinARun) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    EXPECT_TRUE(ReadColumn(u"SQL", 2, model) == u"ＳＱＬ");
}

// Narrow kana the library read clearly, three or more in a row, part a run:
// the words either side of them are read, though the run read whole is
// clear for the most part.
TEST(ReadSidewaysLatin, ClearKanaInARowPartARun) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    EXPECT_TRUE(ReadColumn(u"WALりくりくりくりWAL", 2, model, {u"国国国りくりくりくり国国国", "---ccccccc---"}) ==
                u"ＷＡＬりくりくりくりＷＡＬ");
}

// A sideways m ending a word, which the library read clearly as ヨ (an m
// turned a quarter), is read turned beside the word's letters; a katakana
// ヨ set a little apart after a word stays.
TEST(ReadSidewaysLatin, AnMReadAsYoBesideTheWordIsReadTurned) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    EXPECT_TRUE(ReadColumn(u"streamは", 2, model, {u"国国国国国ヨは", "-----cc"}) == u"ｓｔｒｅａｍは");
    EXPECT_TRUE(ReadColumn(u"streaヨは", 2, model, {u"国国国国国ヨは", "-----cc", 40, 12}) == u"ｓｔｒｅａヨは");
}

// A digit set sideways alone between Japanese, which the library doubted
// (2 as Ｎ), is read turned; a letter alone and a full-width o stay as the
// library read them.
TEST(ReadSidewaysLatin, ADigitAloneIsReadTurned) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    EXPECT_TRUE(ReadColumn(u"は2は", 2, model, {u"はＮは", "c-c"}) == u"は２は");
    EXPECT_TRUE(ReadColumn(u"はxは", 2, model, {u"は国は", "c-c"}) == u"は国は");
    EXPECT_TRUE(ReadColumn(u"は0は", 2, model, {u"はｏは", "c-c"}) == u"はｏは");
}

// Digits of DejaVu Serif set upright side by side in one cell of a
// 40-pixel column, of the given pixel size, the cell read by the library
// as library (doubted); when below is not negative, a kanji read clearly
// (a block of ink) follows that many pixels under the cell's ink.
std::vector<LineCharacter> ReadUprightCell(const std::u16string& digits, char16_t library, int32_t size,
                                           const LatinModel& model, int32_t below = -1) {
    constexpr int32_t kEm = 40, kWidth = 44;
    Font latin("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    RenderOptions options;
    options.pixelSize = size;
    InkImage image = MakeInkImage(kWidth, below < 0 ? kEm : 2 * kEm + below);
    CellBox ink{kWidth, kEm, 0, 0};
    int32_t x = 2;
    for (char16_t code : digits) {
        Cell cell = *RenderCharacter(latin, code, options);
        int32_t left = cell.width, right = 0;
        for (int32_t cy = 0; cy < cell.height; ++cy)
            for (int32_t cx = 0; cx < cell.width; ++cx)
                if (cell.Ink(cx, cy)) left = std::min(left, cx), right = std::max(right, cx + 1);
        for (int32_t cy = 0; cy < cell.height && cy + 4 < kEm; ++cy)
            for (int32_t cx = left; cx < right; ++cx)
                if (cell.Ink(cx, cy)) {
                    image.SetInk(x + cx - left, cy + 4);
                    ink.left = std::min(ink.left, x + cx - left), ink.right = std::max(ink.right, x + cx - left + 1);
                    ink.top = std::min(ink.top, cy + 4), ink.bottom = std::max(ink.bottom, cy + 5);
                }
        x += right - left + 4;
    }
    static const CellAnswer unsure{}, clear{{}, true, true, {}};
    std::vector<LineCharacter> column{LineCharacter{library, CellBox{0, ink.top, kWidth, ink.bottom}, ink, &unsure, {}}};
    if (below >= 0) {
        CellBox kanji{4, ink.bottom + below, kWidth - 4, ink.bottom + below + kEm - 4};
        for (int32_t y = kanji.top; y < kanji.bottom; ++y)
            for (int32_t x = kanji.left; x < kanji.right; ++x) image.SetInk(x, y);
        column.push_back(LineCharacter{u'記', CellBox{0, kanji.top, kWidth, kanji.bottom}, kanji, &clear, {}});
    }
    LatinShapes shapes(model);
    return ReadSidewaysLatin(image, column, kEm, shapes);
}

// Two digits set across one cell (tatechuyoko), 0.85 of the em across and
// 4 pixels apart, which the library read as a kanji it doubted: read as
// the digits, printed on the em grid.
std::u16string ReadDigitPair(const std::u16string& digits, const LatinModel& model) {
    std::u16string read;
    for (const LineCharacter& c : ReadUprightCell(digits, u'拓', 32, model)) read += static_cast<char16_t>(c.code);
    return read;
}

TEST(ReadSidewaysLatin, TwoDigitsSetAcrossOneCellAreRead) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);

    EXPECT_TRUE(ReadDigitPair(u"38", model) == u"３８");
    EXPECT_TRUE(ReadDigitPair(u"25", model) == u"２５");
}

// A digit set upright at the head of a column apart from the rest (a
// heading's section number, 1.4 em above it), which the library read as a
// full-width digit, is taken from the Latin path and prints as the page
// sets its Latin; read as another character, or set on the em grid with
// the rest, it stays.
TEST(ReadSidewaysLatin, ADigitHeadingAColumnIsReadUpright) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    struct Case {
        char16_t digit, library;
        int32_t below;
        bool latin;
    } cases[] = {{u'1', u'１', 56, true}, {u'3', u'３', 56, true}, {u'1', u'ｌ', 56, false}, {u'1', u'１', 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.library) << " " << c.below);
        std::vector<LineCharacter> read = ReadUprightCell(std::u16string(1, c.digit), c.library, 36, model, c.below);
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].answer == nullptr, c.latin);
        EXPECT_EQ(read[0].code, c.latin ? c.digit - u'0' + u'０' : c.library);
    }
}

}  // namespace
