#include "output/page_output.h"

#include <algorithm>
#include <cmath>

#include "text/utf8.h"

namespace {

// Text for XHTML: the five special characters as entities; a name that is
// not UTF-8 keeps its ASCII and shows each other byte as U+FFFD.
std::string Xml(const std::string& text) {
    std::string valid;
    if (DecodeUtf8(text)) {
        valid = text;
    } else {
        for (unsigned char c : text) valid += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\xEF\xBF\xBD";
    }
    std::string out;
    for (char c : valid) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += static_cast<unsigned char>(c) < 0x20 ? "\xEF\xBF\xBD" : std::string(1, c);
        }
    }
    return out;
}

std::string Bbox(const CellBox& box) {
    return "bbox " + std::to_string(box.left) + " " + std::to_string(box.top) + " " + std::to_string(box.right) + " " +
           std::to_string(box.bottom);
}

// Distances run from 0 (the model's own prototype) to 254 (nothing alike).
int32_t Confidence(const CharacterReading& character) {
    if (character.candidates.empty()) return 0;
    int32_t distance = std::clamp<int32_t>(character.candidates[0].distance, 0, 254);
    return static_cast<int32_t>(std::lround(100.0 * (254 - distance) / 254));
}

std::string Word(const LineResult& line, const std::string& id) {
    int32_t total = 0;
    std::string characters;
    for (size_t k = 0; k < line.reading.characters.size(); ++k) {
        const CharacterReading& character = line.reading.characters[k];
        total += Confidence(character);
        characters += "<span class=\"ocrx_cword\" id=\"char_" + id + "_" + std::to_string(k + 1) + "\" title=\"" +
                      Bbox(character.box) + "; x_conf " + std::to_string(Confidence(character)) + "\">" +
                      Xml(character.text) + "</span>";
    }
    size_t count = std::max<size_t>(line.reading.characters.size(), 1);
    return "<span class=\"ocrx_word\" id=\"word_" + id + "\" title=\"" + Bbox(line.box) + "; x_wconf " +
           std::to_string(static_cast<int32_t>(std::lround(static_cast<double>(total) / count))) + "\">" + characters +
           "</span>";
}

// hOCR's class for each kind of region, by RegionKind's order: a frame is
// the ruling round its text.
constexpr const char* kRegionClasses[] = {"ocr_separator", "ocr_separator", "ocr_table", "ocr_image", "ocr_linedrawing"};

std::string Region(const RegionResult& region, const std::string& id) {
    return std::string("   <div class=\"") + kRegionClasses[static_cast<int>(region.kind)] + "\" id=\"region_" + id +
           "\" title=\"" + Bbox(region.box) + "\"></div>\n";
}

}  // namespace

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
           "ocr_separator ocr_table ocr_image ocr_linedrawing ocrp_lang\" />\n"
           "  <meta name=\"ocr-langs\" content=\"ja\" />\n"
           "  <meta name=\"ocr-scripts\" content=\"Jpan\" />\n"
           " </head>\n"
           " <body>\n";
}

std::string HocrPage(const PageResult& page, const std::string& n, const std::string& ppageno) {
    std::string hocr = "  <div class=\"ocr_page\" id=\"page_" + n + "\" title=\"image &quot;" + Xml(page.file) +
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
            hocr += "     <span class=\"ocr_line\" id=\"line_" + lineId + "\" title=\"" + Bbox(block.lines[l].box) + "\">" + Word(block.lines[l], lineId) + "</span>\n";
        }
        hocr += "    </p>\n   </div>\n";
    }
    for (size_t r = 0; r < page.regions.size(); ++r) hocr += Region(page.regions[r], n + "_" + std::to_string(r + 1));
    return hocr + "  </div>\n";
}

std::string HocrEnd() { return " </body>\n</html>\n"; }
