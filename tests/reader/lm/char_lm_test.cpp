/*
 * Builds character language models from a handful of short Japanese sentences and checks their
 * probabilities, their preferences and their saved form. A history is fed in one character at a
 * time: Id maps the character to a vocabulary id, and Score returns its log10 probability and
 * writes the state that follows. The tests then score or list what may come next from that state,
 * either directly or through a context made by Prepare.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "lm/lm_build.h"

namespace {

// A small text with repeats, so that every order keeps n-grams after pruning.
std::vector<std::u32string> Text() {
    return {U"これはペンです。", U"これは本です。", U"あれはペンですか。", U"Debian のパッケージです。",
            U"パッケージを作ります。", U"これはDebianです。", U"ペンを作ります。", U"これはペンです。"};
}

// Scores are base-10 logarithms, hence the power of ten before adding. The start mark is left out
// of the sum, and next is thrown away so that each id is scored from the same state.
double SumOverVocabulary(const CharLm& lm, const LmState& state) {
    double sum = 0;
    LmState next;
    for (size_t id = 0; id < lm.VocabularySize(); ++id)
        if (id != CharLm::kBegin) sum += std::pow(10.0, lm.Score(state, static_cast<uint16_t>(id), next));
    return sum;
}

// The state after the start mark and text.
LmState After(const CharLm& lm, const std::u32string& text) {
    LmState state = lm.Begin();
    // The state is both input and output here, so each character is scored after the ones before
    // it.
    for (char32_t c : text) lm.Score(state, lm.Id(c), state);
    return state;
}

std::string TempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

TEST(CharLm, ProbabilitiesAfterAnyHistorySumToOne) {
    CharLm lm = BuildCharLm(Text(), LmBuildOptions{});
    // The histories include the bare start mark, ッケ, which the text holds only inside a word, 本を,
    // a pair it never holds, and xyz, whose letters it lacks altogether.
    for (const char32_t* history : {U"", U"これ", U"これは", U"これはペ", U"ッケ", U"本を", U"xyz"})
        EXPECT_NEAR(SumOverVocabulary(lm, After(lm, history)), 1.0, 1e-4);
    LmBuildOptions trigrams;
    trigrams.order = 3;
    CharLm small = BuildCharLm(Text(), trigrams);
    EXPECT_NEAR(SumOverVocabulary(small, After(small, U"これは")), 1.0, 1e-4);
}

TEST(CharLm, PrefersTheTextItWasBuiltFrom) {
    CharLm lm = BuildCharLm(Text(), LmBuildOptions{});
    auto score = [&](const std::u32string& text) {
        LmState state = lm.Begin();
        float total = 0;
        for (char32_t c : text) total += lm.Score(state, lm.Id(c), state);
        return total;
    };
    // The second string has hiragana ぺ for katakana ペ, which look alike but are different
    // characters.
    EXPECT_GT(score(U"これはペンです"), score(U"これはぺンです"));
    EXPECT_GT(score(U"パッケージ"), score(U"パツケージ"));
    // Full-width ASCII forms are their ASCII letters.
    EXPECT_EQ(lm.Id(U'Ｄ'), lm.Id(U'D'));
    // Without this the equality above would also hold if both forms were merely unknown.
    EXPECT_NE(lm.Id(U'D'), CharLm::kUnknown);
    EXPECT_EQ(lm.Id(U'猫'), CharLm::kUnknown);
}

TEST(CharLm, ExpectsWhatItsTextContinuesWith) {
    CharLm lm = BuildCharLm(Text(), LmBuildOptions{});
    auto expected = [&](const std::u32string& history, float atLeast) {
        std::u32string text;
        // atLeast is a log10 bound: -0.3 asks for a probability of about 0.5, -0.1 for about 0.79.
        for (uint16_t id : lm.Expected(lm.Prepare(After(lm, history)), atLeast)) text += lm.characters()[id];
        return text;
    };
    EXPECT_EQ(expected(U"Deb", -0.3f), U"i");
    EXPECT_EQ(expected(U"パッケー", -0.3f), U"ジ");
    // After これは the text goes on with ペ twice, 本 and D once each, which
    // pruning leaves to the shorter histories: ペ is expected, not surely.
    EXPECT_EQ(expected(U"これは", -9.0f), U"ペ");
    EXPECT_EQ(expected(U"これは", -0.1f), U"");
}

TEST(CharLm, FileRoundTripsAndBuildIsDeterministic) {
    CharLm lm = BuildCharLm(Text(), LmBuildOptions{});
    std::string first = TempPath("ovilen_lm_a"), second = TempPath("ovilen_lm_b");
    lm.Save(first);
    BuildCharLm(Text(), LmBuildOptions{}).Save(second);
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(first), bytes(second));
    CharLm loaded = CharLm::Load(first);
    EXPECT_EQ(loaded.characters(), lm.characters());
    LmState a = After(lm, U"これはペ"), b = After(loaded, U"これはペ");
    EXPECT_EQ(a, b);
    LmState next;
    for (size_t id = 0; id < lm.VocabularySize(); ++id)
        EXPECT_EQ(lm.Score(a, static_cast<uint16_t>(id), next), loaded.Score(b, static_cast<uint16_t>(id), next));
    // A state looked up beforehand scores every character bit for bit as the state does.
    for (const char32_t* history : {U"", U"これ", U"これはペ", U"ッケ", U"xyz"}) {
        LmState state = After(loaded, history);
        CharLm::Context context = loaded.Prepare(state);
        for (size_t id = 0; id < loaded.VocabularySize(); ++id) {
            // Separate output states, so that the state reached through the context can be
            // compared with the one reached directly.
            LmState viaState, viaContext;
            float expected = loaded.Score(state, static_cast<uint16_t>(id), viaState);
            EXPECT_EQ(loaded.Score(context, static_cast<uint16_t>(id), viaContext), expected);
            EXPECT_EQ(viaContext, viaState);
        }
    }

    // A file cut short or not a model is refused with its name.
    std::string text = bytes(first);
    for (const std::string& broken : {text.substr(0, text.size() - 3), std::string("not a model")}) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before Load opens the file.
        std::ofstream(second, std::ios::binary) << broken;
        try {
            CharLm::Load(second);
            ADD_FAILURE() << "loaded a broken file";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(second), std::string::npos);
        }
    }
    std::remove(first.c_str());
    std::remove(second.c_str());
}

}  // namespace
