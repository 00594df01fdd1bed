#include "page_setting.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <leptonica/allheaders.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "classes/class_table.h"

namespace {

// The top of the em box above the baseline, in thousandths of an em, as
// Japanese fonts set it.
constexpr int32_t kEmTopPerMille = 880;
// Margins round the text, in ems, wide enough for a turn of a few degrees.
constexpr int32_t kPageMargin = 3;
// Distance between neighbouring lines (columns), in tenths of an em.
constexpr int32_t kLineStepTenths = 16;
constexpr int32_t kColumnStepTenths = 17;
// The truth's box of a line reaches this far, in hundredths of an em,
// beyond its em boxes: clear of the next line, and of ruby, which stands
// kRubyGapHundredths beyond the column.
constexpr int32_t kLineMarginHundredths = 20;
constexpr int32_t kRubyGapHundredths = 8;
// Ruby is set at half the em, two kana beside every kRubyEvery-th kanji.
constexpr int32_t kRubyEvery = 12;
// A caption stands this many ems below the body, set at 0.8 of its em,
// and the page number two ems below the caption.
constexpr int32_t kCaptionGap = 3;
constexpr int32_t kCaptionCharacters = 14;

// The marks vertical setting moves from the lower left of their em box to
// the upper right.
constexpr std::u32string_view kMovedInColumns = U"、。，．";

bool IsKanji(char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

// Down a column, letters, digits and signs are set in full-width boxes as
// their full-width forms.
char32_t InColumn(char32_t c) { return c >= 0x21 && c <= 0x7E ? c + 0xFEE0 : c; }

// Darkens the grey page by the glyph's coverage with its top-left pixel at
// (left, top), turned 90 degrees clockwise when turned.
void DrawCoverage(const FT_Bitmap& bitmap, bool turned, int32_t left, int32_t top, Pix* page) {
    int32_t width = pixGetWidth(page), height = pixGetHeight(page), wpl = pixGetWpl(page);
    l_uint32* data = pixGetData(page);
    for (uint32_t r = 0; r < bitmap.rows; ++r)
        for (uint32_t c = 0; c < bitmap.width; ++c) {
            int32_t x = left + static_cast<int32_t>(turned ? bitmap.rows - 1 - r : c);
            int32_t y = top + static_cast<int32_t>(turned ? c : r);
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            l_uint32* row = data + static_cast<size_t>(wpl) * y;
            int32_t level = 255 - bitmap.buffer[r * bitmap.pitch + c];
            if (level < static_cast<int32_t>(GET_DATA_BYTE(row, x))) SET_DATA_BYTE(row, x, level);
        }
}

}  // namespace

struct PageSetter::Glyphs {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // Loads c rendered at em pixels; false when the font lacks it.
    bool Load(char32_t c, int32_t em) {
        FT_Set_Pixel_Sizes(face, 0, em);
        return FT_Get_Char_Index(face, c) != 0 && FT_Load_Char(face, c, FT_LOAD_RENDER) == 0;
    }
    int32_t Advance() const { return static_cast<int32_t>((face->glyph->advance.x + 32) >> 6); }

    // Sets text along a line from (left, top of the em box); returns the
    // pen's end.
    int32_t SetAcross(const std::vector<char32_t>& text, int32_t em, int32_t left, int32_t top, Pix* page) {
        int32_t pen = left, baseline = top + em * kEmTopPerMille / 1000;
        for (char32_t c : text) {
            if (!Load(c, em)) continue;
            DrawCoverage(face->glyph->bitmap, false, pen + face->glyph->bitmap_left, baseline - face->glyph->bitmap_top,
                         page);
            pen += Advance();
        }
        return pen;
    }

