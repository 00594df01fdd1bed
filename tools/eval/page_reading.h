// Reading a set page as `ovilen read` reads it, and reading its lines one
// by one from the boxes its setting knows: what the layout adds to or
// loses from reading.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/owned_pix.h"
#include "lines/line_reader.h"
#include "page_setting.h"

struct PageRead {
    std::string text;  // one line of text per line found, in reading order
    int32_t lines = 0;
    int32_t verticalLines = 0;
};

// The grey page read by the command's page reader, with no direction
// given, the model loaded in mode, the lines read in context.
PageRead ReadSetPage(const OwnedPix& grey, int32_t mode, const LineContext& context);

// The text of each of lines, cut by its box from the grey page, turned
// by turnDegrees (clockwise), turned back and binarised as the page reader
// turns back and binarises a page it finds so turned.
std::string ReadSetLines(const OwnedPix& grey, float turnDegrees, const std::vector<SetLine>& lines, int32_t mode,
                         const LineContext& context);
