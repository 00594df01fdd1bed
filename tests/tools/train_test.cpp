// A small training run (a dozen classes, one font) and what its model does
// with the trainer's own renders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "classify/projection.h"
#include "ovilen.h"
#include "render/render.h"
#include "support/model_files.h"
#include "train/projection.h"

namespace {

// Used both in the trainer's command line and for the renders made here, so the model is tested on
// the face it was fitted to.
const char* const kFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
// Kana, kanji, a digit, a wide bar (on the fixed wide list) and the voiced pair ぶ ぷ.
const uint16_t kCodes[] = {0x3042, 0x3044, 0x30A2, 0x30AB, 0x6F22, 0x5B57, 0x6771, 0x4EAC, 0xFF11, 0x4E00, 0x3076, 0x3077};

// Runs the trainer through the shell and returns out, so that the call can initialise the
// fixture's directory. A failing run is recorded by EXPECT_EQ but does not stop the caller, which
// then finds files missing.
std::string Train(const std::string& out, int threads) {
    char list[128] = "";
    // Appends at the current end of the list; it is empty only for the first code, which therefore
    // gets no comma. Twelve codes take 59 characters and the terminator, well within 128.
    for (uint16_t code : kCodes) std::snprintf(list + std::strlen(list), sizeof list - std::strlen(list), "%s%04X", *list ? "," : "", code);
    std::string command = std::string(OVILEN_TRAIN) + " --classes " + OVILEN_CLASSES_TSV + " --font " + kFont +
                          " --variants 6 --ext-variants 1 --threads " + std::to_string(threads) + " --only " + list +
                          " --out " + out + " 2>" + out + "/log.txt";
    // The shell opens log.txt inside out before the trainer starts, so the directory has to exist
    // by then.
    std::system(("mkdir -p " + out).c_str());
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

// A file that cannot be opened reads as empty, the same as one with no content. Callers rely on
// this or must check for it.
std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SmallTraining : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, so the tests share one trained model.
    static void SetUpTestSuite() { directory_ = Train(MakeTempDirectory(), 2); }
    static std::string directory_;
};
std::string SmallTraining::directory_;

TEST_F(SmallTraining, SameInputsGiveTheSameFilesWhateverTheThreads) {
    std::string again = Train(MakeTempDirectory(), 3);
    for (const char* name : {"jpcode.uni", "jptree.dat", "jpprint.dat", "jpserht.dat", "jpprint2.dat"}) {
        std::vector<char> first = Bytes(directory_ + "/" + name);
        // Without this check two missing files would compare equal.
        EXPECT_FALSE(first.empty()) << name;
        EXPECT_TRUE(first == Bytes(again + "/" + name)) << name;
    }
}

TEST_F(SmallTraining, ModelRecognisesItsOwnRenders) {
    // The library has to be pointed at the trained files before it loads them.
    PointLibraryAt(directory_);
    LibraryParams params{0, ModeStandard};
    ASSERT_EQ(LoadJapaneseLibrary(&params), StatusOk);
    Font font(kFont);
    for (int32_t size : {32, 48}) {
        for (uint16_t code : kCodes) {
            RenderOptions options;
            options.pixelSize = size;
            std::optional<Cell> cell = RenderCharacter(font, code, options);
            ASSERT_TRUE(cell);
            CharImageView view(*cell, 0);
            RecogResult result;
            ASSERT_EQ(RecogJapaneseChar(&view.image, &result), StatusOk);
            EXPECT_EQ(result.codes[0], code) << "size " << size << " code " << std::hex << code;
            EXPECT_GE(result.distances[0], 5);
            EXPECT_LT(result.distances[0], 100);
        }
    }
    FreeJapaneseLibrary(&params);
}

TEST_F(SmallTraining, ProjectsSamplesAsTheLibraryDoesBitForBit) {
    PointLibraryAt(directory_);
    LibraryParams params{0, ModeStandard};
    ASSERT_EQ(LoadJapaneseLibrary(&params), StatusOk);
    // The matrix as the trainer wrote it, after the two model counts.
    std::vector<char> file = Bytes(directory_ + "/jpprint.dat");
    std::vector<float> matrix(96 * 256), transposed(96 * 256);
    // The copy needs a file of at least 98312 bytes: 8 to skip and 96 x 256 floats of 4 bytes.
    std::memcpy(matrix.data(), file.data() + 8, matrix.size() * sizeof(float));
    // Turns 96 rows of 256 into 256 rows of 96, the layout handed to ProjectLikeLibrary. The value
    // at i = 1, j = 2 moves from index 258 to 193.
    for (int32_t i = 0; i < 96; ++i)
        for (int32_t j = 0; j < 256; ++j) transposed[j * 96 + i] = matrix[256 * i + j];
    Font font(kFont);
    for (uint16_t code : kCodes) {
        float features[256], library[96], trainer[96];
        MeasureCell(*RenderCharacter(font, code, RenderOptions{}), 0, features);
        uint8_t bytes[256];
        // The trainer's projection takes bytes where the library's takes floats. The cast loses
        // nothing as long as the features are whole numbers from 0 to 255.
        for (int32_t j = 0; j < 256; ++j) bytes[j] = static_cast<uint8_t>(features[j]);
        ProjectFeatures(features, library);
        ProjectLikeLibrary(transposed.data(), bytes, trainer);
        // Compares the raw bytes, so a difference in the last bit of rounding fails, and so would
        // 0 against -0.
        EXPECT_EQ(0, std::memcmp(library, trainer, sizeof library)) << std::hex << code;
    }
    FreeJapaneseLibrary(&params);
}

// The "samples:" line of a run's report, for the codes of kCodes.
std::string SampleLine(const std::string& fontList, const std::string& extra) {
    std::string out = MakeTempDirectory();
    std::string listFile = out + "/fonts.txt";
    // The temporary stream is closed at the end of this statement, so the list is on disk before
    // the trainer reads it.
    std::ofstream(listFile) << fontList;
    std::string command = std::string(OVILEN_TRAIN) + " --classes " + OVILEN_CLASSES_TSV + " --font-list " + listFile +
                          " --variants 6 --ext-variants 1 --threads 2 --only 3042,3044,30A2,6F22,5B57,6771 " + extra +
                          " --out " + out + " 2>" + out + "/log.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<char> report = Bytes(out + "/train-report.txt");
    std::string text(report.begin(), report.end());
    size_t at = text.find("samples:");
    // Returns the line without its newline, or an empty string when the report has no such line.
    // If the line ends the file without a newline, the oversized length is cut to the end of the
    // text.
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

TEST(FontFamilies, ShareOneBudgetAndCanBeLeftOut) {
    const std::string gothic = std::string("family Gothic\n") + kFont + "\n";
    const std::string mincho = "family Mincho\n/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf\n";
    const std::string one = SampleLine(gothic, "");
    // Rules out a missing line, since the comparisons below would also hold between two empty
    // strings.
    ASSERT_NE(one, "");
    // A second face of the family takes a share of its renders, not more.
    EXPECT_EQ(SampleLine(gothic + "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf\n", ""), one);
    // The family is listed as Mincho and left out as mincho, so the match must ignore case.
    EXPECT_EQ(SampleLine(gothic + mincho, "--leave-out mincho"), one);
    // The counterpart of the line above: a second family that stays in does change the samples, so
    // the equality there comes from leaving it out.
    EXPECT_NE(SampleLine(gothic + mincho, ""), one);
}

// The arguments go into the shell command unquoted, so spaces separate them. The message need only
// appear somewhere in the log.
struct RefusalCase {
    const char* arguments;
    const char* message;
};

class TrainerRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TrainerRefuses, WithAMessageAndAFailingStatus) {
    std::string out = MakeTempDirectory();
    // The case's arguments come last, so that a bare --variants ends the command line and has no
    // value to take; the shell removes the redirection after it.
    std::string command = std::string(OVILEN_TRAIN) + " --classes " + OVILEN_CLASSES_TSV + " --out " + out + " " +
                          GetParam().arguments + " 2>" + out + "/log.txt";
    EXPECT_NE(std::system(command.c_str()), 0);
    std::vector<char> log = Bytes(out + "/log.txt");
    EXPECT_NE(std::string(log.begin(), log.end()).find(GetParam().message), std::string::npos) << command;
    // A refused run must leave no model behind; a file that was never created reads as empty here.
    EXPECT_TRUE(Bytes(out + "/jpprint.dat").empty());
}

// The cases for --variants 0 and --leave-out name the font the other tests train on, so that the
// refusal comes from the option and not from the font.
INSTANTIATE_TEST_SUITE_P(
    BadInputs, TrainerRefuses,
    ::testing::Values(
        // The evaluation fonts must never shape the model.
        RefusalCase{"--font /usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf", "evaluation only"},
        RefusalCase{"--font /nonexistent/font.ttf", "cannot open font"},
        RefusalCase{"--font-list /nonexistent/list.txt", "cannot read"},
        RefusalCase{"--variants", "missing value"},
        RefusalCase{"--font /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf --variants 0", "at least 1"},
        RefusalCase{"--font /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf --leave-out Nothing", "no family 'Nothing'"},
        RefusalCase{"--colour red", "unknown option"}));

}  // namespace
