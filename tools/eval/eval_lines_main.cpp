// ovilen-eval-lines: how well `ovilen read` reads lines of real prose,
// beside Tesseract on the same images. Sets each line of held-out prose
// from each evaluation font with FreeType, horizontally with the advances
// the font gives and down a column of em boxes (ASCII as full-width forms,
// the brackets and the long vowel mark turned and the commas and full
// stops moved to the upper right as vertical setting does), clean (coverage above
// one half is ink) and degraded (blurred, grainy, thresholded a little off
// the middle). Reads every image with the line reader with and without the
// language model, and with Tesseract (jpn --psm 7 for lines, jpn_vert
// --psm 5 for columns) when it is installed, and prints per font,
// direction and condition the character accuracy (1 - edit distance /
// characters; spaces are not counted, in the truth or the reading), exact
// and with look-alikes as one, per character group, the time per line,
// then the figures pooled, the most frequent confusions and the worst
// lines.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lm/char_lm.h"
#include "classes/class_table.h"
#include "errors.h"
#include "lines/line_cells.h"
#include "lines/line_reader.h"
#include "lookalike_groups.h"
#include "session/model_session.h"
#include "render/random.h"
#include "text/utf8.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each sentence becomes a grey canvas with its truth text through RenderLine or RenderColumn, and
// InkOf turns the canvas into one-bit ink. The same images go to ReadAll twice, with and without
// context, and to RunTesseract; Score sets each reading against the truth through Align and fills
// a Tally. The lines, images and readings are matched by index alone, so a reader must give one
// entry per image, an empty one when it read nothing. main repeats this for each font, direction
// and condition, prints each tally and adds it to the pooled ones printed at the end.
constexpr const char* kDefaultFonts[] = {
    "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf",
    "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf",
};
// Pixels of paper on each side of the text. It leaves room for glyphs that overhang their advance
// and for the blur, which reaches 3 pixels at the sigma used here.
constexpr int32_t kMargin = 12;
constexpr int32_t kEmTopPerMille = 880;  // the top of the em box above the baseline, in ems

// The degraded condition: Gaussian blur, grain, and a threshold drawn per
// line around the middle.
constexpr double kBlurSigma = 0.9;
constexpr double kGrain = 0.10;
constexpr double kThresholdSpread = 0.08;

// Pixels are stored row by row without padding, so (x, y) is at y * width + x, and coverage must
// hold exactly width * height values.
struct GreyCanvas {
    int32_t width, height;
    std::vector<float> coverage;  // 0 paper .. 1 ink
};

// text and advances run in parallel, one entry per character. text is the truth that readings are
// scored against, so it holds the characters as set, which in a column are the full-width forms.
struct RenderedLine {
    GreyCanvas canvas;
    std::vector<char32_t> text;  // without spaces
    std::vector<std::pair<int32_t, int32_t>> advances;  // each character's [start, end) column (row, vertical)
};

// The marks vertical setting moves from the lower left of their em box to
// the upper right.
constexpr std::u32string_view kMovedInColumns = U"、。，．";

// Adds the glyph's coverage to the canvas with its top-left pixel at
// (left, top), turned 90 degrees clockwise when turned.
void DrawGlyph(const FT_Bitmap& bitmap, bool turned, int32_t left, int32_t top, GreyCanvas& canvas) {
    for (uint32_t r = 0; r < bitmap.rows; ++r)
        for (uint32_t c = 0; c < bitmap.width; ++c) {
            // A glyph of 4 rows and 10 columns turns into one 4 wide and 10 high: its top-left
            // pixel (r 0, c 0) lands at left + 3, top, the top right corner, which makes the turn
            // clockwise.
            int32_t x = left + static_cast<int32_t>(turned ? bitmap.rows - 1 - r : c);
            int32_t y = top + static_cast<int32_t>(turned ? c : r);
            // Glyphs may stick out of the canvas; what falls outside is dropped, not wrapped into
            // the next row.
            if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) continue;
            float& cell = canvas.coverage[static_cast<size_t>(y) * canvas.width + x];
            // The maximum keeps coverage within 0 to 1 where glyphs overlap, and keeps the blank
            // part of a later bitmap from wiping out earlier ink. Rows are stepped by pitch, as a
            // bitmap row may take more bytes than its width.
            cell = std::max(cell, bitmap.buffer[r * bitmap.pitch + c] / 255.0f);
        }
}

