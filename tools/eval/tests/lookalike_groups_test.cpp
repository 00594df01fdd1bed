#include "lookalike_groups.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// The kana groups of the groups file that cross scripts: へ ベ ペ look the
// same in hiragana and katakana.
LookAlikeGroups KanaGroups() {
    LookAlikeGroups groups;
    int group = 0;
    for (std::u16string_view line : {u"へヘ", u"べベ", u"ペぺ", u"カ力"}) {
        for (char16_t c : line) groups.groupOf[c] = group;
        ++group;
    }
    return groups;
}

TEST(MarkMisreadOf, OtherMarksAndTheVoicedAgainstTheSemiVoicedAcrossLookAlikes) {
    struct Case {
        char16_t truth, answer;
        MarkMisread mark;
    };
    const Case cases[] = {
        {u'ば', u'ぱ', MarkMisread::VoicedAgainstSemiVoiced}, {u'ポ', u'ボ', MarkMisread::VoicedAgainstSemiVoiced},
        {u'べ', u'ペ', MarkMisread::VoicedAgainstSemiVoiced},  // ペ is ぺ's look-alike
        {u'ペ', u'べ', MarkMisread::VoicedAgainstSemiVoiced},  // べ is ベ's
        {u'へ', u'ペ', MarkMisread::OtherMark},                {u'ぱ', u'は', MarkMisread::OtherMark},
        {u'シ', u'ジ', MarkMisread::OtherMark},                {u'う', u'ゔ', MarkMisread::OtherMark},
        {u'力', u'ガ', MarkMisread::None},  // a kanji whose look-alike is a kana
        {u'つ', u'っ', MarkMisread::None},  {u'ば', u'ま', MarkMisread::None},
    };
    const LookAlikeGroups groups = KanaGroups();
    for (const Case& c : cases)
        EXPECT_EQ(MarkMisreadOf(c.truth, c.answer, groups), c.mark) << std::hex << int(c.truth) << " " << int(c.answer);
}

}  // namespace
