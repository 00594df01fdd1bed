// The ovilen program run as a user runs it: files in, printed text and exit
// status checked.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "lines/line_reader.h"
#include "ovilen.h"
#include "program_fixture.h"
#include "support/model_files.h"
#include "session/user_dictionary_file.h"
#include "text/utf8.h"

namespace fs = std::filesystem;

namespace {

using Arguments = std::vector<std::string>;

// A test name from the arguments: their letters and digits, joined by '_'.
std::string NameOf(const Arguments& arguments) {
    // {"recognize", "--help"} becomes recognize_help; the punctuation has to go because gtest does
    // not accept it in test names.
    std::string name;
    for (const std::string& argument : arguments) {
        if (!name.empty()) name += '_';
        for (char c : argument)
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    }
    // An empty argument list would give an empty name, which gtest rejects.
    return name.empty() ? "none" : name;
}

class Help : public ::testing::TestWithParam<Arguments> {};

TEST_P(Help, PrintsUsageAndSucceeds) {
    // No --model is passed: recognize prints its help and returns before it looks at the model
    // options.
    ProgramRun run = RunOvilen(GetParam());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Usage: ovilen", 0), 0u) << run.out;
    // Help that was asked for belongs on standard output with status 0, unlike a usage error,
    // which goes to standard error with status 2.
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, Help,
                         ::testing::Values(Arguments{"--help"}, Arguments{"recognize", "--help"},
                                           Arguments{"inspect", "--help"}, Arguments{"read", "--help"},
                                           Arguments{"userdict", "--help"},
                                           Arguments{"userdict", "add", "--help"},
                                           Arguments{"userdict", "remove", "-h"},
                                           Arguments{"userdict", "list", "--help"}),
                         [](const ::testing::TestParamInfo<Arguments>& info) { return NameOf(info.param); });

TEST(ReadHelp, ShowsEveryOutputForm) {
    std::string help = RunOvilen({"read", "--help"}).out;
    // The line break and two spaces before the option, and the space after it, match its own entry
    // in the list of options rather than a mention inside another description.
    for (const char* form : {"--json", "--hocr", "--alto", "--tsv", "--pdf OUT.pdf"})
        EXPECT_NE(help.find(std::string("\n  ") + form + " "), std::string::npos) << form;
}

// message is a part of the expected error text, searched for anywhere in standard error.
struct Misuse {
    Arguments arguments;
    const char* message;
};

class UsageError : public ::testing::TestWithParam<Misuse> {};

// Status 2 stands for a mistake in the command line; images or models that cannot be used give 1
// in the tests further down.
TEST_P(UsageError, ExitsWithTwoAndSaysWhy) {
    ProgramRun run = RunOvilen(GetParam().arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    // Nothing may reach standard output, so a script that reads the answers is not handed a
    // partial one.
    EXPECT_EQ(run.out, "");
}

// The named images need not exist, since the command line is judged before files are opened. The
// box 5,0,5,9 has left equal to right and so no columns, and 256 is one above the highest grey
// level. The four-byte UTF-8 sequence stands for a character above U+FFFF, which takes two UTF-16
// code units.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageError,
    ::testing::Values(Misuse{{}, "no command given"}, Misuse{{"scan", "a.png"}, "unknown command 'scan'"},
                      Misuse{{"recognize"}, "no images given"},
                      Misuse{{"recognize", "--frobnicate", "a.png"}, "unknown option --frobnicate"},
                      Misuse{{"recognize", "-x", "a.png"}, "unknown option -x"},
                      Misuse{{"recognize", "a.png", "--model"}, "--model needs a value"},
                      Misuse{{"recognize", "--json=yes", "a.png"}, "--json takes no value"},
                      Misuse{{"recognize", "--box", "1,2,3", "a.png"}, "--box wants LEFT,TOP,RIGHT,BOTTOM"},
                      Misuse{{"recognize", "--box", "1,-2,3,4", "a.png"}, "--box wants"},
                      Misuse{{"recognize", "--box=5,0,5,9", "a.png"}, "is empty"},
                      Misuse{{"recognize", "--threshold", "256", "a.png"}, "--threshold wants a grey level"},
                      Misuse{{"userdict"}, "add, remove or list?"},
                      Misuse{{"userdict", "merge"}, "unknown action 'merge'"},
                      Misuse{{"userdict", "add", "--char", "x", "a.png"}, "--dict is required"},
                      Misuse{{"userdict", "add", "--dict", "d", "a.png"}, "--char is required"},
                      Misuse{{"userdict", "add", "--dict", "d", "--char", "ab", "a.png"}, "exactly one character"},
                      Misuse{{"userdict", "add", "--dict", "d", "--char", "\xF0\x9F\x98\x80", "a.png"},
                             "no single UTF-16 code unit"},
                      Misuse{{"userdict", "add", "--dict", "d", "--char", "x"}, "no sample images"},
                      Misuse{{"userdict", "list", "--dict", "d", "extra"}, "list takes no operands"},
                      Misuse{{"inspect"}, "inspect takes one image"},
                      Misuse{{"read"}, "no images given"},
                      Misuse{{"read", "--vertical", "--horizontal", "a.png"}, "exclude each other"},
                      Misuse{{"read", "--json", "--hocr", "a.png"}, "--json and --hocr exclude each other"},
                      Misuse{{"read", "--latin", "half", "a.png"}, "--latin takes auto, ascii or full"},
                      Misuse{{"read", "--tsv", "--alto", "a.png"}, "--alto and --tsv exclude each other"},
                      Misuse{{"read", "--pdf", "o.pdf", "--hocr", "a.png"}, "--hocr and --pdf exclude each other"},
                      Misuse{{"read", "--box", "0,0,1,1", "a.png"}, "unknown option --box"}),
    [](const ::testing::TestParamInfo<Misuse>& info) {
        // The index keeps names unique when two cases differ just in characters that NameOf drops.
        return NameOf(info.param.arguments) + "_" + std::to_string(info.index);
    });

TEST_F(Program, RecognizePrintsOneLinePerImageInOrder) {
    std::string square = Write("square.pbm", Block(24, 24, 4, 4, 20, 20)), bar = Write("bar.pgm", EncodePgm(Block(30, 10, 2, 4, 28, 6), true, 255, 0, 255));
    // The list holds a blank line, bar with a DOS line end, another blank line and square. Two
    // paths remain after the operand, so the expected lines are square, bar, square.
    std::string listed = "\n" + bar + "\r\n\n" + square + "\n";
    std::string list = Write("list.txt", std::vector<uint8_t>(listed.begin(), listed.end()));
    ProgramRun run = Run({"recognize", square, "--list", list});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    // An ASSERT, since the checks below index three lines.
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_TRUE(std::regex_match(lines[0], AnswerLine(square))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], AnswerLine(bar))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], AnswerLine(square))) << lines[2];
}

