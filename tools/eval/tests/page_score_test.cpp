#include "page_score.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Two look-alike groups as the groups file gives them: the long bar, the
// small ell and the vertical bar; the middle dot and the full stop.
PageScorer Scorer() {
    LookAlikeGroups groups;
    for (char16_t c : std::u16string_view(u"ー｜ｌ")) groups.groupOf[c] = 0;
    for (char16_t c : std::u16string_view(u"・．")) groups.groupOf[c] = 1;
    return PageScorer(groups);
}

TEST(PageScore, CountsEditsAfterFoldingWidthCaseAndLookAlikes) {
    struct Case {
        const char* truth;
        const char* read;
        size_t errors;
    };
    const Case cases[] = {
        {"Debian 7.", "Ｄｅｂｉａｎ７．", 0},  // ASCII truth, full-width reading
        {"ｌｓ", "ls", 0},                       // and the other way round
        {"ls", "｜Ｓ", 0},                       // look-alike ell, capital of a case-less shape
        {"7.", "7・", 0},                        // full stop and middle dot are one group
        {"7.", "表", 2},                         // a substitution and a loss
        {"あ い\nう", "あいう", 0},              // whitespace never counts
        {"ab", "ba", 2},
    };
    PageScorer scorer = Scorer();
    for (const Case& c : cases) {
        TextScore score = scorer.Score(c.truth, c.read);
        EXPECT_EQ(score.errors, c.errors) << c.truth << " / " << c.read;
    }
    EXPECT_EQ(scorer.Score("Debian 7.", "").characters, 8u);
}

TEST(PageScore, AReadingThatIsNotUtf8IsWhollyWrong) {
    EXPECT_EQ(Scorer().Score("abc", "\xff\xfe").errors, 3u);
}

}  // namespace
