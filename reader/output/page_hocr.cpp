/*
 * Builds a page's hOCR as strings. HocrPage opens the page's div and walks its blocks and their
 * lines, Word and Ruby fill each line's span, and Region adds an empty div for each region after
 * the blocks. No state is kept between calls, so a caller must put HocrBegin first and HocrEnd
 * last, or the html and body elements stay unbalanced. Text that was read and the file's name pass
 * through XmlText before they enter the markup.
 */
#include "output/page_output.h"

#include "output/line_words.h"
#include "output/xml_text.h"

namespace {

// Two corners rather than a corner and a size: a box from (10, 20) to (110, 60) gives "bbox 10 20
// 110 60".
std::string Bbox(const CellBox& box) {
    return "bbox " + std::to_string(box.left) + " " + std::to_string(box.top) + " " + std::to_string(box.right) + " " +
           std::to_string(box.bottom);
}

std::string Word(const LineResult& line, const std::string& id) {
    std::string characters;
    for (size_t k = 0; k < line.reading.characters.size(); ++k) {
        const CharacterReading& character = line.reading.characters[k];
        characters += "<span class=\"ocrx_cword\" id=\"char_" + id + "_" + std::to_string(k + 1) + "\" title=\"" +
                      Bbox(character.box) + "; x_conf " + std::to_string(CharacterConfidence(character)) + "\">" +
                      XmlText(character.text) + "</span>";
    }
    // The range runs from 0 to the number of characters, so x_wconf covers the whole line.
    return "<span class=\"ocrx_word\" id=\"word_" + id + "\" title=\"" + Bbox(line.box) + "; x_wconf " +
           std::to_string(MeanConfidence(line.reading.characters, 0, line.reading.characters.size())) + "\">" + characters +
           "</span>";
}

// Ruby beside its line's word, an engine's own class (hOCR has none for
// it), each run with its box.
std::string Ruby(const LineResult& line, const std::string& id) {
    // Stays empty for a line without ruby, so HocrPage can append the result unconditionally.
    std::string spans;
    for (size_t k = 0; k < line.ruby.size(); ++k)
        spans += "<span class=\"ocrx_ruby\" id=\"ruby_" + id + "_" + std::to_string(k + 1) + "\" title=\"" +
                 Bbox(line.ruby[k].box) + "\">" + XmlText(line.ruby[k].text) + "</span>";
    return spans;
}

// hOCR's class for each kind of region, by RegionKind's order: a frame is
// the ruling round its text, a shaded box a float holding text.
constexpr const char* kRegionClasses[] = {"ocr_separator", "ocr_separator", "ocr_table",
                                          "ocr_image",     "ocr_linedrawing", "ocr_float"};

// The kind's value is the index into kRegionClasses, so a kind added to RegionKind needs its class
// at the same position there, and in the ocr-capabilities list of HocrBegin.
std::string Region(const RegionResult& region, const std::string& id) {
    return std::string("   <div class=\"") + kRegionClasses[static_cast<int>(region.kind)] + "\" id=\"region_" + id +
           "\" title=\"" + Bbox(region.box) + "\"></div>\n";
}

}  // namespace

// OVILEN_VERSION is joined to its neighbours as adjacent literals, so it has to be defined as a
// string literal.
std::string HocrBegin() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\n"
           "    \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ja\" lang=\"ja\">\n"
           " <head>\n"
           "  <title></title>\n"
           "  <meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" />\n"
           "  <meta name=\"ocr-system\" content=\"ovilen " OVILEN_VERSION "\" />\n"
           "  <meta name=\"ocr-capabilities\" content=\"ocr_page ocr_carea ocr_par ocr_line ocrx_word ocrx_cword "
           "ocrx_ruby ocr_separator ocr_table ocr_image ocr_linedrawing ocr_float ocrp_lang\" />\n"
           "  <meta name=\"ocr-langs\" content=\"ja\" />\n"
           "  <meta name=\"ocr-scripts\" content=\"Jpan\" />\n"
           " </head>\n"
           " <body>\n";
}

std::string HocrPage(const PageResult& page, const std::string& n, const std::string& ppageno) {
    // The title attribute is itself in double quotes, so the quotes round the file's name are
    // written as &quot;.
    std::string hocr = "  <div class=\"ocr_page\" id=\"page_" + n + "\" title=\"image &quot;" + XmlText(page.file) +
                       "&quot;; " + Bbox(CellBox{0, 0, page.width, page.height}) + "; ppageno " + ppageno +
                       "\">\n";
    for (size_t b = 0; b < page.blocks.size(); ++b) {
        const BlockResult& block = page.blocks[b];
        std::string id = n + "_" + std::to_string(b + 1);
        hocr += "   <div class=\"ocr_carea\" id=\"block_" + id + "\" title=\"" + Bbox(block.box) + "\">\n";
        // A vertical block's lines run top to bottom, right to left, as
        // CSS writes it; its characters stand upright.
        hocr += "    <p class=\"ocr_par\" id=\"par_" + id + "\" xml:lang=\"ja\" lang=\"ja\"" +
                (block.vertical ? " style=\"writing-mode: vertical-rl\"" : "") + " title=\"" + Bbox(block.box) + "\">\n";
        for (size_t l = 0; l < block.lines.size(); ++l) {
            std::string lineId = id + "_" + std::to_string(l + 1);
            hocr += "     <span class=\"ocr_line\" id=\"line_" + lineId + "\" title=\"" + Bbox(block.lines[l].box) + "\">" +
                    Word(block.lines[l], lineId) + Ruby(block.lines[l], lineId) + "</span>\n";
        }
        hocr += "    </p>\n   </div>\n";
    }
    // Regions are counted from 1 on their own, so block_2_1 and region_2_1 can both stand on page
    // 2.
    for (size_t r = 0; r < page.regions.size(); ++r) hocr += Region(page.regions[r], n + "_" + std::to_string(r + 1));
    return hocr + "  </div>\n";
}

std::string HocrEnd() { return " </body>\n</html>\n"; }
