// Reading a binary page as `ovilen read` does, through the layout and the
// line reader, and reading the lines of a set page one by one from the
// boxes its setting knows: what the layout adds to or loses from reading.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "layout/page_layout.h"
#include "page_setting.h"

struct PageRead {
    std::string text;      // one line of text per line found, in reading order
    int32_t blocks = 0;
    int32_t lines = 0;
    int32_t verticalLines = 0;
    float skewDegrees = 0.0f;
};

// The page's text as the layout finds its lines, with the model loaded in
// mode.
PageRead ReadPage(Pix* binaryPage, TextDirection forced, int32_t mode);

// The text of each of lines, cut from binaryPage by its box.
std::string ReadLinesOneByOne(Pix* binaryPage, const std::vector<SetLine>& lines, int32_t mode);
