// ovilen userdict: teaching characters, and leaving the file alone when
// anything goes wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "program_fixture.h"
#include "session/user_dictionary_file.h"

namespace {

// The two shapes must differ enough for the recognizer to tell them apart: one test teaches the
// ring and expects the bar not to be offered the same character.
const Picture kRing = Block(20, 20, 3, 3, 17, 17);
const Picture kBar = Block(20, 20, 2, 8, 18, 12);

// The 256 features inspect prints, in their index order.
std::vector<int> InspectedFeatures(const ProgramRun& run) {
    // A missing or cut-off listing leaves these zeros, so the caller still gets 256 values to
    // index while the failed expectation below reports the cause.
    std::vector<int> features(256);
    std::vector<std::string> lines = Lines(run.out);
    auto header = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.rfind("directional features", 0) == 0; });
    EXPECT_NE(header, lines.end()) << run.out;
    // The eight rows start two lines after the header, so ten lines are needed. With no header the
    // distance is 0, and the end iterator is never dereferenced.
    if (lines.end() - header < 10) return features;
    for (int by = 0; by < 8; ++by) {
        std::istringstream row(*(header + 2 + by));
        // A printed row holds the four planes side by side, eight values each, while the index
        // runs plane by plane. Row by = 1 therefore fills 8 to 15, 72 to 79, 136 to 143 and 200 to
        // 207.
        for (int plane = 0; plane < 4; ++plane)
            for (int bx = 0; bx < 8; ++bx) row >> features[64 * plane + 8 * by + bx];
    }
    return features;
}

TEST_F(Program, UserdictAddsListsReplacesAndRemoves) {
    std::string ring = Write("ring.pbm", kRing), bar = Write("bar.pbm", kBar);
    std::string dict = Path("user.dat");
    ProgramRun run = Run({"userdict", "add", "--dict", dict, "--char", "あ", ring});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "added あ (U+3042) from 1 image; 1 character in " + dict + "\n");
    // The code list takes 2048 bytes whatever the number of characters, and each character adds 96
    // values of two bytes, which makes 192.
    EXPECT_EQ(ReadBytes(dict).size(), 2048u + 192);
    run = Run({"userdict", "add", "--dict", dict, "--char", "一", bar, ring});
    EXPECT_EQ(run.out, "added 一 (U+4E00) from 2 images; 2 characters in " + dict + "\n");
    // Teaching a character again must not add a second entry, so the count stays at 2 and the list
    // below still shows one line for each.
    run = Run({"userdict", "add", "--dict", dict, "--char", "あ", bar});
    EXPECT_EQ(run.out, "replaced あ (U+3042) from 1 image; 2 characters in " + dict + "\n");
    EXPECT_EQ(Run({"userdict", "list", "--dict", dict}).out, "あ\tU+3042\n一\tU+4E00\n");

    run = Run({"userdict", "remove", "--dict", dict, "--char", "あ"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "removed あ (U+3042); 1 character in " + dict + "\n");
    EXPECT_EQ(Run({"userdict", "list", "--dict", dict}).out, "一\tU+4E00\n");
    EXPECT_EQ(ReadBytes(dict).size(), 2048u + 192);
    // Three commands that wrote the file have run by now; the directory must hold no temporary
    // file left over from them.
    EXPECT_EQ(Listing(work_), (std::vector<std::string>{"bar.pbm", "ring.pbm", "user.dat"}));
}

