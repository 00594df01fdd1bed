// Setting pages of prose from a font with FreeType, as grey images (0 ink
// to 255 paper, the glyphs' coverage), and remembering where each line
// lies: the truth the page evaluation scores against.
//
//   PageSetter setter(fontPath);
//   SetPage page = setter.Set(text, position, PageForm{...});
//
// Horizontal pages run lines of the glyphs' own advances top to bottom;
// vertical pages run columns of em boxes right to left, the brackets and
// the long vowel mark turned, stops and commas moved to the upper right
// and Latin letters and digits set full width, as vertical setting does. A mixed page
// is vertical with ruby beside some kanji, a horizontal caption below and
// a page number under it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "layout/page_layout.h"

struct SetLine {
    std::vector<char32_t> text;
    LayoutBox box;  // the line's em boxes, grown by a margin that stays clear of the next line and any ruby
    bool vertical = false;
};

struct SetPage {
    OwnedPix grey;             // 8 bpp
    std::vector<SetLine> lines;  // in reading order; ruby is no line
};

struct PageForm {
    bool vertical = false;
    bool mixed = false;            // vertical body, ruby, caption and page number
    int32_t em = 32;               // pixels
    int32_t charactersPerLine = 24;
    int32_t lines = 10;
    int32_t pageNumber = 1;
};

class PageSetter {
public:
    // Throws std::runtime_error when the font or the class table cannot be
    // read.
    explicit PageSetter(const std::string& fontPath);
    ~PageSetter();
    PageSetter(const PageSetter&) = delete;
    PageSetter& operator=(const PageSetter&) = delete;

    // A page of text from position on, which moves past what was set;
    // text is taken round again from its start when it runs out.
    SetPage Set(const std::vector<char32_t>& text, size_t& position, const PageForm& form);

private:
    struct Glyphs;
    Glyphs* glyphs_;
    std::vector<uint16_t> turnedCodes_;
};