TEST_F(Program, RecognizeJsonIsOneObjectPerImage) {
    std::string square = Write("square.pbm", Block(24, 24, 4, 4, 20, 20));
    // The same file is given twice and must yield two objects, as repeated operands are kept.
    ProgramRun run = Run({"recognize", "--json", "--extended", "--vertical", square, square});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // The optional comma at the end of the candidate group lets one pattern cover no, one or
    // several candidates. The flags are true or false here, where the text form prints 1 or 0.
    std::regex object("\\{\"file\":\"" + RegexQuote(square) +
                      R"(",\"candidates\":\[(\{\"char\":\"[^"]+\",\"code\":\d+,\"distance\":\d+\},?)*\],)"
                      R"(\"clearOfFourth\":(true|false),\"clearOfSecond\":(true|false)\})");
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, object)) << line;
}

TEST_F(Program, RecognizeReportsEachBadImageAndGoesOn) {
    std::string square = Write("square.pbm", Block(24, 24, 4, 4, 20, 20));
    std::string blank = Write("blank.pbm", EncodeRawPbm(Block(8, 8, 0, 0, 0, 0)));
    std::string text = Write("notes.txt", {'h', 'i'});
    std::string missing = Path("missing.png");
    // The bad images fail at different stages: missing cannot be opened, blank decodes but has no
    // ink, and text is no image at all. square stands between them and must still be answered,
    // while the errors keep the order of the arguments.
    ProgramRun run = Run({"recognize", missing, blank, square, text});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(Lines(run.err), (std::vector<std::string>{
                                  "ovilen: " + missing + ": cannot open: No such file or directory",
                                  "ovilen: " + blank + ": no ink in the cell",
                                  "ovilen: " + text + ": not a PNG, TIFF, JPEG, PNM, BMP or WebP image",
                              }));
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], AnswerLine(square))) << lines[0];
}