// The cast comes before the multiplication so that the product is taken in size_t and not in 32
// bits.
GreyCanvas MakeCanvas(int32_t width, int32_t height) {
    return GreyCanvas{width, height, std::vector<float>(static_cast<size_t>(width) * height, 0.0f)};
}

// Gives each character one square box of em pixels, stacked from the top. x and y below are the
// glyph's place in an upright box; the three drawing cases then keep it, reflect it through the
// middle of the box, or turn it with the box.
RenderedLine RenderColumn(FT_Face face, const std::vector<char32_t>& text, int32_t em,
                          const std::vector<uint16_t>& turnedCodes) {
    FT_Set_Pixel_Sizes(face, 0, em);
    RenderedLine line;
    // Down a column, letters, digits and brackets are set in full-width
    // boxes as their full-width forms.
    for (char32_t c : text)
        if (c != U' ') line.text.push_back(c >= 0x21 && c <= 0x7E ? c + 0xFEE0 : c);
    // The text must be complete before this, since its length sets the height: 20 characters at em
    // 32 give a canvas of 56 x 664 pixels.
    line.canvas = MakeCanvas(em + 2 * kMargin, em * static_cast<int32_t>(line.text.size()) + 2 * kMargin);
    // At em 32 this is 28, so the baseline lies 28 pixels below the top of each box.
    int32_t emTop = em * kEmTopPerMille / 1000;
    for (size_t k = 0; k < line.text.size(); ++k) {
        int32_t boxTop = kMargin + em * static_cast<int32_t>(k);
        line.advances.push_back({boxTop, boxTop + em});
        // When the load fails the box stays blank but the character is already in the truth, so
        // the boxes after it keep their places.
        if (FT_Load_Char(face, line.text[k], FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        // FreeType gives advances in 64ths of a pixel; adding 32 before the shift rounds to the
        // nearest pixel, so 1000 (15.6 pixels) becomes 16.
        int32_t advance = static_cast<int32_t>((glyph->advance.x + 32) >> 6);
        // Centres the advance across the column: a glyph 16 wide in an em of 32 moves right by 8,
        // a full-width one not at all. y is the distance from the top of the box to the top of the
        // bitmap.
        int32_t x = (em - advance) / 2 + glyph->bitmap_left, y = emTop - glyph->bitmap_top;
        bool turned = std::find(turnedCodes.begin(), turnedCodes.end(), line.text[k]) != turnedCodes.end();
        // Tested before turned, so a mark in this list is moved and not turned even if its code is
        // also in turnedCodes.
        if (kMovedInColumns.find(line.text[k]) != kMovedInColumns.npos) {
            int32_t rows = static_cast<int32_t>(glyph->bitmap.rows), columns = static_cast<int32_t>(glyph->bitmap.width);
            // The gaps to the left and below become the gaps to the right and above, while the
            // bitmap itself stays upright. With em 32, a mark at x 2, y 22 of 6 columns and 7 rows
            // goes to x 24, y 3.
            DrawGlyph(glyph->bitmap, false, kMargin + em - (x + columns), boxTop + em - (y + rows), line.canvas);
        } else if (turned) {
            int32_t rows = static_cast<int32_t>(glyph->bitmap.rows);
            // Turning the box clockwise makes the distance from its top the distance from its
            // right side, and the distance from its left side the distance from its top. With em
            // 32, a bracket at x 18, y 2 with 28 rows goes to x 2, y 18.
            DrawGlyph(glyph->bitmap, true, kMargin + em - (y + rows), boxTop + x, line.canvas);
        } else {
            DrawGlyph(glyph->bitmap, false, kMargin + x, boxTop + y, line.canvas);
        }
    }
    return line;
}

// Works in two passes over the text, the first to measure the width and the second to draw. Both
// round each advance the same way and skip the same failed loads; if they differed, the last
// glyphs could be cut off at the right edge.
RenderedLine RenderLine(FT_Face face, const std::vector<char32_t>& text, int32_t pixelSize) {
    FT_Set_Pixel_Sizes(face, 0, pixelSize);
    int32_t ascender = static_cast<int32_t>(face->size->metrics.ascender >> 6);
    // FreeType's descender is negative below the baseline. The shift rounds down before the sign
    // is changed, so -230 64ths become 4 rows and not 3.
    int32_t descender = static_cast<int32_t>(-(face->size->metrics.descender >> 6));
    int32_t width = 2 * kMargin, height = ascender + descender + 2 * kMargin;
    for (char32_t c : text)
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) width += static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
    RenderedLine line;
    line.canvas = MakeCanvas(width, height);
    int32_t pen = kMargin, baseline = kMargin + ascender;
    for (char32_t c : text) {
        // A character that cannot be loaded leaves no ink, does not move the pen and is left out
        // of the truth, so no reader is charged for it.
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        DrawGlyph(glyph->bitmap, false, pen + glyph->bitmap_left, baseline - glyph->bitmap_top, line.canvas);
        int32_t advance = static_cast<int32_t>((glyph->advance.x + 32) >> 6);
        // A space moves the pen, so its gap is in the image, but it stays out of the truth because
        // spaces are not scored.
        if (c != U' ') {
            line.text.push_back(c);
            line.advances.push_back({pen, pen + advance});
        }
        pen += advance;
    }
    return line;
}

// The canvas blurred by a separable Gaussian.
std::vector<float> Blurred(const GreyCanvas& canvas, double sigma) {
    // Three sigmas on each side hold nearly all of the Gaussian's weight: sigma 0.9 gives a reach
    // of 3 and a kernel of 7 weights.
    int32_t reach = static_cast<int32_t>(std::ceil(3 * sigma));
    std::vector<double> kernel;
    double sum = 0;
    for (int32_t d = -reach; d <= reach; ++d) sum += kernel.emplace_back(std::exp(-d * d / (2 * sigma * sigma)));
    // With weights that sum to one, even areas keep their level, so solid ink stays at 1 and a
    // threshold near one half keeps its meaning.
    for (double& k : kernel) k /= sum;
    auto at = [&](const std::vector<float>& v, int32_t x, int32_t y) {
        // Beyond the edge the nearest border pixel is repeated, so the borders are not darkened or
        // lightened by missing neighbours.
        x = std::clamp(x, 0, canvas.width - 1);
        y = std::clamp(y, 0, canvas.height - 1);
        return v[static_cast<size_t>(y) * canvas.width + x];
    };
    std::vector<float> across(canvas.coverage.size()), down(canvas.coverage.size());
    for (int32_t y = 0; y < canvas.height; ++y)
        for (int32_t x = 0; x < canvas.width; ++x) {
            double s = 0;
            for (int32_t d = -reach; d <= reach; ++d) s += kernel[d + reach] * at(canvas.coverage, x + d, y);
            across[static_cast<size_t>(y) * canvas.width + x] = static_cast<float>(s);
        }
    // The second pass must read across and not the canvas: blurring the rows and then the columns
    // gives the full two-dimensional blur at 7 + 7 products a pixel instead of 49.
    for (int32_t y = 0; y < canvas.height; ++y)
        for (int32_t x = 0; x < canvas.width; ++x) {
            double s = 0;
            for (int32_t d = -reach; d <= reach; ++d) s += kernel[d + reach] * at(across, x, y + d);
            down[static_cast<size_t>(y) * canvas.width + x] = static_cast<float>(s);
        }
    return down;
}

// The ink of the canvas: clean, coverage above one half; degraded, the
// blurred coverage with grain above a threshold drawn from seed.
InkImage InkOf(const GreyCanvas& canvas, bool degraded, uint64_t seed) {
    InkImage image = MakeInkImage(canvas.width, canvas.height);
    // The threshold is drawn first and then the grain pixel by pixel in row order, so the same
    // seed and canvas give the same image. Changing the order of the draws changes every degraded
    // image and makes figures incomparable with earlier runs.
    Random random{seed};
    std::vector<float> grey = degraded ? Blurred(canvas, kBlurSigma) : canvas.coverage;
    // With Uniform() between 0 and 1 the threshold lies between 0.42 and 0.58, which thickens the
    // strokes of some lines and thins those of others.
    double threshold = degraded ? 0.5 + kThresholdSpread * (2 * random.Uniform() - 1) : 0.5;
    for (int32_t y = 0; y < canvas.height; ++y)
        for (int32_t x = 0; x < canvas.width; ++x) {
            double level = grey[static_cast<size_t>(y) * canvas.width + x];
            // Grain is added after the blur, so it stays sharp from pixel to pixel.
            if (degraded) level += kGrain * random.Normal();
            if (level > threshold) image.SetInk(x, y);
        }
    return image;
}

// The bits are written as they stand, which is right only while InkImage packs them as P4 wants:
// each row padded to whole bytes, the leftmost pixel in the highest bit, 1 for black.
void WritePbm(const InkImage& image, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P4\n" << image.width << ' ' << image.height << '\n';
    out.write(reinterpret_cast<const char*>(image.bits.data()), static_cast<std::streamsize>(image.bits.size()));
}

// How answers are compared: the width of ASCII forms never counts; with
// look-alikes as one, characters of one printed shape (and the lower-case
// letters that are their capitals scaled) are one.
struct Comparison {
    // Null asks for the exact comparison.
    const LookAlikeGroups* groups = nullptr;

    // Full-width forms lie 0xFEE0 above ASCII: U+FF21 becomes 0x41, 'A'.
    static char32_t Narrow(char32_t c) { return c >= 0xFF01 && c <= 0xFF5E ? c - 0xFEE0 : c; }
    bool operator()(char32_t a, char32_t b) const {
        a = Narrow(a);
        b = Narrow(b);
        if (a == b) return true;
        if (!groups) return false;
        auto shape = [](char32_t c) -> char32_t {
            // Runs on narrowed characters, so full-width letters are folded as well. Only the
            // letters listed are raised to capitals; 'a' and 'A' stay different unless the groups
            // join them.
            if (c == 'c' || c == 'o' || c == 's' || c == 'v' || c == 'w' || c == 'x' || c == 'z') c -= 0x20;
            return c >= 0x21 && c <= 0x7E ? c + 0xFEE0 : c;
        };
        a = shape(a);
        b = shape(b);
        // The groups take 16-bit codes, so larger characters are kept out: U+20B9F would otherwise
        // be cut to U+0B9F and compared as another character.
        return a == b || (a <= 0xFFFF && b <= 0xFFFF && groups->Same(static_cast<uint16_t>(a), static_cast<uint16_t>(b)));
    }
};

// The order must match kGroupNames, and kGroupCount must stay last because it sizes the arrays of
// Tally.
enum Group { kKana, kKanji, kLatin, kDigit, kSymbol, kGroupCount };
constexpr const char* kGroupNames[] = {"kana", "kanji", "Latin", "digits", "symbols"};

Group GroupOf(char32_t c) {
    c = Comparison::Narrow(c);
    // The range takes in the long vowel mark U+30FC as kana, while the middle dot U+30FB is left
    // to the symbols.
    if (c >= 0x3041 && c <= 0x30FF && c != 0x30FB) return kKana;
    // U+3005, the mark that repeats a kanji, counts as one. Kanji outside the basic block, such as
    // those of the extensions, fall through to the symbols.
    if ((c >= 0x4E00 && c <= 0x9FFF) || c == 0x3005) return kKanji;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return kLatin;
    if (c >= '0' && c <= '9') return kDigit;
    return kSymbol;
}

// The tally of one reader on a set of lines.
struct Tally {
    size_t characters = 0, errors = 0, lookAlikeErrors = 0;
    // Both count characters of the truth, so inserted characters appear in no group. A look-alike
    // counts as right here, because Score passes the tally only to the look-alike alignment.
    size_t groupTotal[kGroupCount] = {}, groupRight[kGroupCount] = {};
    double seconds = 0;
    size_t lines = 0;
    std::map<std::pair<std::string, std::string>, size_t> confusions;  // (truth, read) -> count, "" for none

    // Pools raw counts and not percentages, so every character weighs the same whichever font or
    // condition it came from.
    void Add(const Tally& other) {
        characters += other.characters;
        errors += other.errors;
        lookAlikeErrors += other.lookAlikeErrors;
        for (int g = 0; g < kGroupCount; ++g) {
            groupTotal[g] += other.groupTotal[g];
            groupRight[g] += other.groupRight[g];
        }
        seconds += other.seconds;
        lines += other.lines;
        for (const auto& [pair, count] : other.confusions) confusions[pair] += count;
    }
    // Inserted characters count as errors too, so this can fall below zero: 12 errors on 10
    // characters give -20. It needs at least one character.
    double Accuracy() const { return 100.0 * (1.0 - double(errors) / characters); }
    double LookAlikeAccuracy() const { return 100.0 * (1.0 - double(lookAlikeErrors) / characters); }
};

std::string Utf8(char32_t c) {
    std::string text;
    AppendUtf8(text, c);
    return text;
}

// The edit distance of truth and read, and the alignment's matches and
// substitutions, deletions and insertions, tallied.
size_t Align(const std::vector<char32_t>& truth, const std::vector<char32_t>& read, const Comparison& same,
             Tally* tally) {
    size_t n = truth.size(), m = read.size();
    // d[i][j] is the least number of edits between the first i characters of truth and the first j
    // of read; the first row and column are pure insertions and deletions.
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
    for (size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(truth[i - 1], read[j - 1]) ? 0 : 1)});
    if (tally) {
        // Walks back from the end along one cheapest path. On ties a match or substitution is
        // taken before a deletion, and a deletion before an insertion, which decides what the
        // confusions show. For truth AB and read AXB it matches B, finds X inserted, then matches
        // A.
        for (size_t i = n, j = m; i > 0 || j > 0;) {
            if (i > 0 && j > 0 && d[i][j] == d[i - 1][j - 1] + (same(truth[i - 1], read[j - 1]) ? 0 : 1)) {
                Group g = GroupOf(truth[i - 1]);
                ++tally->groupTotal[g];
                if (same(truth[i - 1], read[j - 1])) ++tally->groupRight[g];
                else ++tally->confusions[{Utf8(truth[i - 1]), Utf8(read[j - 1])}];
                --i, --j;
            } else if (i > 0 && d[i][j] == d[i - 1][j] + 1) {
                ++tally->groupTotal[GroupOf(truth[i - 1])];
                ++tally->confusions[{Utf8(truth[i - 1]), ""}];
                --i;
            } else {
                // Reached when the truth is used up or neither step above explains the cost, so
                // the character read has no counterpart.
                ++tally->confusions[{"", Utf8(read[j - 1])}];
                --j;
            }
        }
    }
    return d[n][m];
}

