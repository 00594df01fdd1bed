// The forms `ovilen read` prints a page in: plain text, JSON and hOCR.
#pragma once
#include <string>

#include "page/page_reader.h"

// One line of text per line (column) read, a blank line between blocks;
// nothing for a page without text.
std::string PageText(const PageResult& page);

// One JSON object on one line: the file, the page, its size, blocks and
// regions, each block with its box, direction and lines, each line with
// its box, text, characters and ruby (the runs of ruby beside it, each
// with its text and box; none in the line's text), each character with its
// box, candidates and flags; each region (ink left out of the text) with
// its kind (separator, frame, table, image, drawing or shade) and box. Boxes are
// [left, top, right, bottom], right and bottom exclusive.
std::string PageJson(const PageResult& page);

// hOCR 1.2 in XHTML: a document of ocr_page elements (number counts the
// pages of the whole document from 1), each of ocr_carea blocks holding one
// ocr_par of ocr_line elements; a line is one ocrx_word, its characters
// ocrx_cword elements, followed in its line by an ocrx_ruby span (an
// engine's own class) for each run of ruby beside it, with its box; a
// vertical block's paragraph is marked with CSS's vertical writing mode.
// Confidences (x_wconf, x_conf) from 0 to 100 come from the candidates'
// distances. After the blocks, each region left out of the text is an
// empty element with its bbox: ocr_separator (a rule, or the frame round a
// box of text), ocr_table (a table's grid; its cells are blocks),
// ocr_image, ocr_linedrawing or ocr_float (a shaded box; its text is
// blocks).
std::string HocrBegin();
// number and ppageno are written as given in the page's ids and title: the
// page's number from 1, and one less.
std::string HocrPage(const PageResult& page, const std::string& number, const std::string& ppageno);
std::string HocrEnd();

// ALTO v4 XML: one document for all the pages, its Description naming the
// measurement unit (pixel) and the source image (file, the first image
// given), each page a Page (number, counting the pages of the document
// from 1, in its ID and PHYSICAL_IMG_NR) with a PrintSpace of TextBlock
// elements, their TextLine elements, and those of String elements, one per
// word, with an SP between two words. WC is the word's confidence from 0 to 1.
std::string AltoBegin(const std::string& file);
std::string AltoPage(const PageResult& page, const std::string& number);
std::string AltoEnd();

// Tesseract's TSV: the header line, then for each page a row each for the
// page (level 1), each block (2), its one paragraph (3), its lines (4) and
// their words (5), tab-separated: level, page_num, block_num, par_num,
// line_num, word_num, left, top, width, height, conf, text. conf is -1 but
// for words (0 to 100); text is empty but for words. number is written as
// the page_num.
std::string TsvHeader();
std::string TsvPage(const PageResult& page, const std::string& number);