TEST_F(Program, ThresholdAndBoxChooseTheInk) {
    // Light grey strokes on white: Otsu's threshold finds them, a low fixed
    // threshold does not.
    std::string grey = Write("grey.png", EncodePng(Block(20, 20, 5, 5, 15, 15), false, 200, 255));
    EXPECT_EQ(Run({"recognize", grey}).exitStatus, 0);
    // Ink is at 200 and paper at 255, so neither is at or below 150 and the cell comes out empty.
    ProgramRun run = Run({"recognize", "--threshold", "150", grey});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "ovilen: " + grey + ": no ink in the cell\n");

    // The ink covers columns and rows 5 to 14. The box 4,4,16,16 encloses it, whereas 0,0,5,20
    // stops at column 4 because its right edge is exclusive.
    EXPECT_EQ(Run({"recognize", "--box", "4,4,16,16", grey}).exitStatus, 0);
    EXPECT_EQ(Run({"recognize", "--box", "0,0,5,20", grey}).err, "ovilen: " + grey + ": no ink in the cell\n");
    // A box one column too wide is refused and not trimmed to the image.
    EXPECT_EQ(Run({"recognize", "--box", "0,0,21,20", grey}).err,
              "ovilen: " + grey + ": the box lies outside the 20 x 20 image\n");
}

TEST_F(Program, ModelProblemsNameTheFile) {
    std::string square = Write("square.pbm", Block(24, 24, 4, 4, 20, 20));
    // A model of the test's own, since the steps below damage it and the suite's model is shared
    // with other tests.
    std::string partial = MakeTempDirectory();
    WriteCliModel(partial);
    fs::remove(partial + "/jpprint2.dat");
    fs::resize_file(partial + "/jpserht.dat", 1000);

    // work_ exists but holds no model, so the error names a file in it; a directory that does not
    // exist gets a different message below.
    ProgramRun run = RunOvilen({"recognize", "--model", work_, square});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "ovilen: " + work_ + "/jpcode.uni: cannot open model file: No such file or directory\n");
    run = RunOvilen({"recognize", "--model", Path("nowhere"), square});
    EXPECT_EQ(run.err, "ovilen: " + Path("nowhere") + ": no such model directory\n");
    // Two files are bad by now, but without --extended just the short jpserht.dat is reported and
    // the absence of jpprint2.dat goes unnoticed.
    run = RunOvilen({"recognize", "--model", partial, square});
    EXPECT_EQ(run.err, "ovilen: " + partial + "/jpserht.dat: model file is too short or unreadable\n");
    // At this size the file passes the length check again. The plain run then succeeds, which
    // leaves the missing jpprint2.dat as the one fault for the --extended run to report.
    fs::resize_file(partial + "/jpserht.dat", 39108);
    EXPECT_EQ(RunOvilen({"recognize", "--model", partial, square}).exitStatus, 0);
    run = RunOvilen({"recognize", "--extended", "--model", partial, square});
    EXPECT_EQ(run.err, "ovilen: " + partial + "/jpprint2.dat: cannot open model file: No such file or directory\n");
    EXPECT_EQ(run.out, "");
    // This directory came from its own MakeTempDirectory call, so the fixture's TearDown does not
    // remove it.
    fs::remove_all(partial);
}

TEST_F(Program, ModelDirectoryTooLongForTheLibraryIsRefused) {
    // Each round adds a slash and forty letters, 41 bytes, until the path has at least 260 and so
    // exceeds the limit of 246. The single names stay short enough for the file system to accept.
    std::string deep = work_;
    while (deep.size() < 260) deep += "/" + std::string(40, 'd');
    // The directory has to exist, so that the refusal can come from the length of its path and not
    // from its absence.
    fs::create_directories(deep);
    ProgramRun run = RunOvilen({"recognize", "--model", deep, Write("square.pbm", Block(24, 24, 4, 4, 20, 20))});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "ovilen: " + deep + ": model directory path is too long (at most 246 bytes)\n");
}

