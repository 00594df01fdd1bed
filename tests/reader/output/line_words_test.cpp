// A line's words and the forms that list them (ALTO, TSV): words end at the
// spaces a line reads, and their boxes and confidences are their own
// characters', which no page the suite can draw shows yet (a line read
// today holds no space).
#include <gtest/gtest.h>

#include "output/line_words.h"
#include "output/page_output.h"

namespace {

// One character a cell of 10 x 20 pixels from x = 100, each at the distance
// given, in a horizontal line; text " " is a space.
LineResult Line(const std::vector<std::pair<std::string, int16_t>>& characters) {
    LineResult line{CellBox{100, 50, 100 + 10 * static_cast<int32_t>(characters.size()), 70}, {}, {}};
    for (size_t k = 0; k < characters.size(); ++k) {
        int32_t left = 100 + 10 * static_cast<int32_t>(k);
        CharacterReading character{characters[k].first, CellBox{left, 50 + static_cast<int32_t>(k), left + 8, 68}, {}};
        character.candidates.push_back(CharacterCandidate{characters[k].first, 0x3042, characters[k].second});
        line.reading.characters.push_back(character);
        line.reading.text += characters[k].first;
    }
    return line;
}

std::vector<int32_t> Sides(const CellBox& box) { return {box.left, box.top, box.right, box.bottom}; }

std::vector<std::string> Texts(const std::vector<LineWord>& words) {
    std::vector<std::string> texts;
    for (const LineWord& word : words) texts.push_back(word.text);
    return texts;
}

TEST(LineWords, SplitAtSpacesOnly) {
    const std::string ideographicSpace = "\xE3\x80\x80";
    struct Case {
        std::vector<std::string> characters;
        std::vector<std::string> words;
    };
    for (const Case& c : std::vector<Case>{
             {{"あ", "い", "う"}, {"あいう"}},
             {{"a", "b", " ", "c"}, {"ab", "c"}},
             {{" ", "a", " ", " ", "b", " "}, {"a", "b"}},
             {{"日", ideographicSpace, "本"}, {"日", "本"}},
             {{" ", " "}, {}},
         }) {
        std::vector<std::pair<std::string, int16_t>> characters;
        for (const std::string& text : c.characters) characters.push_back({text, 0});
        EXPECT_EQ(Texts(LineWords(Line(characters))), c.words) << c.characters.size();
    }
}

TEST(LineWords, BoxIsTheUnionAndConfidenceTheMeanOfTheWordsCharacters) {
    // Distances 0, 127 and 254 are confidences 100, 50 and 0.
    std::vector<LineWord> words = LineWords(Line({{"a", 0}, {"b", 127}, {" ", 0}, {"c", 254}}));
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(Sides(words[0].box), (std::vector<int32_t>{100, 50, 118, 68}));
    EXPECT_EQ(words[0].confidence, 75);
    EXPECT_EQ(Sides(words[1].box), (std::vector<int32_t>{130, 53, 138, 68}));
    EXPECT_EQ(words[1].confidence, 0);
}

PageResult PageOf(LineResult line, bool vertical) {
    PageResult page{"page.png", 0, 300, 200, {}, {}};
    page.blocks.push_back(BlockResult{line.box, vertical, {line}});
    return page;
}

TEST(WordForms, AltoWritesAStringPerWordWithTheGapBetweenThemAsSp) {
    std::string alto = AltoPage(PageOf(Line({{"a", 0}, {"&", 254}, {" ", 0}, {"c", 0}}), false), "7");
    EXPECT_NE(alto.find("<String ID=\"string_7_1_1_1\" CONTENT=\"a&amp;\" HPOS=\"100\" VPOS=\"50\" WIDTH=\"18\" "
                        "HEIGHT=\"18\" WC=\"0.50\"/>\n      <SP HPOS=\"118\" VPOS=\"50\" WIDTH=\"12\" HEIGHT=\"20\"/>\n"
                        "      <String ID=\"string_7_1_1_2\" CONTENT=\"c\" HPOS=\"130\" VPOS=\"53\" WIDTH=\"8\" "
                        "HEIGHT=\"15\" WC=\"1.00\"/>"),
              std::string::npos)
        << alto;
}

TEST(WordForms, AVerticalLinesSpaceRunsDownTheColumn) {
    // The same cells stood on end: x and y swapped.
    LineResult line = Line({{"a", 0}, {" ", 0}, {"b", 0}});
    auto swap = [](CellBox& box) { box = CellBox{box.top, box.left, box.bottom, box.right}; };
    swap(line.box);
    for (CharacterReading& character : line.reading.characters) swap(character.box);
    std::string alto = AltoPage(PageOf(line, true), "1");
    EXPECT_NE(alto.find("<SP HPOS=\"50\" VPOS=\"108\" WIDTH=\"20\" HEIGHT=\"12\"/>"), std::string::npos) << alto;
}

TEST(WordForms, TsvWritesARowPerWordNumberedInTheLine) {
    std::string tsv = TsvPage(PageOf(Line({{"a", 0}, {"b", 127}, {" ", 0}, {"c", 254}}), false), "2");
    EXPECT_EQ(tsv,
              "1\t2\t0\t0\t0\t0\t0\t0\t300\t200\t-1\t\n"
              "2\t2\t1\t0\t0\t0\t100\t50\t40\t20\t-1\t\n"
              "3\t2\t1\t1\t0\t0\t100\t50\t40\t20\t-1\t\n"
              "4\t2\t1\t1\t1\t0\t100\t50\t40\t20\t-1\t\n"
              "5\t2\t1\t1\t1\t1\t100\t50\t18\t18\t75\tab\n"
              "5\t2\t1\t1\t1\t2\t130\t53\t8\t15\t0\tc\n");
}

}  // namespace