std::vector<std::vector<char32_t>> ReadSentences(const std::string& path, int32_t count) {
    std::ifstream in(path);
    if (!in) throw InputError(path, "cannot open (the build makes it: cmake --build build --target corpus)");
    std::vector<std::vector<char32_t>> sentences;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::optional<std::vector<char32_t>> points = DecodeUtf8(line);
        if (!points) throw InputError(path, "a line is not UTF-8");
        sentences.push_back(*points);
    }
    // An even spread of count lines over the file.
    if (count <= 0 || sentences.size() <= static_cast<size_t>(count)) return sentences;
    std::vector<std::vector<char32_t>> chosen;
    // 500 sentences and a count of 200 give indices 0, 2, 5, 7 and so on. As there are more
    // sentences than count, none is taken twice.
    for (int32_t k = 0; k < count; ++k) chosen.push_back(sentences[k * sentences.size() / count]);
    return chosen;
}

std::string ToUtf8(const std::vector<char32_t>& points) {
    std::string text;
    for (char32_t p : points) AppendUtf8(text, p);
    return text;
}

struct Options {
    std::string model = DefaultModelDirectory();
    std::string sentences = OVILEN_EVAL_LINES;
    std::vector<std::string> fonts;
    int32_t pixelSize = 32;
    int32_t lines = 200;
    int32_t worst = 3;
    int32_t confusions = 20;
    std::vector<bool> directions = {false, true};  // vertical?
    std::vector<bool> conditions = {false, true};  // degraded?
    bool tesseract = true;
    std::optional<ContextWeights> weights;
};

