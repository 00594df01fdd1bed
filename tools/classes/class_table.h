// The class numbering of the model: which character each class number of
// the main and the extended inventory stands for, in which writing
// direction it is valid, and whether it is drawn turned sideways.
//
//   ClassTable table = LoadClassTable(OVILEN_CLASSES_TSV);  // throws on bad input
//   for (const std::string& v : CheckClassTable(table)) ...  // empty when sound
//
// The file has one line per class, set<TAB>index<TAB>U+XXXX<TAB>direction
// <TAB>render<TAB>char, '#' lines are comments. See tools/data/classes.tsv.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/model_store.h"

enum class Direction { Both, Horizontal, Vertical };

struct ClassEntry {
    int index;
    uint16_t code;
    Direction direction;  // Horizontal: charset bit 0 clear only; Vertical: set only
    bool rotated;         // the glyph turned 90 degrees clockwise, as vertical setting does
};

struct ClassTable {
    std::vector<ClassEntry> main;  // 3259 classes, in class order
    std::vector<ClassEntry> ext;   // 3394 classes of the extended inventory
};

// Reads a class table. Throws std::runtime_error naming the line for a line
// that is malformed, a set or index out of order, or an unknown direction or
// render.
ClassTable LoadClassTable(const std::string& path);

// The codes of the main classes set turned in vertical text: those the
// model has only in that form.
std::vector<uint16_t> TurnedInColumns(const ClassTable& table);

// Every violation of the numbering rules that the library relies on, one
// message each; empty when the table is sound.
std::vector<std::string> CheckClassTable(const ClassTable& table);

// Two different kana that differ only in their voicing mark (は ば ぱ, ウ ヴ).
bool DifferOnlyInMark(uint16_t a, uint16_t b);

// Two classes whose shapes differ only in their voicing mark: as
// DifferOnlyInMark, with the katakana ヘ ベ ペ taken for the hiragana they
// look like (べ and ペ are rivals).
bool MarkRivals(uint16_t a, uint16_t b);

// The voicing mark a kana carries: none (は, and every other code), the
// voiced mark (ば, ヴ) or the semi-voiced one (ぱ).
enum class KanaMark { None, Voiced, SemiVoiced };
KanaMark MarkOf(uint16_t code);

// The number of classes scored by the diagonal model, as written into the
// model files.
inline constexpr int kDiagonalClassCount = 700;
inline constexpr int kMainClassCount = kClassCount;
