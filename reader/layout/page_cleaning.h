// Pieces of ink, the size of the page's characters, and specks of noise.
#pragma once
#include <vector>

#include "page_layout.h"

// The boxes of the 8-connected pieces of ink of page.
std::vector<LayoutBox> InkComponents(Pix* page);

// The larger side of a typical character: the median of the pieces'
// larger sides, each piece counted as often as its side is long (but no
// more than the piece at the 90th percentile: a table's grid is no heavier
// than a character), so that the fragments grain leaves of a hairline weigh
// little beside whole kana and the full-height parts of kanji; rules
// (pieces a dozen times longer than wide) left out. 0 with no piece left.
int32_t CharacterSize(const std::vector<LayoutBox>& components);

// The character size of page, whose pieces are components: as
// CharacterSize of the pieces no longer than the page's shorter side (an
// image of one line is about as high as its characters).
int32_t PageCharacterSize(Pix* page, const std::vector<LayoutBox>& components);

// Clears in page the pieces too small for any mark of characters of
// characterSize that stand apart from larger ink. pieces: the boxes of the
// page's pieces, as InkComponents gives them. True when it cleared any ink.
bool ClearSpecks(Pix* page, int32_t characterSize, const std::vector<LayoutBox>& pieces);
