// The shipped class numbering keeps every rule the library relies on, and
// the check catches a table that breaks one.
#include "classes/class_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include <unistd.h>

namespace {

// The table is read on first use and then shared by the tests, so a test that wants to alter it
// must work on a copy.
const ClassTable& Shipped() {
    static const ClassTable table = LoadClassTable(OVILEN_CLASSES_TSV);
    return table;
}

// Returns the number stored in the first entry with this code, or -1 when there is none. For a
// code held twice, such as 0xFF08, the later entry is not reported.
int MainIndexOf(uint16_t code) {
    const auto& m = Shipped().main;
    auto it = std::find_if(m.begin(), m.end(), [&](const ClassEntry& e) { return e.code == code; });
    return it == m.end() ? -1 : it->index;
}

TEST(ClassTable, ShippedNumberingKeepsEveryRule) {
    const ClassTable& t = Shipped();
    // A wrong size stops the test here, while the violations below are each added as a separate
    // failure, so one run lists them together.
    ASSERT_EQ(t.main.size(), 3259u);
    ASSERT_EQ(t.ext.size(), 3394u);
    std::vector<std::string> violations = CheckClassTable(t);
    for (const std::string& v : violations) ADD_FAILURE() << v;
}

// The class numbers that the library's own tables name hold the characters
// those tables are about.
TEST(ClassTable, FixedNumbersHoldTheirCharacters) {
    // Entries are picked by position, which works because the loader rejects a main table whose
    // indices skip.
    const auto& m = Shipped().main;
    EXPECT_EQ(m[755].code, 0x4E00);  // 一, wide in both directions
    EXPECT_EQ(m[694].code, 0xFF08);  // （ across a line ...
    EXPECT_EQ(m[697].code, 0xFF08);  // ... and turned down a column, same code
    EXPECT_TRUE(m[697].rotated);
    EXPECT_EQ(m[3205].code, 0x30FC);  // ー across, and down
    EXPECT_EQ(m[3257].code, 0x30FC);
    EXPECT_EQ(m[3019].code, 0x3070);  // ば then ぱ
    EXPECT_EQ(m[3020].code, 0x3071);
    EXPECT_GE(MainIndexOf(0x3042), 0);  // あ is a class, ぁ is not
    EXPECT_EQ(MainIndexOf(0x3041), -1);
    EXPECT_GE(MainIndexOf(0x30C3), 0);  // ッ is a class, ツ is not
    EXPECT_EQ(MainIndexOf(0x30C4), -1);
}

// The name becomes the suffix of the generated test's name, so it must be unique and made of
// characters allowed in an identifier.
struct Breakage {
    const char* name;
    std::function<void(ClassTable&)> apply;
};

class BrokenTable : public ::testing::TestWithParam<Breakage> {};

// Passes as soon as any violation is reported, without looking at which one. A new case should
// therefore break just the rule it is named after, or another rule may hide that the intended one
// went unnoticed.
TEST_P(BrokenTable, IsCaught) {
    ClassTable t = Shipped();
    GetParam().apply(t);
    EXPECT_FALSE(CheckClassTable(t).empty());
}

// Returns a reference into the given table, so assigning to it changes the class. The throw
// matters: if the code were no longer there, a silent miss would leave the table whole and the
// case would test nothing.
uint16_t& CodeOf(ClassTable& t, uint16_t code) {
    for (ClassEntry& e : t.main)
        if (e.code == code) return e.code;
    throw std::logic_error("no such class");
}

// Only MissingClass and ShortExtended change the sizes; the other cases keep 3259 and 3394
// entries, so counting cannot catch them. VoicedPairSwapped even keeps the same codes and changes
// only which number holds which, so it needs a check tied to class numbers.
INSTANTIATE_TEST_SUITE_P(
    Rules, BrokenTable,
    ::testing::Values(
        Breakage{"MissingClass", [](ClassTable& t) { t.main.pop_back(); }},
        Breakage{"ShortExtended", [](ClassTable& t) { t.ext.pop_back(); }},
        Breakage{"VerticalNumberMarkedBoth", [](ClassTable& t) { t.main[698].direction = Direction::Both; }},
        Breakage{"HorizontalNumberMarkedBoth", [](ClassTable& t) { t.main[3227].direction = Direction::Both; }},
        Breakage{"BothNumberMarkedVertical", [](ClassTable& t) { t.main[3240].direction = Direction::Vertical; }},
        Breakage{"TurnedUprightClass", [](ClassTable& t) { t.main[10].rotated = true; }},
        Breakage{"PresentationFormCode", [](ClassTable& t) { t.main[697].code = 0xFE35; }},
        Breakage{"SameCodeTwiceUpright", [](ClassTable& t) { t.main[11].code = t.main[12].code; }},
        Breakage{"AlternateIsAClass", [](ClassTable& t) { CodeOf(t, 0x3042) = 0x3041; }},      // あ -> ぁ
        Breakage{"TwinOnTheWrongSide", [](ClassTable& t) { CodeOf(t, 0x30C3) = 0x30C4; }},     // ッ -> ツ
        Breakage{"VoicedPairSwapped", [](ClassTable& t) { std::swap(t.main[3019].code, t.main[3020].code); }},
        Breakage{"VoicedPairNotAPair", [](ClassTable& t) { std::swap(t.main[3020].code, t.main[3023].code); }},
        Breakage{"ExtendedRepeatsMain", [](ClassTable& t) { t.ext[5].code = t.main[800].code; }},
        Breakage{"ExtendedHoldsKana", [](ClassTable& t) { t.ext[5].code = 0x3041; }},
        Breakage{"KanaMissing", [](ClassTable& t) { CodeOf(t, 0x30A2) = 0x4E02; }},      // ア -> 丂, in no set
        Breakage{"CapitalMissing", [](ClassTable& t) { CodeOf(t, 0xFF21) = 0x4E02; }}),   // Ａ -> 丂
    [](const auto& info) { return std::string(info.param.name); });

// A second call in the same process overwrites the first table, so load one before writing the
// next.
std::string WriteTable(const std::string& body) {
    // CTest runs the cases as parallel processes: one file each.
    std::string path = ::testing::TempDir() + "classes_test_" + std::to_string(getpid()) + ".tsv";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is returned.
    std::ofstream(path) << body;
    return path;
}

// The ext index starts again at 0, as each set is numbered separately. Three entries load without
// complaint, so the loader judges the form of the lines and leaves the full counts to
// CheckClassTable.
TEST(ClassTableLoad, ReadsCommentsAndBothSets) {
    ClassTable t = LoadClassTable(WriteTable(
        "# comment\n"
        "main\t0\tU+3042\tboth\tupright\tあ\n"
        "main\t1\tU+FF08\tvertical\trotated\t（\n"
        "ext\t0\tU+4E9C\tboth\tupright\t亜\n"));
    ASSERT_EQ(t.main.size(), 2u);
    ASSERT_EQ(t.ext.size(), 1u);
    EXPECT_EQ(t.main[1].code, 0xFF08);
    EXPECT_EQ(t.main[1].direction, Direction::Vertical);
    EXPECT_TRUE(t.main[1].rotated);
    EXPECT_EQ(t.ext[0].code, 0x4E9C);
}

class MalformedLine : public ::testing::TestWithParam<const char*> {};

// The parameter follows one good line with index 0, so the throw comes from the parameter, and
// index 1 is the next one due.
TEST_P(MalformedLine, Throws) {
    EXPECT_THROW(LoadClassTable(WriteTable(std::string("main\t0\tU+3042\tboth\tupright\tあ\n") + GetParam())),
                 std::runtime_error);
}

// In the last case both lines are well formed and main 1 is the number due; what must be rejected
// is going back to main after an ext line.
INSTANTIATE_TEST_SUITE_P(Lines, MalformedLine,
                         ::testing::Values("main\t1\tU+3044\tboth\tupright\n",            // five fields
                                           "main\t2\tU+3044\tboth\tupright\tい\n",          // index skips
                                           "main\t1\t3044\tboth\tupright\tい\n",            // code without U+
                                           "main\t1\tU+30G4\tboth\tupright\tい\n",          // not hex
                                           "main\t1\tU+3044\tsideways\tupright\tい\n",      // direction
                                           "main\t1\tU+3044\tboth\tflipped\tい\n",          // render
                                           "main\t1\tU+3044\tboth\tupright\tう\n",          // character disagrees
                                           "side\t1\tU+3044\tboth\tupright\tい\n",          // set
                                           "ext\t0\tU+4E9C\tboth\tupright\t亜\nmain\t1\tU+3044\tboth\tupright\tい\n"));

struct MarkCase {
    char16_t a, b;
    bool rivals;
};

// Rivals share base and script and differ in mark, so は and ば match but べ and ペ, from two scripts,
// do not. っ and つ differ in size, a character is not its own rival, and ぽ and ま have neighbouring
// codes, 0x307D and 0x307E, but different bases.
TEST(DifferOnlyInMark, KanaOfOneBaseWithAnotherMark) {
    const MarkCase cases[] = {{u'は', u'ば', true},  {u'ば', u'ぱ', true},  {u'ほ', u'ぽ', true},  {u'か', u'が', true},
                              {u'ち', u'ぢ', true},  {u'つ', u'づ', true},  {u'う', u'ゔ', true},  {u'ヘ', u'ペ', true},
                              {u'ウ', u'ヴ', true},  {u'ボ', u'ポ', true},  {u'べ', u'ペ', false}, {u'が', u'ぎ', false},
                              {u'っ', u'つ', false}, {u'ぽ', u'ま', false}, {u'ハ', u'は', false}, {u'ば', u'ば', false},
                              {u'一', u'二', false}};
    for (const MarkCase& c : cases) {
        // Both orders are tried because the relation must be symmetric. The cast to int prints the
        // code as a hex number.
        EXPECT_EQ(DifferOnlyInMark(c.a, c.b), c.rivals) << std::hex << int(c.a) << " " << int(c.b);
        EXPECT_EQ(DifferOnlyInMark(c.b, c.a), c.rivals) << std::hex << int(c.b) << " " << int(c.a);
    }
}

// べ and ペ, not rivals under DifferOnlyInMark, are rivals here because ペ counts as ぺ. へ and ヘ then
// become the same unmarked character and so are not rivals. ハ and ば stay apart, which shows that
// the ha row is not carried across scripts.
TEST(MarkRivals, TheKatakanaHeRowCountsAsTheHiraganaItLooksLike) {
    const MarkCase cases[] = {{u'べ', u'ペ', true}, {u'ヘ', u'ぺ', true}, {u'ベ', u'ペ', true}, {u'ば', u'ぱ', true},
                              {u'へ', u'ヘ', false}, {u'べ', u'ベ', false}, {u'ペ', u'パ', false}, {u'ハ', u'ば', false}};
    for (const MarkCase& c : cases) {
        EXPECT_EQ(MarkRivals(c.a, c.b), c.rivals) << std::hex << int(c.a) << " " << int(c.b);
        EXPECT_EQ(MarkRivals(c.b, c.a), c.rivals) << std::hex << int(c.b) << " " << int(c.a);
    }
}

// Voiced codes follow no single odd or even rule: が is 0x304C, but the small っ at 0x3063 shifts
// the row, so づ is 0x3065. ゔ lies far from う, and ま directly follows ぽ, which makes it a test of
// where the marked rows end.
TEST(MarkOf, VoicedAndSemiVoicedOfEveryRowAndScript) {
    const std::pair<char16_t, KanaMark> cases[] = {
        {u'は', KanaMark::None},   {u'ば', KanaMark::Voiced}, {u'ぱ', KanaMark::SemiVoiced}, {u'ぽ', KanaMark::SemiVoiced},
        {u'ボ', KanaMark::Voiced}, {u'ペ', KanaMark::SemiVoiced}, {u'が', KanaMark::Voiced}, {u'ど', KanaMark::Voiced},
        {u'づ', KanaMark::Voiced}, {u'っ', KanaMark::None},   {u'ゔ', KanaMark::Voiced},     {u'ヴ', KanaMark::Voiced},
        {u'う', KanaMark::None},   {u'ま', KanaMark::None},   {u'一', KanaMark::None}};
    for (const auto& [code, mark] : cases) EXPECT_EQ(MarkOf(code), mark) << std::hex << int(code);
}

TEST(ClassTableLoad, MissingFileThrows) {
    EXPECT_THROW(LoadClassTable(::testing::TempDir() + "no_such_classes.tsv"), std::runtime_error);
}

}  // namespace
