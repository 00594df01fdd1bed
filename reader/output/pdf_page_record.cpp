/*
 * Turns a page's image and text blocks into a string of bytes and back. EncodePdfPage collects the
 * fields in a Writer and frames them; DecodePdfPage takes one record off the front of a run of
 * them and reads the fields with a Reader. Fields carry no names or tags, so each reading function
 * must take them in exactly the order its writing counterpart put them, and a change to one side
 * needs the same change to the other.
 */
#include "output/pdf_page_record.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

// Both ends are the same program on the same machine, so numbers travel in
// its own byte order; a record starts with its length.
namespace {

// Numbers take eight bytes each whatever their source type, and a text is its length followed by
// its bytes, so "ab" takes ten.
class Writer {
public:
    void Number(int64_t value) { out_.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void Text(std::string_view text) {
        Number(static_cast<int64_t>(text.size()));
        out_ += text;
    }
    void Box(const CellBox& box) {
        for (int32_t side : {box.left, box.top, box.right, box.bottom}) Number(side);
    }
    // The length in front does not count itself: 100 bytes of fields make a record of 108.
    std::string Framed() {
        Writer framed;
        framed.Text(out_);
        return framed.out_;
    }

private:
    std::string out_;
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    int64_t Number() {
        int64_t value = 0;
        // Copied rather than cast, since a number can start at any offset after a text and need
        // not be aligned.
        std::memcpy(&value, Take(sizeof value).data(), sizeof value);
        return value;
    }
    int32_t Number32() { return static_cast<int32_t>(Number()); }
    // The result points into the record's bytes, so a caller that keeps it must copy it, as
    // ReadImage and ReadLine do. A negative length turns into a huge size, which Take refuses.
    std::string_view Text() { return Take(static_cast<size_t>(Number())); }
    CellBox Box() {
        CellBox box;
        box.left = Number32(), box.top = Number32(), box.right = Number32(), box.bottom = Number32();
        return box;
    }
    std::string_view Rest() const { return in_; }

private:
    std::string_view Take(size_t size) {
        // substr would quietly return fewer bytes than asked, and Number would then copy past the
        // end of them.
        if (size > in_.size()) throw std::length_error("a PDF page record cut short");
        std::string_view taken = in_.substr(0, size);
        in_.remove_prefix(size);
        return taken;
    }
    std::string_view in_;
};

void WriteImage(Writer& out, const PdfImageData& image) {
    for (int64_t value : {static_cast<int64_t>(image.filter), int64_t{image.width}, int64_t{image.height},
                          int64_t{image.components}, int64_t{image.bitsPerComponent}, int64_t{image.blackIs1},
                          int64_t{image.xDpi}, int64_t{image.yDpi}})
        out.Number(value);
    out.Text(image.bytes);
}

PdfImageData ReadImage(Reader& in) {
    PdfImageData image;
    image.filter = static_cast<PdfImageData::Filter>(in.Number());
    image.width = in.Number32(), image.height = in.Number32();
    image.components = in.Number32(), image.bitsPerComponent = in.Number32();
    image.blackIs1 = in.Number() != 0;
    image.xDpi = in.Number32(), image.yDpi = in.Number32();
    image.bytes = in.Text();
    return image;
}

void WriteBlock(Writer& out, const PdfTextBlock& block) {
    out.Number(block.vertical);
    out.Number(static_cast<int64_t>(block.lines.size()));
    for (const PdfTextLine& line : block.lines) {
        out.Box(line.box);
        out.Number(static_cast<int64_t>(line.characters.size()));
        for (const PdfTextCharacter& character : line.characters) {
            out.Box(character.box);
            out.Text(character.text);
        }
    }
}

PdfTextLine ReadLine(Reader& in) {
    PdfTextLine line;
    line.box = in.Box();
    // A count of 0 skips the loop, so a line without characters comes back as it was written.
    for (int64_t count = in.Number(); count > 0; --count) {
        CellBox box = in.Box();
        line.characters.push_back(PdfTextCharacter{box, std::string(in.Text())});
    }
    return line;
}

PdfTextBlock ReadBlock(Reader& in) {
    PdfTextBlock block;
    block.vertical = in.Number() != 0;
    for (int64_t count = in.Number(); count > 0; --count) block.lines.push_back(ReadLine(in));
    return block;
}

}  // namespace

std::string EncodePdfPage(const PdfPageContent& page) {
    Writer out;
    WriteImage(out, page.image);
    out.Number(static_cast<int64_t>(page.blocks.size()));
    for (const PdfTextBlock& block : page.blocks) WriteBlock(out, block);
    return out.Framed();
}

PdfPageContent DecodePdfPage(std::string_view& records) {
    Reader framed(records);
    Reader in(framed.Text());
    // Moves the caller's view past this record before its fields are read, so a loop can call
    // again until the view is empty. The inner Reader sees only this record, so a wrong count
    // inside it throws instead of running into the next one.
    records = framed.Rest();
    PdfPageContent page;
    page.image = ReadImage(in);
    for (int64_t count = in.Number(); count > 0; --count) page.blocks.push_back(ReadBlock(in));
    return page;
}
