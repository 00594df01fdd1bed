/*
 * Writes a page as tab-separated rows, each level's own row before those of the levels inside it:
 * TsvPage calls BlockRows for each block, and that calls LineRows for each line. The place in the
 * page travels down as a RowPlace passed by value, so numbers set at an inner level never reach
 * the caller's copy.
 */
#include "output/line_words.h"
#include "output/page_output.h"

namespace {

// The numbers of a row: page, block, paragraph, line and word, 0 for the
// levels above the row's.
struct RowPlace {
    std::string page;
    size_t block = 0, paragraph = 0, line = 0, word = 0;
};

// The order of the fields must match TsvHeader's columns. Boxes become a corner and a size here:
// left 10 and right 110 give a width of 100.
std::string Row(int level, const RowPlace& at, const CellBox& box, int32_t confidence, const std::string& text) {
    std::string row = std::to_string(level);
    auto field = [&row](const std::string& value) { row.append("\t").append(value); };
    field(at.page);
    for (size_t number : {at.block, at.paragraph, at.line, at.word}) field(std::to_string(number));
    for (int32_t value : {box.left, box.top, box.right - box.left, box.bottom - box.top}) field(std::to_string(value));
    field(std::to_string(confidence));
    field(text);
    return row + "\n";
}

std::string LineRows(const LineResult& line, RowPlace at) {
    // Written while at.word is still 0, which marks the row as the line's own.
    std::string rows = Row(4, at, line.box, -1, "");
    std::vector<LineWord> words = LineWords(line);
    for (size_t w = 0; w < words.size(); ++w) {
        at.word = w + 1;
        rows += Row(5, at, words[w].box, words[w].confidence, words[w].text);
    }
    return rows;
}

// Each block is one paragraph.
std::string BlockRows(const BlockResult& block, RowPlace at) {
    // The block's row must come before the paragraph is set to 1; the paragraph's row then repeats
    // the block's box.
    std::string rows = Row(2, at, block.box, -1, "");
    at.paragraph = 1;
    rows += Row(3, at, block.box, -1, "");
    for (size_t l = 0; l < block.lines.size(); ++l) {
        at.line = l + 1;
        rows += LineRows(block.lines[l], at);
    }
    return rows;
}

}  // namespace

std::string TsvHeader() {
    return "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";
}

std::string TsvPage(const PageResult& page, const std::string& number) {
    // Only the page is given; the other numbers start at 0, as the page's row needs. A page
    // without blocks still gets that row.
    RowPlace at{number};
    std::string rows = Row(1, at, CellBox{0, 0, page.width, page.height}, -1, "");
    for (size_t b = 0; b < page.blocks.size(); ++b) {
        at.block = b + 1;
        rows += BlockRows(page.blocks[b], at);
    }
    return rows;
}
