/*
 * Writes pages as ALTO XML, in which pages hold blocks, blocks hold lines, and lines hold words
 * with the spaces between them. AltoBegin opens the document and its Layout element, AltoPage adds
 * one page and AltoEnd closes both, so they must be called in that order. Blocks, lines and words
 * extend the id passed down to them by their own number, counted from 1.
 */
#include <algorithm>

#include "output/line_words.h"
#include "output/page_output.h"
#include "output/xml_text.h"

namespace {

std::string Position(const CellBox& box) {
    return " HPOS=\"" + std::to_string(box.left) + "\" VPOS=\"" + std::to_string(box.top) + "\" WIDTH=\"" +
           std::to_string(box.right - box.left) + "\" HEIGHT=\"" + std::to_string(box.bottom - box.top) + "\"";
}

// confidence / 100 with two decimals.
std::string WordConfidence(int32_t confidence) {
    // The remainder is padded to two digits: 7 becomes 0.07, 85 becomes 0.85 and 100 becomes 1.00.
    std::string hundredths = std::to_string(confidence % 100);
    return std::to_string(confidence / 100) + "." + (hundredths.size() < 2 ? "0" : "") + hundredths;
}

// The space between two words of a line: across the line, from the end of
// the one to the start of the other.
CellBox Gap(const CellBox& line, const CellBox& before, const CellBox& after, bool vertical) {
    // When the boxes overlap, the gap's end is held at its start, so its size is 0 and not
    // negative: across the page, a word ending at 120 before one starting at 115 gives a gap from
    // 120 to 120.
    if (vertical) return CellBox{line.left, before.bottom, line.right, std::max(after.top, before.bottom)};
    return CellBox{before.right, line.top, std::max(after.left, before.right), line.bottom};
}

std::string LineElement(const LineResult& line, const std::vector<LineWord>& words, bool vertical, const std::string& id) {
    std::string alto = "     <TextLine ID=\"line_" + id + "\"" + Position(line.box) + ">\n";
    for (size_t w = 0; w < words.size(); ++w) {
        if (w > 0) alto += "      <SP" + Position(Gap(line.box, words[w - 1].box, words[w].box, vertical)) + "/>\n";
        alto += "      <String ID=\"string_" + id + "_" + std::to_string(w + 1) + "\" CONTENT=\"" +
                XmlText(words[w].text) + "\"" + Position(words[w].box) + " WC=\"" +
                WordConfidence(words[w].confidence) + "\"/>\n";
    }
    return alto + "     </TextLine>\n";
}

std::string BlockElement(const BlockResult& block, const std::string& id) {
    std::string alto = "    <TextBlock ID=\"block_" + id + "\"" + Position(block.box) + ">\n";
    for (size_t l = 0; l < block.lines.size(); ++l) {
        // ALTO's TextLine must hold a String.
        std::vector<LineWord> words = LineWords(block.lines[l]);
        // A line of spaces only is left out, but l still counts it, so the id of a later line
        // keeps to its place in the block.
        if (words.empty()) continue;
        alto += LineElement(block.lines[l], words, block.vertical, id + "_" + std::to_string(l + 1));
    }
    return alto + "    </TextBlock>\n";
}

}  // namespace

std::string AltoBegin(const std::string& file) {
    // OVILEN_VERSION has to be a macro for a string literal, as it is joined to its neighbours at
    // compile time; the file name is put in at run time through XmlText.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<alto xmlns=\"http://www.loc.gov/standards/alto/ns-v4#\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"http://www.loc.gov/standards/alto/ns-v4# "
           "http://www.loc.gov/standards/alto/v4/alto-4-2.xsd\">\n"
           " <Description>\n"
           "  <MeasurementUnit>pixel</MeasurementUnit>\n"
           "  <sourceImageInformation>\n"
           "   <fileName>" +
           XmlText(file) +
           "</fileName>\n"
           "  </sourceImageInformation>\n"
           "  <Processing ID=\"ovilen\">\n"
           "   <processingCategory>contentGeneration</processingCategory>\n"
           "   <processingSoftware>\n"
           "    <softwareName>ovilen</softwareName>\n"
           "    <softwareVersion>" OVILEN_VERSION "</softwareVersion>\n"
           "   </processingSoftware>\n"
           "  </Processing>\n"
           " </Description>\n"
           " <Layout>\n";
}

std::string AltoPage(const PageResult& page, const std::string& number) {
    CellBox whole{0, 0, page.width, page.height};
    std::string alto = "  <Page ID=\"page_" + number + "\" PHYSICAL_IMG_NR=\"" + number + "\" WIDTH=\"" +
                       std::to_string(page.width) + "\" HEIGHT=\"" + std::to_string(page.height) + "\">\n" +
                       "   <PrintSpace" + Position(whole) + ">\n";
    for (size_t b = 0; b < page.blocks.size(); ++b)
        alto += BlockElement(page.blocks[b], number + "_" + std::to_string(b + 1));
    return alto + "   </PrintSpace>\n  </Page>\n";
}

std::string AltoEnd() { return " </Layout>\n</alto>\n"; }
