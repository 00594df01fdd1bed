#include "output/page_pdf.h"

#include <podofo/podofo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "errors.h"
#include "median.h"
#include "output/glyphless_font.h"
#include "output/pdf_page_record.h"

namespace {

constexpr double kPointsPerInch = 72.0;
// How far a character's em box reaches below the baseline, in em
// (glyphless_font.py's descent).
constexpr double kEmDescent = 0.12;
// The distance between a block's lines, in em, at most (see BlockSize).
constexpr double kLineDistanceInEm = 1.4;

std::vector<PdfTextBlock> TextBlocks(const PageResult& page) {
    std::vector<PdfTextBlock> blocks;
    for (const BlockResult& block : page.blocks) {
        PdfTextBlock text{block.vertical, {}};
        for (const LineResult& line : block.lines) {
            PdfTextLine textLine{line.box, {}};
            for (const CharacterReading& character : line.reading.characters)
                textLine.characters.push_back(PdfTextCharacter{character.box, character.text});
            text.lines.push_back(std::move(textLine));
        }
        blocks.push_back(std::move(text));
    }
    return blocks;
}

// The font size of a block's text, in pixels. Text extraction (poppler's)
// keeps lines in one block, in order, only when they have one size (within
// 5 %) and their baselines stand at most 1.5 em apart; lines it splits off
// go to blocks of their own, whose order it guesses (on vertical pages
// with columns 1.8 em apart, 8 to 28 % of the characters came out of
// order). So every
// line of a block has one size: the median breadth of its lines, or more,
// so that the median distance between lines is 1.4 em.
double BlockSize(const PdfTextBlock& block) {
    std::vector<int32_t> breadths, distances;
    for (size_t k = 0; k < block.lines.size(); ++k) {
        const CellBox& box = block.lines[k].box;
        breadths.push_back(block.vertical ? box.right - box.left : box.bottom - box.top);
        if (k == 0) continue;
        const CellBox& before = block.lines[k - 1].box;
        distances.push_back(block.vertical ? std::abs((before.left + before.right) - (box.left + box.right)) / 2
                                           : std::abs((box.top + box.bottom) - (before.top + before.bottom)) / 2);
    }
    double size = UpperMedian(breadths);
    return distances.empty() ? size : std::max(size, UpperMedian(distances) / kLineDistanceInEm);
}

// The page's pixels in points, from its top left corner to PDF's space,
// whose origin is the bottom left one.
class PageFrame {
public:
    explicit PageFrame(const PdfImageData& image)
        : xScale_(kPointsPerInch / image.xDpi), yScale_(kPointsPerInch / image.yDpi),
          height_(image.height * yScale_), width_(image.width * xScale_) {}
    double X(double x) const { return x * xScale_; }
    double Y(double y) const { return height_ - y * yScale_; }
    PoDoFo::PdfRect Page() const { return PoDoFo::PdfRect(0, 0, width_, height_); }
    double xScale() const { return xScale_; }
    double yScale() const { return yScale_; }

private:
    double xScale_, yScale_, height_, width_;
};

// The image stream of an image already encoded: its filter and the filter's
// parameters named, the bytes as they are.
void SetEncoded(PoDoFo::PdfImage& image, const PdfImageData& data, const char* filter) {
    PoDoFo::PdfDictionary& dictionary = image.GetObject()->GetDictionary();
    dictionary.AddKey(PoDoFo::PdfName::KeyFilter, PoDoFo::PdfName(filter));
    if (data.filter == PdfImageData::Filter::ccittG4) {
        PoDoFo::PdfDictionary parameters;
        parameters.AddKey("K", PoDoFo::PdfVariant(static_cast<PoDoFo::pdf_int64>(-1)));
        parameters.AddKey("Columns", PoDoFo::PdfVariant(static_cast<PoDoFo::pdf_int64>(data.width)));
        parameters.AddKey("Rows", PoDoFo::PdfVariant(static_cast<PoDoFo::pdf_int64>(data.height)));
        parameters.AddKey("BlackIs1", PoDoFo::PdfVariant(data.blackIs1));
        dictionary.AddKey("DecodeParms", parameters);
    }
    image.SetImageColorSpace(data.components == 3 ? PoDoFo::ePdfColorSpace_DeviceRGB : PoDoFo::ePdfColorSpace_DeviceGray);
    PoDoFo::PdfMemoryInputStream bytes(data.bytes.data(), static_cast<PoDoFo::pdf_long>(data.bytes.size()));
    image.SetImageDataRaw(data.width, data.height, data.bitsPerComponent, &bytes);
}

void SetImage(PoDoFo::PdfImage& image, const PdfImageData& data) {
    switch (data.filter) {
        case PdfImageData::Filter::dct:
            image.LoadFromJpegData(reinterpret_cast<const unsigned char*>(data.bytes.data()),
                                   static_cast<PoDoFo::pdf_long>(data.bytes.size()));
            break;
        case PdfImageData::Filter::ccittG4: SetEncoded(image, data, "CCITTFaxDecode"); break;
        case PdfImageData::Filter::flate: SetEncoded(image, data, "FlateDecode"); break;
    }
}

PoDoFo::PdfString Utf8(const std::string& text) {
    return PoDoFo::PdfString(reinterpret_cast<const PoDoFo::pdf_utf8*>(text.c_str()));
}

}  // namespace

// The glyphless font, subset to the characters the document shows; made
// when first used.
struct PdfDocumentWriter::Document {
    explicit Document(const std::string& path) : path(path), pdf(path.c_str()) {}

