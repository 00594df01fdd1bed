// ovilen-eval-lines: how well `ovilen read` reads lines of real sentences.
// Sets each sentence from each evaluation font with FreeType (coverage
// above one half is ink): horizontally with the advances the font gives,
// or with --vertical down a column of em boxes, the brackets and the long
// vowel mark turned as vertical setting turns them. Cuts and recognises it
// with the code of `ovilen read` and prints per font the share of
// characters cut into their own cell and the character accuracy
// (1 - edit distance / characters), with the worst lines.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "classes/class_table.h"
#include "errors.h"
#include "line_cells.h"
#include "line_reader.h"
#include "model_session.h"
#include "text/utf8.h"

namespace {

constexpr const char* kDefaultFonts[] = {
    "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf",
    "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf",
};
constexpr int32_t kMargin = 8;
constexpr uint8_t kInkCoverage = 128;

// The top of the em box above the baseline, in ems, as Japanese fonts set it.
constexpr int32_t kEmTopPerMille = 880;

struct RenderedLine {
    InkImage image;
    std::vector<char32_t> text;
    std::vector<std::pair<int32_t, int32_t>> advances;  // each character's [start, end) column (row, vertical)
};

// Characters set turned in vertical text: the classes the model has only
// in that form.
std::vector<uint16_t> TurnedInColumns() {
    std::vector<uint16_t> codes;
    for (const ClassEntry& entry : LoadClassTable(OVILEN_CLASSES_TSV).main)
        if (entry.direction == Direction::Vertical && entry.rotated) codes.push_back(entry.code);
    return codes;
}

// Sets the glyph's coverage into image with its top-left pixel at (left,
// top), turned 90 degrees clockwise when turned.
void DrawGlyph(const FT_Bitmap& bitmap, bool turned, int32_t left, int32_t top, InkImage& image) {
    for (uint32_t r = 0; r < bitmap.rows; ++r)
        for (uint32_t c = 0; c < bitmap.width; ++c) {
            if (bitmap.buffer[r * bitmap.pitch + c] < kInkCoverage) continue;
            int32_t x = left + static_cast<int32_t>(turned ? bitmap.rows - 1 - r : c);
            int32_t y = top + static_cast<int32_t>(turned ? c : r);
            if (x >= 0 && y >= 0 && x < image.width && y < image.height) image.SetInk(x, y);
        }
}

RenderedLine RenderColumn(FT_Face face, const std::vector<char32_t>& text, int32_t em,
                          const std::vector<uint16_t>& turnedCodes) {
    FT_Set_Pixel_Sizes(face, 0, em);
    RenderedLine line;
    line.image = MakeInkImage(em + 2 * kMargin, em * static_cast<int32_t>(text.size()) + 2 * kMargin);
    line.text = text;
    int32_t emTop = em * kEmTopPerMille / 1000;
    for (size_t k = 0; k < text.size(); ++k) {
        int32_t boxTop = kMargin + em * static_cast<int32_t>(k);
        line.advances.push_back({boxTop, boxTop + em});
        if (FT_Load_Char(face, text[k], FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        int32_t advance = static_cast<int32_t>((glyph->advance.x + 32) >> 6);
        // The glyph's place in its em box, centred across the column.
        int32_t x = (em - advance) / 2 + glyph->bitmap_left, y = emTop - glyph->bitmap_top;
        bool turned = std::find(turnedCodes.begin(), turnedCodes.end(), text[k]) != turnedCodes.end();
        if (turned) {
            int32_t rows = static_cast<int32_t>(glyph->bitmap.rows);
            DrawGlyph(glyph->bitmap, true, kMargin + em - (y + rows), boxTop + x, line.image);
        } else {
            DrawGlyph(glyph->bitmap, false, kMargin + x, boxTop + y, line.image);
        }
    }
    return line;
}

RenderedLine RenderLine(FT_Face face, const std::vector<char32_t>& text, int32_t pixelSize) {
    FT_Set_Pixel_Sizes(face, 0, pixelSize);
    int32_t ascender = static_cast<int32_t>(face->size->metrics.ascender >> 6);
    int32_t descender = static_cast<int32_t>(-(face->size->metrics.descender >> 6));
    int32_t width = 2 * kMargin, height = ascender + descender + 2 * kMargin;
    for (char32_t c : text)
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) width += static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
    RenderedLine line;
    line.image = MakeInkImage(width, height);
    line.text = text;
    int32_t pen = kMargin, baseline = kMargin + ascender;
    for (char32_t c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        DrawGlyph(glyph->bitmap, false, pen + glyph->bitmap_left, baseline - glyph->bitmap_top, line.image);
        int32_t advance = static_cast<int32_t>((glyph->advance.x + 32) >> 6);
        line.advances.push_back({pen, pen + advance});
        pen += advance;
    }
    return line;
}

// Full-width Latin letters and digits read as their ASCII forms, and the
// lower-case letters the model keeps only as capitals as those.
char32_t Fold(char32_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
    if (c == 'c' || c == 'o' || c == 's' || c == 'v' || c == 'w' || c == 'x' || c == 'z') c -= 0x20;
    return c;
}

size_t EditDistance(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (Fold(a[i - 1]) == Fold(b[j - 1]) ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// Characters cut into a cell of their own: exactly one cell has its centre
// in the character's advance, and that cell lies within the advance give
// or take a tenth of the pitch.
int32_t CharactersCutAlone(const RenderedLine& line, const std::vector<CharacterReading>& characters, int32_t pitch,
                           bool vertical) {
    int32_t alone = 0, slack = pitch / 10;
    for (const auto& [start, end] : line.advances) {
        int32_t inside = 0;
        bool within = false;
        for (const CharacterReading& character : characters) {
            const CellBox& cell = character.box;
            int32_t first = vertical ? cell.top : cell.left, after = vertical ? cell.bottom : cell.right;
            int32_t centre2 = first + after - 1;
            if (centre2 < 2 * start || centre2 >= 2 * end) continue;
            ++inside;
            within = first >= start - slack && after <= end + slack;
        }
        alone += inside == 1 && within;
    }
    return alone;
}

std::vector<std::vector<char32_t>> ReadSentences(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw InputError(path, "cannot open");
    std::vector<std::vector<char32_t>> sentences;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::optional<std::vector<char32_t>> points = DecodeUtf8(line);
        if (!points) throw InputError(path, "a line is not UTF-8");
        sentences.push_back(*points);
    }
    return sentences;
}

std::string ToUtf8(const std::vector<char32_t>& points) {
    std::string text;
    for (char32_t p : points) AppendUtf8(text, p);
    return text;
}

struct Options {
    std::string model = DefaultModelDirectory();
    std::string sentences = OVILEN_EVAL_SENTENCES;
    std::vector<std::string> fonts;
    int32_t pixelSize = 32;
    int32_t worst = 5;
    bool vertical = false;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "--model" && hasValue) options.model = argv[++i];
        else if (argument == "--sentences" && hasValue) options.sentences = argv[++i];
        else if (argument == "--font" && hasValue) options.fonts.push_back(argv[++i]);
        else if (argument == "--size" && hasValue) options.pixelSize = std::max(8, std::atoi(argv[++i]));
        else if (argument == "--worst" && hasValue) options.worst = std::max(0, std::atoi(argv[++i]));
        else if (argument == "--vertical") options.vertical = true;
        else throw UsageError("usage: ovilen-eval-lines [--model DIR] [--sentences FILE] [--font FILE]... "
                              "[--size PX] [--worst N] [--vertical]");
    }
    if (options.fonts.empty()) options.fonts.assign(std::begin(kDefaultFonts), std::end(kDefaultFonts));
    return options;
}

struct LineScore {
    size_t errors;
    std::string truth, read;
};

void EvaluateFont(FT_Library library, const std::string& font, const Options& options,
                  const std::vector<std::vector<char32_t>>& sentences, const ModelSession& session,
                  const std::vector<uint16_t>& turnedCodes) {
    FT_Face face;
    if (FT_New_Face(library, font.c_str(), 0, &face) != 0) throw InputError(font, "cannot open the font");
    size_t characters = 0, errors = 0, alone = 0;
    std::vector<LineScore> lines;
    for (const std::vector<char32_t>& sentence : sentences) {
        RenderedLine line = options.vertical ? RenderColumn(face, sentence, options.pixelSize, turnedCodes)
                                             : RenderLine(face, sentence, options.pixelSize);
        LineCells cells = CutLine(line.image, options.vertical);
        LineReading reading = ReadLine(line.image, cells, options.vertical, session.mode(), font);
        alone += CharactersCutAlone(line, reading.characters, cells.pitch, options.vertical);
        const std::string& read = reading.text;
        size_t lineErrors = EditDistance(sentence, *DecodeUtf8(read));
        characters += sentence.size();
        errors += lineErrors;
        lines.push_back(LineScore{lineErrors, ToUtf8(sentence), read});
    }
    FT_Done_Face(face);
    std::printf("%s at %d px, %s: %zu lines, %zu characters\n", font.c_str(), options.pixelSize,
                options.vertical ? "vertical" : "horizontal", sentences.size(), characters);
    std::printf("  cut into their own cell: %.2f %%\n", 100.0 * alone / characters);
    std::printf("  character accuracy:      %.2f %% (%zu errors)\n", 100.0 * (1.0 - double(errors) / characters),
                errors);
    std::stable_sort(lines.begin(), lines.end(), [](const LineScore& a, const LineScore& b) { return a.errors > b.errors; });
    for (int32_t k = 0; k < options.worst && k < static_cast<int32_t>(lines.size()) && lines[k].errors > 0; ++k)
        std::printf("  %zu errors: %s\n             %s\n", lines[k].errors, lines[k].truth.c_str(), lines[k].read.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options = ParseOptions(argc, argv);
        std::vector<std::vector<char32_t>> sentences = ReadSentences(options.sentences);
        ModelOptions modelOptions;
        modelOptions.directory = options.model;
        ModelSession session(modelOptions);
        FT_Library library;
        if (FT_Init_FreeType(&library) != 0) throw InputError("FreeType", "cannot start");
        std::vector<uint16_t> turnedCodes = TurnedInColumns();
        for (const std::string& font : options.fonts)
            EvaluateFont(library, font, options, sentences, session, turnedCodes);
        FT_Done_FreeType(library);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ovilen-eval-lines: %s\n", error.what());
        return 1;
    }
    return 0;
}
