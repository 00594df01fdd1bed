/*
 * Tells images from PDFs by their leading bytes and delivers pages to the caller. ReadFile sends
 * images through ReadPages and PDFs through Open, which keeps one PdfFile for later calls on the
 * same path. SeparatePages opens a temporary PdfFile, leaving that kept one alone.
 */
#include "image/file_pages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "image/image_pages.h"

namespace {

enum class FileKind { image, pdf };

// PDF allows its header anywhere in the first 1024 bytes.
constexpr size_t kHeadBytes = 1024;

FileKind KindOf(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw ImageError(path, std::string("cannot open: ") + std::strerror(errno));
    std::vector<uint8_t> head(kHeadBytes);
    // A file shorter than kHeadBytes is normal: head shrinks to what was read, and ferror tells a
    // failure from the end.
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    if (std::ferror(file.get())) throw ImageError(path, std::string("cannot read: ") + std::strerror(errno));
    if (IsImageFile(head)) return FileKind::image;
    if (LooksLikePdf(head)) return FileKind::pdf;
    throw ImageError(path, "not a PNG, TIFF, JPEG, PNM, BMP or WebP image, nor a PDF file");
}

}  // namespace

std::optional<std::vector<int32_t>> FilePages::SeparatePages(const std::string& path, const PageSelection& picked) {
    try {
        if (KindOf(path) != FileKind::pdf) return std::nullopt;
        return picked.Of(PdfFile(path).PageCount());
    } catch (const ImageError&) {
        return std::nullopt;
    }
}

PdfFile& FilePages::Open(const std::string& path) {
    // If opening throws, open_ stays empty while openPath_ keeps its old value, so the test of
    // open_ forces another try.
    if (!open_ || openPath_ != path) {
        open_.reset();
        open_.emplace(path);
        openPath_ = path;
    }
    return *open_;
}

SourcePage FilePages::ReadPage(const std::string& path, int32_t index) { return Open(path).Page(index); }

void FilePages::ReadFile(const std::string& path, const PageSelection& picked, const SourcePageTaker& takePage) {
    int32_t taken = 0;
    if (KindOf(path) == FileKind::image) {
        ReadPages(path, picked, [&](OwnedPix image, int32_t index) {
            ++taken;
            takePage(SourcePage{std::move(image), index, std::nullopt});
        }, colour_);
    } else {
        // pdf refers into open_: takePage must not make this object open another path, which would
        // destroy it mid-loop.
        PdfFile& pdf = Open(path);
        for (int32_t index : picked.Of(pdf.PageCount())) {
            ++taken;
            takePage(pdf.Page(index));
        }
    }
    if (taken == 0) throw ImageError(path, "none of its pages is picked");
}
