// Ink that is not text: specks of noise and ruled lines.
#pragma once
#include <vector>

#include "page_layout.h"

// The boxes of the 8-connected pieces of ink of page.
std::vector<LayoutBox> InkComponents(Pix* page);

// The larger side of a typical character: the upper quartile of the
// pieces' larger sides, which is a whole kana or the full height of a
// kanji's parts while punctuation and marks stay below it. 0 with no ink.
int32_t CharacterSize(const std::vector<LayoutBox>& components);

// Clears in page the pieces too small for any mark of characters of
// characterSize, and every straight horizontal or vertical run of ink a
// few characters long: rules, frames and underlines.
void ClearSpecksAndRules(Pix* page, int32_t characterSize);

// Clears the pieces of ink no larger than a couple of pixels, which no
// text at a readable size is made of.
void ClearNoise(Pix* page);
