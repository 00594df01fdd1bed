// Half-width Latin of a line read again by the Latin recogniser. The
// library's classes hold Latin only as full-width forms, squeezed into its
// square: a narrow proportional letter, or two, comes out as a kanji (in as
// 皿, tw as 加) or a wrong letter. Runs that the first reading and the
// geometry show to be half-width Latin are handed to the Latin path and
// their characters replaced by its glyphs; a kanji never is.
#pragma once
#include <cstdint>
#include <vector>

#include "image/ink_image.h"
#include "latin/latin_model.h"
#include "latin/latin_reading.h"
#include "session/cell_recognizer.h"

// A glyph is read well at this distance at most, fairly at the second:
// letters of the held-out faces read right at 30 to 150, kana read as
// Latin at 80 to 330.
inline constexpr float kReadWell = 100.0f, kReadFairly = 160.0f;
// Half-width letters' centres stand 0.25 to 0.75 ems apart, full-width
// forms' an em.
inline constexpr double kHalfAdvance = 0.8;

// A candidate of the Latin recogniser: the code as the line reads it, and
// the distance of shape and place.
struct LatinChoice {
    uint16_t code;
    float distance;
};

// A character of a line as read: by the library (answer) or by the Latin
// recogniser (latin, nearest first).
struct LineCharacter {
    uint16_t code;
    CellBox box;  // its cell: its columns, the band's rows
    CellBox ink;  // empty (right <= left) when none
    const CellAnswer* answer = nullptr;
    std::vector<LatinChoice> latin;
};

// The em of a line across that holds Latin alone, by the height of its
// capitals, digits and ascenders: more Latin forms than kana and kanji, and
// no kana or kanji the library read clearly (what it reads in a word of
// capitals cut badly it reads unsure: PGDATA as ＰＧＤ用済). The band of
// such a line is only as high as its tallest letters, and its half-width
// capitals, set 0.6 to 0.75 ems apart, stood a band apart, as full-width
// forms stand. Else the line's pitch.
double LatinLineEm(const std::vector<LineCharacter>& characters, double pitch);

// The characters with the half-width Latin runs among them read again;
// pitch is the line's em.
std::vector<LineCharacter> ReadLatinRuns(const InkImage& image, std::vector<LineCharacter> characters, double pitch,
                                         LatinShapes& shapes);

// The en dash the Latin recogniser read is taken for a hyphen unless it
// stands between digits: the two differ only in length, which faces vary
// (the hyphens of the evaluation lines read as en dashes in 14 lines), and
// an en dash stands between numbers (10–20) where a hyphen joins words.
void HyphensForDashes(std::vector<LineCharacter>& read);

// Each ligature the Latin recogniser read (ﬀ ﬁ ﬂ ﬃ ﬄ) as the letters it
// stands for, the ligature's ink shared among them along the line (down it
// where vertical): the text holds the letters, the print one glyph.
void SpellLigatures(std::vector<LineCharacter>& read, bool vertical);

// An I or 1 at the end of a word, after two small letters at least, whose
// reading had l all but as near, is that l; words run down the column
// where vertical.
void EllsAtWordEnds(std::vector<LineCharacter>& read, bool vertical);

// A character the library read first and clearly as Ｑ, which the line
// took for O, o or 0, is that Q: only its tail tells them apart, and the
// library saw it.
void TailedQs(std::vector<LineCharacter>& read);

// The last of reading Latin, in the line's runs and in the sideways words
// alike: hyphens for the dashes, then the ligatures spelt, then the l at
// the ends of words and the Qs.
void FinishLatin(std::vector<LineCharacter>& read, bool vertical);

// The code the line reads a Latin class as: the full-width form of ASCII,
// which the print stage prints as ASCII where the page sets it half width;
// the other signs as themselves.
uint16_t LatinCode(uint16_t classCode);