// Text that std::stod cannot read as a number throws, which main reports with status 1 and not as
// a usage error.
std::vector<double> Numbers(const std::string& text) {
    std::vector<double> numbers;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) numbers.push_back(std::stod(item));
    return numbers;
}

// An option that needs a value but comes last matches no branch and ends in the usage error.
// --font adds to the list, while the direction and condition switches replace theirs, so the last
// of each pair wins.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "--model" && hasValue) options.model = argv[++i];
        else if (argument == "--sentences" && hasValue) options.sentences = argv[++i];
        else if (argument == "--font" && hasValue) options.fonts.push_back(argv[++i]);
        else if (argument == "--size" && hasValue) options.pixelSize = std::max(8, std::atoi(argv[++i]));
        else if (argument == "--lines" && hasValue) options.lines = std::atoi(argv[++i]);
        else if (argument == "--worst" && hasValue) options.worst = std::max(0, std::atoi(argv[++i]));
        else if (argument == "--confusions" && hasValue) options.confusions = std::max(0, std::atoi(argv[++i]));
        else if (argument == "--horizontal") options.directions = {false};
        else if (argument == "--vertical") options.directions = {true};
        else if (argument == "--clean") options.conditions = {false};
        else if (argument == "--degraded") options.conditions = {true};
        else if (argument == "--no-tesseract") options.tesseract = false;
        else if (argument == "--weights" && hasValue) options.weights = ParseContextWeights(Numbers(argv[++i]));
        else throw UsageError("usage: ovilen-eval-lines [--model DIR] [--sentences FILE] [--lines N] [--font FILE]... "
                              "[--size PX] [--horizontal|--vertical] [--clean|--degraded] [--no-tesseract] "
                              "[--worst N] [--confusions N] [--weights W,...]");
    }
    // The default fonts are used only when no --font was given; they are not added to the chosen
    // ones.
    if (options.fonts.empty()) options.fonts.assign(std::begin(kDefaultFonts), std::end(kDefaultFonts));
    return options;
}