    // Sets c in the em box at (left, top) of a column: turned a quarter
    // when turned; a stop or comma moved to the box's upper right.
    void SetDown(char32_t c, bool turned, int32_t em, int32_t left, int32_t top, Pix* page) {
        if (!Load(c, em)) return;
        const FT_GlyphSlot glyph = face->glyph;
        int32_t x = (em - Advance()) / 2 + glyph->bitmap_left, y = em * kEmTopPerMille / 1000 - glyph->bitmap_top;
        int32_t rows = static_cast<int32_t>(glyph->bitmap.rows), columns = static_cast<int32_t>(glyph->bitmap.width);
        if (kMovedInColumns.find(c) != kMovedInColumns.npos)
            DrawCoverage(glyph->bitmap, false, left + em - (x + columns), top + em - (y + rows), page);
        else if (turned) DrawCoverage(glyph->bitmap, true, left + em - (y + rows), top + x, page);
        else DrawCoverage(glyph->bitmap, false, left + x, top + y, page);
    }
};

PageSetter::PageSetter(const std::string& fontPath)
    : glyphs_(new Glyphs), turnedCodes_(TurnedInColumns(LoadClassTable(OVILEN_CLASSES_TSV))) {
    if (FT_Init_FreeType(&glyphs_->library) != 0 || FT_New_Face(glyphs_->library, fontPath.c_str(), 0, &glyphs_->face) != 0) {
        if (glyphs_->library) FT_Done_FreeType(glyphs_->library);
        delete glyphs_;
        throw std::runtime_error(fontPath + ": cannot open the font");
    }
}

PageSetter::~PageSetter() {
    FT_Done_Face(glyphs_->face);
    FT_Done_FreeType(glyphs_->library);
    delete glyphs_;
}

namespace {

// The next count characters of text, taken round from its start.
std::vector<char32_t> Take(const std::vector<char32_t>& text, size_t& position, int32_t count) {
    std::vector<char32_t> taken;
    for (int32_t k = 0; k < count && !text.empty(); ++k) {
        taken.push_back(text[position % text.size()]);
        position = (position + 1) % text.size();
    }
    return taken;
}

OwnedPix WhitePage(int32_t width, int32_t height) {
    OwnedPix page = Made(pixCreate(width, height, 8));
    pixSetAll(page.get());
    return page;
}

}  // namespace

SetPage PageSetter::Set(const std::vector<char32_t>& text, size_t& position, const PageForm& form) {
    const int32_t em = form.em, margin = kPageMargin * em, grow = em * kLineMarginHundredths / 100;
    SetPage page;
    if (!form.vertical && !form.mixed) {
        int32_t step = em * kLineStepTenths / 10;
        int32_t width = 2 * margin + em * form.charactersPerLine, height = 2 * margin + step * form.lines;
        page.grey = WhitePage(width, height);
        for (int32_t l = 0; l < form.lines; ++l) {
            SetLine line{Take(text, position, form.charactersPerLine), {}, false};
            int32_t top = margin + l * step;
            int32_t end = glyphs_->SetAcross(line.text, em, margin, top, page.grey.get());
            line.box = LayoutBox{margin - grow, top - grow, end + grow, top + em + grow};
            page.lines.push_back(std::move(line));
        }
        return page;
    }
    int32_t step = em * kColumnStepTenths / 10;
    int32_t bodyHeight = em * form.charactersPerLine;
    int32_t width = 2 * margin + step * form.lines;
    int32_t captionEm = em * 8 / 10;
    int32_t height = 2 * margin + bodyHeight + (form.mixed ? (kCaptionGap + 2) * em + 2 * captionEm : 0);
    page.grey = WhitePage(width, height);
    int32_t rubyEm = em / 2, rubyGap = em * kRubyGapHundredths / 100;
    size_t sinceRuby = 0;
    for (int32_t c = 0; c < form.lines; ++c) {
        SetLine line{Take(text, position, form.charactersPerLine), {}, true};
        std::transform(line.text.begin(), line.text.end(), line.text.begin(), InColumn);
        int32_t left = width - margin - em - c * step;
        for (size_t k = 0; k < line.text.size(); ++k) {
            char32_t ch = line.text[k];
            bool turned = std::find(turnedCodes_.begin(), turnedCodes_.end(), ch) != turnedCodes_.end();
            int32_t top = margin + em * static_cast<int32_t>(k);
            glyphs_->SetDown(ch, turned, em, left, top, page.grey.get());
            if (form.mixed && IsKanji(ch) && ++sinceRuby >= kRubyEvery) {
                sinceRuby = 0;
                for (int32_t r = 0; r < 2; ++r)
                    glyphs_->SetDown(U'か' + 2 * ((position + k + r) % 20), false, rubyEm, left + em + rubyGap, top + r * rubyEm,
                                     page.grey.get());
            }
        }
        // The truth's box stops at the em box on the right, short of the
        // ruby, whose glyphs may reach left of their own boxes.
        line.box = LayoutBox{left - grow, margin - grow, left + em, margin + bodyHeight + grow};
        page.lines.push_back(std::move(line));
    }
    if (!form.mixed) return page;
    int32_t captionTop = margin + bodyHeight + kCaptionGap * em;
    SetLine caption{Take(text, position, kCaptionCharacters), {}, false};
    int32_t captionLeft = width - margin - step * form.lines + (step - em);
    int32_t end = glyphs_->SetAcross(caption.text, captionEm, captionLeft, captionTop, page.grey.get());
    caption.box = LayoutBox{captionLeft - grow, captionTop - grow, end + grow, captionTop + captionEm + grow};
    page.lines.push_back(std::move(caption));
    SetLine number{{}, {}, false};
    for (char c : std::to_string(form.pageNumber)) number.text.push_back(static_cast<char32_t>(c));
    int32_t numberTop = captionTop + captionEm + 2 * em, numberLeft = width / 2 - em / 2;
    end = glyphs_->SetAcross(number.text, captionEm, numberLeft, numberTop, page.grey.get());
    number.box = LayoutBox{numberLeft - grow, numberTop - grow, end + grow, numberTop + captionEm + grow};
    page.lines.push_back(std::move(number));
    return page;
}
