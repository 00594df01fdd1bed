// A picture of misread characters: each render as it was recognised (black)
// beside the character that came back (red), drawn with another font.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "evaluation.h"
#include "render/render.h"

// answerFont draws the answers; verticalCodes are the codes that have a
// vertical-only class, drawn turned when the answer was read in vertical
// text. Throws std::runtime_error when the file cannot be written.
void WriteMisreadSheet(const std::string& path, const std::vector<Misread>& misreads, const Font& answerFont,
                       const std::set<uint16_t>& verticalCodes);