bool TesseractInstalled() { return std::system("tesseract --version >/dev/null 2>&1") == 0; }

// Tesseract's reading of each image, in one run over a list of them; its
// pages come out separated by form feeds.
std::vector<std::vector<char32_t>> RunTesseract(const std::vector<InkImage>& images, bool vertical, double& seconds) {
    // The process id keeps runs at the same time from writing over each other's images.
    fs::path dir = fs::temp_directory_path() / ("ovilen-eval-lines-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream list(dir / "list.txt");
    for (size_t k = 0; k < images.size(); ++k) {
        std::string path = (dir / (std::to_string(k) + ".pbm")).string();
        WritePbm(images[k], path);
        list << path << '\n';
    }
    // Closing writes out what is still buffered; Tesseract must find the whole list when it
    // starts.
    list.close();
    std::string command = "tesseract " + (dir / "list.txt").string() + " " + (dir / "out").string() +
                          (vertical ? " -l jpn_vert --psm 5" : " -l jpn --psm 7") + " >/dev/null 2>&1";
    // The time covers Tesseract's start and model load, shared out over all the lines, but not the
    // writing of the images.
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Sized before the run, so that a failed run, output that is not UTF-8 or missing pages leave
    // empty readings, which Score counts as every character missed.
    std::vector<std::vector<char32_t>> pages(images.size());
    if (status == 0) {
        std::ifstream in(dir / "out.txt");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::vector<char32_t> points = DecodeUtf8(text).value_or(std::vector<char32_t>{});
        size_t page = 0;
        for (char32_t c : points) {
            // A form feed after the last page raises page to pages.size(), so the bound is checked
            // before anything is stored.
            if (c == U'\f') ++page;
            else if (page < pages.size() && c != U' ' && c != U'\n' && c != U'\u3000') pages[page].push_back(c);
        }
    }
    fs::remove_all(dir);
    return pages;
}

struct LineResult {
    size_t errors;
    std::string truth, read;
};

// Scores one reader's texts of a set of lines.
Tally Score(const std::vector<RenderedLine>& lines, const std::vector<std::vector<char32_t>>& reads,
            const LookAlikeGroups& groups, double seconds, std::vector<LineResult>* worst) {
    Tally tally;
    tally.seconds = seconds;
    tally.lines = lines.size();
    for (size_t k = 0; k < lines.size(); ++k) {
        size_t errors = Align(lines[k].text, reads[k], Comparison{}, nullptr);
        tally.characters += lines[k].text.size();
        tally.errors += errors;
        // Only this second alignment gets the tally. Passing it to the exact one as well would
        // count every character twice in the groups and confusions.
        tally.lookAlikeErrors += Align(lines[k].text, reads[k], Comparison{&groups}, &tally);
        if (worst) worst->push_back(LineResult{errors, ToUtf8(lines[k].text), ToUtf8(reads[k])});
    }
    return tally;
}

void PrintTally(const char* name, const Tally& tally) {
    std::printf("  %-12s %6.2f %%  %6.2f %%", name, tally.Accuracy(), tally.LookAlikeAccuracy());
    for (int g = 0; g < kGroupCount; ++g) {
        // A group without characters in the truth has no percentage, so a dash stands in its
        // place.
        if (tally.groupTotal[g] == 0) std::printf("  %7s", "-");
        else std::printf("  %6.2f%%", 100.0 * tally.groupRight[g] / tally.groupTotal[g]);
    }
    std::printf("  %8.2f ms\n", 1000.0 * tally.seconds / std::max<size_t>(tally.lines, 1));
}

// The widths must follow those of PrintTally: a percentage with a space takes 8 places, one
// without takes 7, and the time with its unit takes 11.
void PrintHeader() {
    std::printf("  %-12s %8s  %8s", "reader", "exact", "alike");
    for (const char* name : kGroupNames) std::printf("  %7s", name);
    std::printf("  %11s\n", "per line");
}

// Borrows everything and owns nothing, so the session and the models in main must outlive it.
// latin may be null.
struct Readers {
    const ModelSession& session;
    const CharLm* lm;
    ContextWeights weights;
    const LatinModel* latin;
};

std::vector<std::vector<char32_t>> ReadAll(const std::vector<InkImage>& images, bool vertical, const Readers& readers,
                                           bool withContext, const std::string& font, double& seconds) {
    std::vector<std::vector<char32_t>> reads;
    auto start = std::chrono::steady_clock::now();
    LineContext context;
    if (withContext) context = LineContext{readers.lm, readers.weights, {}};
    // Set after the assignment above, which replaces the whole context and would drop it. The
    // Latin model thus serves both runs, and only the language model and its weights set them
    // apart.
    context.latinModel = readers.latin;
    for (const InkImage& image : images) {
        LineCells cells = CutLine(image, vertical);
        std::vector<char32_t> read;
        // A line in which no pieces were found still adds an empty reading below, or all later
        // readings would be scored against the wrong truth.
        if (!cells.pieces.empty()) read = *DecodeUtf8(ReadLine(image, cells, vertical, readers.session.mode(), font, context).text);
        std::erase(read, U' ');
        reads.push_back(std::move(read));
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return reads;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options = ParseOptions(argc, argv);
        std::vector<std::vector<char32_t>> sentences = ReadSentences(options.sentences, options.lines);
        LookAlikeGroups groups = LoadLookAlikeGroups(OVILEN_LOOKALIKE_GROUPS);
        ModelOptions modelOptions;
        modelOptions.directory = options.model;
        ModelSession session(modelOptions);
        std::optional<CharLm> lm = LoadLanguageModel(options.model);
        // The language model is required here, since the comparison with and without context would
        // mean nothing without it; the Latin model below is optional.
        if (!lm) throw InputError(options.model, std::string("no ") + kLanguageModelFile + " (cmake --build build --target lm)");
        std::optional<LatinModel> latin = LoadLatinModel(options.model);
        Readers readers{session, &*lm, options.weights.value_or(ContextWeights{}), latin ? &*latin : nullptr};
        bool tesseract = options.tesseract && TesseractInstalled();
        FT_Library library;
        if (FT_Init_FreeType(&library) != 0) throw InputError("FreeType", "cannot start");
        std::vector<uint16_t> turnedCodes = TurnedInColumns(LoadClassTable(OVILEN_CLASSES_TSV));
        Tally pooledContext, pooledPlain, pooledTesseract;
        for (const std::string& font : options.fonts) {
            FT_Face face;
            if (FT_New_Face(library, font.c_str(), 0, &face) != 0) throw InputError(font, "cannot open the font");
            for (bool vertical : options.directions)
                for (bool degraded : options.conditions) {
                    std::vector<RenderedLine> lines;
                    std::vector<InkImage> images;
                    for (size_t k = 0; k < sentences.size(); ++k) {
                        lines.push_back(vertical ? RenderColumn(face, sentences[k], options.pixelSize, turnedCodes)
                                                 : RenderLine(face, sentences[k], options.pixelSize));
                        // The seed depends on the sentence and the direction but not on the font,
                        // so line k gets the same threshold in every font.
                        images.push_back(InkOf(lines.back().canvas, degraded, MixSeed(1, k, vertical, 0)));
                    }
                    double seconds = 0;
                    std::vector<LineResult> results;
                    auto read = ReadAll(images, vertical, readers, true, font, seconds);
                    Tally withContext = Score(lines, read, groups, seconds, &results);
                    read = ReadAll(images, vertical, readers, false, font, seconds);
                    Tally plain = Score(lines, read, groups, seconds, nullptr);
                    std::printf("%s, %s, %s: %zu lines, %zu characters\n", fs::path(font).filename().c_str(),
                                vertical ? "vertical" : "horizontal", degraded ? "degraded" : "clean", lines.size(),
                                withContext.characters);
                    PrintHeader();
                    PrintTally("ovilen", withContext);
                    PrintTally("--no-context", plain);
                    pooledContext.Add(withContext);
                    pooledPlain.Add(plain);
                    if (tesseract) {
                        read = RunTesseract(images, vertical, seconds);
                        Tally peer = Score(lines, read, groups, seconds, nullptr);
                        PrintTally("tesseract", peer);
                        pooledTesseract.Add(peer);
                    }
                    // Stable sorting leaves lines with equally many errors in the order of the
                    // sentences, so the output does not vary between runs.
                    std::stable_sort(results.begin(), results.end(),
                                     [](const LineResult& a, const LineResult& b) { return a.errors > b.errors; });
                    // The results are sorted, so the first line without errors ends the list even
                    // when fewer than options.worst were printed.
                    for (int32_t k = 0; k < options.worst && k < static_cast<int32_t>(results.size()) && results[k].errors > 0; ++k)
                        std::printf("    %zu errors: %s\n              %s\n", results[k].errors, results[k].truth.c_str(),
                                    results[k].read.c_str());
                }
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
        std::printf("pooled: %zu lines, %zu characters\n", pooledContext.lines, pooledContext.characters);
        PrintHeader();
        PrintTally("ovilen", pooledContext);
        PrintTally("--no-context", pooledPlain);
        if (tesseract) PrintTally("tesseract", pooledTesseract);
        std::vector<std::pair<size_t, std::pair<std::string, std::string>>> confusions;
        for (const auto& [pair, count] : pooledContext.confusions) confusions.push_back({count, pair});
        // Pairs with the same count stay in the order of the map, sorted by truth and then by
        // reading.
        std::stable_sort(confusions.begin(), confusions.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::printf("most frequent confusions of ovilen (look-alikes as one; truth -> read):\n");
        for (int32_t k = 0; k < options.confusions && k < static_cast<int32_t>(confusions.size()); ++k) {
            const auto& [truth, read] = confusions[k].second;
            std::printf("  %5zu  %s -> %s\n", confusions[k].first, truth.empty() ? "(none)" : truth.c_str(),
                        read.empty() ? "(none)" : read.c_str());
        }
    } catch (const UsageError& error) {
        // Status 2 marks a wrong command line, while failures during the run end with 1.
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ovilen-eval-lines: %s\n", error.what());
        return 1;
    }
    return 0;
}
