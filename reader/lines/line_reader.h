// Reading a line of print: the pieces of the line grouped into characters
// and each read as text. Without a language model, the grouping whose
// recognition distances sum least, each group its best candidate corrected
// by the ink's place in the line; with one, a beam search over every
// grouping the pitch allows, every candidate and the twins of its shape,
// scored by recognition, geometry and the model together.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lm/char_lm.h"
#include "image/ink_image.h"
#include "latin/latin_model.h"
#include "latin/latin_reading.h"
#include "lines/latin_print.h"
#include "lines/line_cells.h"
#include "lines/line_search.h"
#include "session/cell_recognizer.h"

// The language model's file, beside the recognition model's.
inline constexpr const char* kLanguageModelFile = "jpchars.lm";

// The grouping of the pieces into characters, as (first, last) piece
// pairs in reading order, whose costs sum least among the groupings the
// pitch allows; cost(first, last) is the cost of one group.
std::vector<std::pair<size_t, size_t>> ChooseGroups(const LineCells& line,
                                                    const std::function<double(size_t, size_t)>& cost);

// The weights from a list: lm, distance, geometry, twin, character, clear, beam;
// the ones left out keep their defaults. Throws UsageError when too many.
ContextWeights ParseContextWeights(const std::vector<double>& values);

// The language model and its weights; without a model, the line is read
// without context.
struct LineContext {
    const CharLm* lm = nullptr;
    ContextWeights weights;
    // The text just before the line (UTF-8), which the line goes on from:
    // the previous line of its block on a page. Empty at the start of text.
    std::string before;
    // How the line prints Latin letters, digits and signs.
    LatinWidth latin = LatinWidth::automatic;
    // The Latin recogniser that reads half-width Latin again; without one,
    // the library's reading stands.
    const LatinModel* latinModel = nullptr;
    // The cells the page has read so far, and the shapes of its Latin
    // glyphs measured (for latinModel), which the line reads from too;
    // without them, the line reads its own.
    RecognizedCells* recognized = nullptr;
    LatinShapes* latinShapes = nullptr;
};

// One candidate of a character, as the recogniser ranked it.
struct CharacterCandidate {
    std::string text;  // UTF-8
    uint16_t code;
    int16_t distance;
};

// One character read: the text chosen (which may differ from the first
// candidate where the line settles it, and is ASCII where the print sets
// Latin half width), its cell in the line image, and the recogniser's
// candidates and flags for that cell. A space between words is a
// character " " of its own, its cell the gap, without candidates.
struct CharacterReading {
    std::string text;  // UTF-8
    CellBox box;
    std::vector<CharacterCandidate> candidates;
    bool clearOfFourth = false;
    bool clearOfSecond = false;
};

struct LineReading {
    std::string text;  // UTF-8, the characters' texts joined
    std::vector<CharacterReading> characters;  // in reading order
};

// The text of the line, with the model loaded in mode. Throws InputError
// naming file when the library fails on a cell.
LineReading ReadLine(const InkImage& image, const LineCells& line, bool vertical, int32_t mode,
                     const std::string& file, const LineContext& context = {});

// The language model in directory, when there is one.
std::optional<CharLm> LoadLanguageModel(const std::string& directory);
// The Latin recogniser in directory, when there is one.
std::optional<LatinModel> LoadLatinModel(const std::string& directory);