TEST_F(Program, DictionaryIsLoadedWithoutTouchingTheModelDirectory) {
    std::string square = Write("square.pbm", Block(24, 24, 4, 4, 20, 20));
    std::string scratch = Path("tmp");
    fs::create_directory(scratch);
    std::vector<UserEntry> entries = {UserEntry{0x3042, {}}};
    std::string dict = Write("user.dat", SerializeUserDictionary(entries));
    // Listed before the first run, so that both the successful and the failing run can be compared
    // with the untouched state.
    std::vector<std::string> modelFiles = Listing(ModelDir());

    // TMPDIR names an empty directory of this test, where a temporary file left behind would show
    // up in the listing.
    ProgramRun run = Run({"recognize", "--dict", dict, square}, {"TMPDIR=" + scratch});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(std::regex_match(Lines(run.out).at(0), AnswerLine(square))) << run.out;
    EXPECT_EQ(Listing(ModelDir()), modelFiles);
    EXPECT_TRUE(Listing(scratch).empty());

    // 100 bytes cannot hold the 2048-byte code list, so the file is refused by its length. The
    // listings are checked again because a failing run has to clean up as well.
    std::string broken = Write("broken.dat", std::vector<uint8_t>(100, 0));
    run = Run({"recognize", "--dict", broken, square}, {"TMPDIR=" + scratch});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "ovilen: " + broken +
                           ": not a user dictionary: 100 bytes, shorter than its 2048-byte code list\n");
    EXPECT_TRUE(Listing(scratch).empty());
    EXPECT_EQ(Listing(ModelDir()), modelFiles);
}

}  // namespace

namespace {

// Three blocks at a pitch of 20, the middle one in two strokes.
Picture ThreeBlocks() {
    Picture picture(30, std::string(70, '.'));
    // Rows 5 to 24 carry ink in columns 2 to 17, 24 to 26, 35 to 37 and 44 to 57. The gap between
    // the two strokes is 8 columns, wider than the 6 on either side of them, so the width of the
    // gaps alone would group them wrongly.
    for (int y = 5; y < 25; ++y)
        for (int x : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 24, 25, 26, 35, 36, 37, 44, 45, 46, 47,
                      48, 49, 50, 51, 52, 53, 54, 55, 56, 57})
            picture[y][x] = '#';
    return picture;
}

TEST_F(Program, ReadLineDescribesEachCharacter) {
    Picture picture = ThreeBlocks();
    InkImage image = MakeInkImage(70, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 70; ++x)
            if (picture[y][x] == '#') image.SetInk(x, y);
    // ReadLine runs inside the test process here, so the test has to load the model itself. The 3
    // is repeated in the calls that read the line and free the library.
    ASSERT_EQ(LoadTestModel(MakeTestModel(), 3), StatusOk);
    LineReading reading = ReadLine(image, CutLine(image, false), false, 3, "line");
    LibraryParams params{0, 3};
    // Freed before the checks, so that an ASSERT which ends the test early cannot skip it.
    FreeJapaneseLibrary(&params);
    ASSERT_EQ(reading.characters.size(), 3u);
    std::string joined;
    // Holds the right edge of the previous box, so the loop demands boxes in reading order that do
    // not overlap.
    int32_t left = 0;
    for (const CharacterReading& character : reading.characters) {
        joined += character.text;
        EXPECT_GE(character.box.left, left);
        EXPECT_EQ(character.box.top, 5);
        EXPECT_EQ(character.box.bottom, 25);
        left = character.box.right;
        // An ASSERT, because an empty list would let the loop over the candidates pass without
        // checking anything.
        ASSERT_FALSE(character.candidates.empty());
        for (const CharacterCandidate& candidate : character.candidates)
            EXPECT_EQ(candidate.text, CodeToText(candidate.code));
    }
    // The text of the line must be just the characters joined, with nothing added between them.
    EXPECT_EQ(joined, reading.text);
    // Both strokes share one box, from column 24 to the exclusive right edge 38.
    EXPECT_EQ(reading.characters[1].box.left, 24);
    EXPECT_EQ(reading.characters[1].box.right, 38);
}

TEST_F(Program, ReadPrintsOneCharacterPerCell) {
    std::string line = Write("line.pbm", ThreeBlocks());
    ProgramRun run = Run({"read", line});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u);
    // Decoded first because the count is of characters: one outside ASCII takes several bytes in
    // UTF-8, so the byte length would not do.
    std::optional<std::vector<char32_t>> text = DecodeUtf8(lines[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 3u) << lines[0];

    run = Run({"read", "--vertical", Write("column.pbm", EncodeRawPbm(Block(10, 10, 2, 2, 8, 8)))});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // at(0) throws if nothing was printed, which fails the test instead of reading beyond an empty
    // vector.
    EXPECT_EQ(DecodeUtf8(Lines(run.out).at(0))->size(), 1u);

    // A page without text reads as nothing.
    run = Run({"read", Write("blank.pbm", Block(8, 8, 0, 0, 0, 0))});
    // Unlike recognize, which reports a cell without ink as an error with status 1, read accepts
    // an empty page silently.
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

}  // namespace
