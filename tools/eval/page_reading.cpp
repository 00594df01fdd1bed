/*
 * Reads the same set page in two ways. One way hands the grey image to the page reader and joins
 * the lines it finds. The other binarises the page, turns it back if needed, and reads each known
 * box in the order given, carrying text from line to line. Both end every line with a newline.
 */
#include "page_reading.h"

#include "image/binarize.h"
#include "image/ink_image.h"
#include "layout/page_layout.h"
#include "lines/line_cells.h"
#include "lines/line_reader.h"
#include "page/page_reader.h"

PageRead ReadSetPage(const OwnedPix& grey, int32_t mode, const LineContext& context) {
    PageOptions options;
    options.mode = mode;
    options.context = context;
    PageRead read;
    for (const BlockResult& block : ReadPage(grey, "page", 0, options).blocks)
        for (const LineResult& line : block.lines) {
            read.text += line.reading.text + "\n";
            ++read.lines;
            // The flag adds 1 for each line of a vertical block, so this counts lines, not blocks.
            read.verticalLines += block.vertical;
        }
    return read;
}

std::string ReadSetLines(const OwnedPix& grey, float turnDegrees, const std::vector<SetLine>& lines, int32_t mode,
                         const LineContext& context) {
    PageOptions options;
    BinarizedPage given = BinarizePage(grey.get(), options.threshold, options.binarization);
    OwnedPix binary = std::move(given.ink);
    if (turnDegrees != 0.0f) {
        // Measured on the ink while it is still turned, because turning back needs the size first.
        int32_t characterSize = AnalysePage(binary.get(), TextDirection::Automatic).characterSize;
        binary = TurnBackPage(grey.get(), given, turnDegrees, characterSize, options).ink;
    }
    std::string text;
    // Each line goes on from the one before it in the same direction, as
    // the lines of a block do when the page is read.
    LineContext carried = context;
    bool vertical = false;
    for (const SetLine& line : lines) {
        InkImage ink = InkImageOf(binary.get(), PixelRect{line.box.left, line.box.top, line.box.right, line.box.bottom});
        LineCells cells = CutLine(ink, line.vertical);
        // Text read in the other direction is no lead-in for this line.
        if (line.vertical != vertical) carried.before.clear();
        vertical = line.vertical;
        // A box without pieces still yields an empty line and leaves the next line no preceding
        // text.
        std::string read = cells.pieces.empty() ? std::string{} : ReadLine(ink, cells, line.vertical, mode, "page", carried).text;
        carried.before = read;
        text += read + "\n";
    }
    return text;
}