    PoDoFo::PdfFont* Font();
    void DrawLine(PoDoFo::PdfPainter& painter, const PdfTextLine& line, bool vertical, double size,
                  const PageFrame& frame);
    void AddPage(const PdfPageContent& content);

    std::string path;
    PoDoFo::PdfStreamedDocument pdf;
    FT_Library fonts = pdf.GetFontLibrary();
    std::unique_ptr<PoDoFo::PdfFont> font;
    int32_t pages = 0;
};

PoDoFo::PdfFont* PdfDocumentWriter::Document::Font() {
    if (font) return font.get();
    auto* metrics = new PoDoFo::PdfFontMetricsFreetype(&fonts, reinterpret_cast<const char*>(kGlyphlessFont),
                                                       kGlyphlessFontSize, false, "OVILEN+");
    font.reset(PoDoFo::PdfFontFactory::CreateFontObject(metrics, PoDoFo::ePdfFont_Embedded | PoDoFo::ePdfFont_Subsetting,
                                                        new PoDoFo::PdfIdentityEncoding(0, 0xffff, true), pdf.GetObjects()));
    return font.get();
}

// The line's text in its own frame: x along the line (down a vertical
// one), y across it, the em boxes of the block's size centred on the line.
// Each character is stretched from its box's start to the next one's, so
// that no gap reads as a space. A vertical line is set as horizontal text
// turned a quarter clockwise rather than in vertical writing mode (Identity-V):
// poppler gives each vertical glyph one em down the column whatever its
// advance, so glyphs at their characters' places leave gaps it reads as
// spaces (166 on a page of 240 characters), while turned text is measured by
// its advance and reads as one column, top to bottom, columns right to left.
void PdfDocumentWriter::Document::DrawLine(PoDoFo::PdfPainter& painter, const PdfTextLine& line, bool vertical,
                                           double size, const PageFrame& frame) {
    PoDoFo::PdfFont* glyphs = Font();
    glyphs->SetFontSize(static_cast<float>(size));
    painter.Save();
    if (vertical) {
        double centre = frame.X((line.box.left + line.box.right) / 2.0);
        painter.SetTransformationMatrix(0, -1, 1, 0, centre - size / 2, frame.Y(line.box.top));
    } else {
        double centre = frame.Y((line.box.top + line.box.bottom) / 2.0);
        painter.SetTransformationMatrix(1, 0, 0, 1, frame.X(line.box.left), centre - size / 2);
    }
    painter.SetFont(glyphs);
    const double scale = vertical ? frame.yScale() : frame.xScale();
    const int32_t start = vertical ? line.box.top : line.box.left;
    for (size_t k = 0; k < line.characters.size(); ++k) {
        const CellBox& box = line.characters[k].box;
        int32_t from = vertical ? box.top : box.left, to = vertical ? box.bottom : box.right;
        if (k + 1 < line.characters.size()) {
            const CellBox& next = line.characters[k + 1].box;
            to = std::max(to, vertical ? next.top : next.left);
        }
        glyphs->SetFontScale(static_cast<float>(100.0 * (to - from) * scale / size));
        painter.DrawText((from - start) * scale, kEmDescent * size, Utf8(line.characters[k].text));
    }
    painter.Restore();
}

void PdfDocumentWriter::Document::AddPage(const PdfPageContent& content) {
    PageFrame frame(content.image);
    PoDoFo::PdfPage* page = pdf.CreatePage(frame.Page());
    PoDoFo::PdfImage image(&pdf);
    SetImage(image, content.image);
    PoDoFo::PdfPainter painter;
    painter.SetPage(page);
    painter.DrawImage(0, 0, &image, frame.xScale(), frame.yScale());
    painter.SetTextRenderingMode(PoDoFo::ePdfTextRenderingMode_Invisible);
    for (const PdfTextBlock& block : content.blocks) {
        double size = (block.vertical ? frame.xScale() : frame.yScale()) * BlockSize(block);
        for (const PdfTextLine& line : block.lines) DrawLine(painter, line, block.vertical, size, frame);
    }
    painter.FinishPage();
    ++pages;
}

std::string PdfPageRecord(const PageResult& page, const SourcePage& source, const std::string& path) {
    return EncodePdfPage(PdfPageContent{PdfImageOf(source, path), TextBlocks(page)});
}

PdfDocumentWriter::PdfDocumentWriter(const std::string& path) {
    PoDoFo::PdfError::EnableLogging(false);
    PoDoFo::PdfError::EnableDebug(false);
    try {
        document_ = std::make_unique<Document>(path);
    } catch (const PoDoFo::PdfError&) {
        throw InputError(path, std::string("cannot write: ") + std::strerror(errno));
    }
}

PdfDocumentWriter::~PdfDocumentWriter() = default;

void PdfDocumentWriter::AddPages(std::string_view records) {
    try {
        while (!records.empty()) document_->AddPage(DecodePdfPage(records));
    } catch (const PoDoFo::PdfError& error) {
        throw InputError(document_->path, std::string("cannot write the PDF (") + error.what() + ")");
    } catch (const std::length_error& error) {
        throw InputError(document_->path, error.what());
    }
}

int32_t PdfDocumentWriter::Finish() {
    try {
        if (document_->font) document_->font->EmbedSubsetFont();
        document_->pdf.Close();
    } catch (const PoDoFo::PdfError& error) {
        throw InputError(document_->path, std::string("cannot write the PDF (") + error.what() + ")");
    }
    if (document_->pages == 0) std::remove(document_->path.c_str());
    return document_->pages;
}