TEST_F(Program, PrototypeIsTheMeanOfTheSamplesReducedFeatures) {
    std::string ring = Write("ring.pbm", kRing), bar = Write("bar.pbm", kBar);
    std::vector<int> ringFeatures = InspectedFeatures(Run({"inspect", ring}));
    std::vector<int> barFeatures = InspectedFeatures(Run({"inspect", bar}));
    std::string dict = Path("user.dat");
    // The bar is given twice so that it weighs double: the mean is taken over the images given,
    // not over the distinct ones.
    ASSERT_EQ(Run({"userdict", "add", "--dict", dict, "--char", "x", ring, bar, bar}).exitStatus, 0);
    std::vector<UserEntry> entries = ReadUserDictionary(dict);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].code, 'x');
    // The stored prototype is held to the first 96 of the 256 inspected features. With 10 for the
    // ring and 5 for the bar the value is (10 + 10) / 3 = 6.67, stored as 7; thirds never land on
    // a half, so this test does not pin how ties round.
    for (int j = 0; j < 96; ++j)
        EXPECT_EQ(entries[0].prototype[j], std::lround((ringFeatures[j] + 2.0 * barFeatures[j]) / 3.0)) << j;
}

TEST_F(Program, RecognizeWithTheDictionaryOffersWhatItWasTaught) {
    std::string ring = Write("ring.pbm", kRing), bar = Write("bar.pbm", kBar);
    std::string dict = Path("user.dat");
    ASSERT_EQ(Run({"userdict", "add", "--dict", dict, "--char", "x", ring}).exitStatus, 0);
    ProgramRun taught = Run({"recognize", "--dict", dict, ring, bar});
    ASSERT_EQ(taught.exitStatus, 0) << taught.err;
    std::vector<std::string> lines = Lines(taught.out);
    ASSERT_EQ(lines.size(), 2u);
    // Finding the text at position 0 means the line starts with it, so x must be the first
    // candidate after the path and tab, not just one of them.
    EXPECT_EQ(lines[0].rfind(ring + "\tx ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].find("\tx "), std::string::npos) << lines[1];
    // The control: without the dictionary the same ring does not give x after the tab, so the
    // match above comes from the taught entry.
    EXPECT_EQ(Run({"recognize", ring}).out.find("\tx "), std::string::npos);
}

TEST_F(Program, FullDictionaryStillReplacesItsOwnCharacters) {
    std::vector<UserEntry> entries;
    // Codes run from U+4E00 to U+51FF, filling all 1024 places. The character added below, U+4E01,
    // is the second of them, so it needs no free place.
    for (int i = 0; i < 1024; ++i) entries.push_back(UserEntry{static_cast<uint16_t>(0x4E00 + i), {}});
    std::string dict = Write("user.dat", SerializeUserDictionary(entries));
    std::string ring = Write("ring.pbm", kRing);
    ProgramRun run = Run({"userdict", "add", "--dict", dict, "--char", "丁", ring});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "replaced 丁 (U+4E01) from 1 image; 1024 characters in " + dict + "\n");
}

struct Failure {
    const char* name;
    std::vector<uint8_t> dictionary;  // empty: no file
    std::vector<std::string> arguments;  // after "userdict"; DICT, RING, MISSING stand for paths
    std::string message;                 // DICT and MISSING stand for paths
};

// None of these codes is あ (U+3042), so adding that character needs a place the dictionary no
// longer has.
std::vector<uint8_t> FullDictionary() {
    std::vector<UserEntry> entries;
    for (int i = 0; i < 1024; ++i) entries.push_back(UserEntry{static_cast<uint16_t>(0x4E00 + i), {}});
    return SerializeUserDictionary(entries);
}

// Holds あ only. The cases that use い (U+3044) thus name a character that is absent, whether to add
// or to remove it.
std::vector<uint8_t> OneEntry() { return SerializeUserDictionary({UserEntry{0x3042, {}}}); }

// Joins the fixture's working directory and program runner with a Failure as parameter, so each
// case starts from its own files.
class UserdictFailure : public Program, public ::testing::WithParamInterface<Failure> {};

TEST_P(UserdictFailure, ExitsWithOneAndLeavesTheFileAsItWas) {
    const Failure& f = GetParam();
    std::string dict = Path("user.dat");
    if (!f.dictionary.empty()) WriteBytes(dict, f.dictionary);
    std::string ring = Write("ring.pbm", kRing);
    std::string blank = Write("blank.pbm", Block(8, 8, 0, 0, 0, 0));
    // Taken once every input is in place, so that any difference afterwards is the program's
    // doing.
    std::vector<std::string> before = Listing(work_);
    // Replaces the first occurrence of each token, BLANK included, in a single pass. A text may
    // therefore hold a given token once, and the paths put in must not themselves contain a later
    // token.
    auto substitute = [&](std::string text) {
        for (auto [token, path] : {std::pair{"DICT", dict}, {"RING", ring}, {"BLANK", blank},
                                   {"MISSING", Path("missing.png")}}) {
            size_t at = text.find(token);
            if (at != std::string::npos) text.replace(at, std::string(token).size(), path);
        }
        return text;
    };
    std::vector<std::string> arguments = {"userdict"};
    for (const std::string& argument : f.arguments) arguments.push_back(substitute(argument));

    ProgramRun run = Run(arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "ovilen: " + substitute(f.message) + "\n");
    EXPECT_EQ(run.out, "");
    // Catches stray temporary files and, in the cases that start without a dictionary, one created
    // although the command failed.
    EXPECT_EQ(Listing(work_), before);
    if (!f.dictionary.empty()) {
        EXPECT_EQ(ReadBytes(dict), f.dictionary);
    }
}

// UnreadableImage puts a good sample before the missing one, so the failure comes after one image
// has been measured and must still write nothing. Malformed is a single byte short of the code
// list. The names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserdictFailure,
    ::testing::Values(
        Failure{"Full", FullDictionary(), {"add", "--dict", "DICT", "--char", "あ", "RING"},
                "DICT: the dictionary is full (1024 characters); remove one first"},
        Failure{"Malformed", std::vector<uint8_t>(2047, 0xFF), {"add", "--dict", "DICT", "--char", "あ", "RING"},
                "DICT: not a user dictionary: 2047 bytes, shorter than its 2048-byte code list"},
        Failure{"MalformedList", std::vector<uint8_t>(2047, 0xFF), {"list", "--dict", "DICT"},
                "DICT: not a user dictionary: 2047 bytes, shorter than its 2048-byte code list"},
        Failure{"UnreadableImage", OneEntry(), {"add", "--dict", "DICT", "--char", "い", "RING", "MISSING"},
                "MISSING: cannot open: No such file or directory"},
        Failure{"BlankImage", OneEntry(), {"add", "--dict", "DICT", "--char", "い", "BLANK"},
                "BLANK: no ink in the cell"},
        Failure{"NoFileYet", {}, {"add", "--dict", "DICT", "--char", "い", "MISSING"},
                "MISSING: cannot open: No such file or directory"},
        Failure{"RemoveAbsent", OneEntry(), {"remove", "--dict", "DICT", "--char", "い"},
                "DICT: い (U+3044) is not in the dictionary"},
        Failure{"ListMissing", {}, {"list", "--dict", "DICT"}, "DICT: cannot open: No such file or directory"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return info.param.name; });

}  // namespace

namespace {

TEST_F(Program, UserdictWritesThroughALink) {
    std::string ring = Write("ring.pbm", kRing);
    // A dictionary without characters is still a valid file, so the add starts from zero entries.
    std::string real = Write("real.dat", SerializeUserDictionary({}));
    std::string link = Path("link.dat");
    std::filesystem::create_symlink(real, link);
    ASSERT_EQ(Run({"userdict", "add", "--dict", link, "--char", "あ", ring}).exitStatus, 0);
    // Replacing a file by renaming another over it would put a plain file where the link was. The
    // link has to survive and the new entry has to arrive in the file it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadUserDictionary(real).size(), 1u);
    EXPECT_EQ(Listing(work_), (std::vector<std::string>{"link.dat", "real.dat", "ring.pbm"}));
}

}  // namespace
