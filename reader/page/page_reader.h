// Reading whole pages: each page binarised, laid out into blocks of lines
// (columns, when vertical) in reading order, and each line read.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/binarize.h"
#include "image/owned_pix.h"
#include "layout/page_layout.h"
#include "lines/line_reader.h"

// A line (a column, vertical) as read, its box and its characters' boxes
// in the page as given (a page the layout straightened has its boxes turned
// back and bounded).
// Ruby read beside a line: its box and text, left out of the line's.
struct RubyResult {
    CellBox box;
    std::string text;
};

struct LineResult {
    CellBox box;
    LineReading reading;
    std::vector<RubyResult> ruby;  // in reading order
};

struct BlockResult {
    CellBox box;
    bool vertical = false;
    std::vector<LineResult> lines;  // in reading order
};

// Ink that is not text, left out of the text: its kind and its box in the
// page as given.
struct RegionResult {
    RegionKind kind = RegionKind::Separator;
    CellBox box;
};

struct PageResult {
    std::string file;
    int32_t page = 0;  // within the file, from 0
    int32_t width = 0;
    int32_t height = 0;
    std::vector<BlockResult> blocks;  // in reading order; none on a page without text
    std::vector<RegionResult> regions;  // top to bottom
};

struct PageOptions {
    std::optional<int32_t> threshold;
    Binarization binarization = Binarization::automatic;
    TextDirection direction = TextDirection::Automatic;
    int32_t mode = 0;  // the mode the model was loaded in
    LineContext context;  // the language model the lines are read with, if any
};

// The grey or colour page image turned back by skewDegrees as TurnBack
// turns it, sharpened where its print is small, strongly where it is
// smaller still and grain, BinarizePage's measure of the page, finds its
// paper smooth: characterSize is the size the layout found on the page as
// given. A page of the smallest print sharpened comes with Otsu's
// threshold of its grey before the mask, for BinarizeTurnedBack.
struct TurnedBackGrey {
    OwnedPix image;
    std::optional<int32_t> unsharpened;
};
TurnedBackGrey TurnBackGrey(const Pix* image, float skewDegrees, int32_t characterSize, std::optional<double> grain);

// The grey or colour page image turned back by TurnBackGrey and binarised
// again as options have it, its paper judged as on the page as given
// (given, BinarizePage's): the straightened image and its ink.
struct TurnedBackPage {
    OwnedPix image;
    OwnedPix ink;
};
TurnedBackPage TurnBackPage(const Pix* image, const BinarizedPage& given, float skewDegrees, int32_t characterSize,
                            const PageOptions& options);

// Reads page number page of file. Throws InputError naming file when the
// library fails on a character.
PageResult ReadPage(const OwnedPix& image, const std::string& file, int32_t page, const PageOptions& options);
