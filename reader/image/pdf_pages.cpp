#include "image/pdf_pages.h"

#include <allheaders.h>
#include <cairo.h>
#include <fcntl.h>
#include <poppler.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "image/image_pages.h"
#include "image/page_memory.h"
#include "image/pdf_images.h"
#include "image/quiet_stderr.h"

namespace {

// Cairo draws into images of at most this many pixels a side.
constexpr int64_t kMaxDrawnSide = 32767;
// An image over at least this share of its page makes the page a scan.
constexpr double kScanCover = 0.5;
constexpr double kPointsPerInch = 72.0;

std::string PageName(const std::string& file, int32_t index) {
    return file + " (page " + std::to_string(index + 1) + ")";
}

template <typename T>
struct GObjectUnref {
    void operator()(T* object) const { g_object_unref(object); }
};
using PopplerDocumentPtr = std::unique_ptr<PopplerDocument, GObjectUnref<PopplerDocument>>;
using PopplerPagePtr = std::unique_ptr<PopplerPage, GObjectUnref<PopplerPage>>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

// Poppler's reason for refusing a file, in the words of the command.
std::string OpenFault(const GError* error) {
    if (error != nullptr && error->domain == POPPLER_ERROR && error->code == POPPLER_ERROR_ENCRYPTED)
        return "the PDF file is encrypted with a password; only files that open without one are read";
    if (error != nullptr && error->domain == G_FILE_ERROR) return std::string("cannot read: ") + error->message;
    return "not a readable PDF file";
}

PopplerDocumentPtr CheckedDocument(PopplerDocument* document, GError* error, const std::string& name) {
    std::unique_ptr<GError, ErrorFree> owned(error);
    if (document == nullptr) throw ImageError(name, OpenFault(error));
    PopplerDocumentPtr checked(document);
    int32_t pages = poppler_document_get_n_pages(document);
    if (pages < 1) throw ImageError(name, "no readable page in the PDF file (none, or the file is cut short or damaged)");
    if (pages > kMaxPdfPages)
        throw ImageError(name, "the PDF file has more than " + std::to_string(kMaxPdfPages) + " pages");
    return checked;
}

PopplerDocumentPtr OpenPath(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ImageError(path, std::string("cannot open: ") + std::strerror(errno));
    GError* error = nullptr;
    PopplerDocument* document = poppler_document_new_from_fd(fd, nullptr, &error);  // owns fd
    return CheckedDocument(document, error, path);
}

PopplerDocumentPtr OpenBytes(std::span<const uint8_t> bytes, const std::string& name) {
    GBytes* data = g_bytes_new_static(bytes.data(), bytes.size());
    GError* error = nullptr;
    PopplerDocument* document = poppler_document_new_from_bytes(data, nullptr, &error);
    g_bytes_unref(data);
    return CheckedDocument(document, error, name);
}

struct Scale {
    double x, y;  // pixels a point
};

struct Area {
    double left, top, right, bottom;
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
};

// Where poppler draws each image of the page, in points of the page as
// shown; decoding none.
std::vector<Area> DrawnImages(PopplerPage* page) {
    std::vector<Area> areas;
    GList* mapping = poppler_page_get_image_mapping(page);
    for (GList* item = mapping; item != nullptr; item = item->next) {
        const PopplerRectangle& area = static_cast<PopplerImageMapping*>(item->data)->area;
        areas.push_back(Area{std::min(area.x1, area.x2), std::min(area.y1, area.y2), std::max(area.x1, area.x2),
                             std::max(area.y1, area.y2)});
    }
    poppler_page_free_image_mapping(mapping);
    return areas;
}

// By the sizes alone: poppler 22.12 places the areas of a page turned by
// /Rotate off the page (the page's size turned, the area's not).
double CoveredShare(const Area& area, double width, double height) {
    return std::min(1.0, area.Width() * area.Height() / (width * height));
}

bool Near(double a, double b) { return std::abs(a - b) <= 1.0; }


// The scale at which the image drawn over area comes out at its own
// pixels: its sides matched to the area's the way round their proportions
// agree (an image may be drawn turned by a quarter), and an area within a
// point of the page, either way round, taken as the page (poppler rounds
// the areas).
Scale ScanScale(const EmbeddedImage& image, Area area, double width, double height) {
    if (Near(area.Width(), width) && Near(area.Height(), height)) area = Area{0, 0, width, height};
    if (Near(area.Width(), height) && Near(area.Height(), width)) area = Area{0, 0, height, width};
    double imageShape = static_cast<double>(image.width) / image.height;
    double upright = std::abs(std::log(imageShape * area.Height() / area.Width()));
    double turned = std::abs(std::log(imageShape * area.Width() / area.Height()));
    if (turned < upright) return Scale{image.height / area.Width(), image.width / area.Height()};
    return Scale{image.width / area.Width(), image.height / area.Height()};
}

// kPdfDpi, or less where the page would take more than the memory bound or
// more than cairo draws a side.
Scale DrawingScale(double width, double height) {
    double scale = kPdfDpi / kPointsPerInch;
    int64_t largest = kMaxPageBytes / PeakBytes(1, 1, PixelKind::colour);
    scale = std::min(scale, std::sqrt(largest / (width * height)));
    scale = std::min(scale, (kMaxDrawnSide - 1) / std::max(width, height));
    return Scale{scale, scale};
}

struct CairoFree {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, CairoFree>;

Surface Drawn(PopplerPage* page, int32_t width, int32_t height, const Scale& scale) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
    cairo_t* cairo = cairo_create(surface.get());
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    cairo_scale(cairo, scale.x, scale.y);
    // Not for printing: poppler then decodes an image drawn smaller than its
    // pixels straight to the size drawn, never at its own.
    poppler_page_render(page, cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(surface.get());
    return surface;
}

// Cairo's pixels, 0x00RRGGBB in native words.
struct Pixels {
    const uint8_t* data;
    int32_t width, height, stride;
    uint32_t At(int32_t x, int32_t y) const {
        uint32_t pixel;
        std::memcpy(&pixel, data + static_cast<size_t>(stride) * y + 4 * static_cast<size_t>(x), 4);
        return pixel & 0xffffff;
    }
};

PixelKind KindOf(const Pixels& pixels) {
    PixelKind kind = PixelKind::bilevel;
    for (int32_t y = 0; y < pixels.height; ++y)
        for (int32_t x = 0; x < pixels.width; ++x) {
            uint32_t pixel = pixels.At(x, y);
            uint32_t red = pixel >> 16, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
            if (red != green || green != blue) return PixelKind::colour;
            if (red != 0 && red != 0xff) kind = PixelKind::grey;
        }
    return kind;
}

OwnedPix PixOf(const Pixels& pixels, PixelKind kind) {
    int32_t depth = kind == PixelKind::bilevel ? 1 : kind == PixelKind::grey ? 8 : 32;
    OwnedPix pix = Made(pixCreate(pixels.width, pixels.height, depth));
    l_uint32* data = pixGetData(pix.get());
    int32_t wpl = pixGetWpl(pix.get());
    for (int32_t y = 0; y < pixels.height; ++y) {
        l_uint32* line = data + static_cast<size_t>(wpl) * y;
        for (int32_t x = 0; x < pixels.width; ++x) {
            uint32_t pixel = pixels.At(x, y);
            if (kind == PixelKind::bilevel && pixel == 0) SET_DATA_BIT(line, x);
            if (kind == PixelKind::grey) SET_DATA_BYTE(line, x, pixel & 0xff);
            if (kind == PixelKind::colour) line[x] = pixel << 8;
        }
    }
    return pix;
}

OwnedPix PixOf(cairo_surface_t* surface, const Scale& scale) {
    Pixels pixels{cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                  cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)};
    OwnedPix pix = PixOf(pixels, KindOf(pixels));
    pixSetResolution(pix.get(), static_cast<int32_t>(std::lround(scale.x * kPointsPerInch)),
                     static_cast<int32_t>(std::lround(scale.y * kPointsPerInch)));
    return pix;
}

// The page's one image when the page is a scan of it.
std::optional<EmbeddedImage> ScanOf(const std::vector<Area>& drawn, const std::optional<std::vector<EmbeddedImage>>& held,
                                    double width, double height) {
    if (drawn.size() != 1 || !held || held->size() != 1) return std::nullopt;
    const EmbeddedImage& image = held->front();
    if (image.width < 1 || image.height < 1 || CoveredShare(drawn.front(), width, height) < kScanCover)
        return std::nullopt;
    return image;
}

// An image larger than a page may be is refused before poppler decodes it.
void CheckHeld(const std::optional<std::vector<EmbeddedImage>>& held, const std::string& name) {
    if (!held) return;
    for (const EmbeddedImage& image : *held)
        if (image.width > kMaxImageSide || image.height > kMaxImageSide ||
            PeakBytes(image.width, image.height, PixelKind::colour) > kMaxPageBytes)
            throw ImageError(name, "the page holds an image too large to read (" + std::to_string(image.width) +
                                       " x " + std::to_string(image.height) + " pixels)");
}

}  // namespace

bool LooksLikePdf(std::span<const uint8_t> head) {
    static constexpr char kHeader[] = "%PDF-";
    auto found = std::search(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(head.size(), 1024)),
                             kHeader, kHeader + 5);
    return found != head.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(head.size(), 1024));
}

struct PdfFile::Document {
    std::string name;
    std::span<const uint8_t> bytes;  // empty when read from the file name
    PopplerDocumentPtr poppler;
    std::unique_ptr<PdfImages> images;  // read at the first page asked for

    PdfImages& Images() {
        if (!images)
            images = std::make_unique<PdfImages>(name, bytes.data(), bytes.size(), poppler_document_get_n_pages(poppler.get()));
        return *images;
    }
};

PdfFile::PdfFile(const std::string& path) : document_(new Document{path, {}, OpenPath(path), nullptr}) {}

PdfFile::PdfFile(std::span<const uint8_t> bytes, const std::string& name)
    : document_(new Document{name, bytes, OpenBytes(bytes, name), nullptr}) {}

PdfFile::~PdfFile() = default;
PdfFile::PdfFile(PdfFile&&) noexcept = default;
PdfFile& PdfFile::operator=(PdfFile&&) noexcept = default;

int32_t PdfFile::PageCount() const { return poppler_document_get_n_pages(document_->poppler.get()); }

// How a page is to be drawn: its size in points and pixels, its scale, its
// scan if it is one.
struct PdfFile::Plan {
    PopplerPagePtr page;
    std::string name;
    int64_t pixelsWide = 0, pixelsHigh = 0;
    Scale scale{1, 1};
    std::optional<EmbeddedImage> scan;
};

PdfFile::Plan PdfFile::PlanOf(int32_t index) const {
    Plan plan;
    plan.page.reset(poppler_document_get_page(document_->poppler.get(), index));
    plan.name = PageName(document_->name, index);
    if (!plan.page) throw ImageError(plan.name, "not a readable PDF page");
    double width = 0, height = 0;
    poppler_page_get_size(plan.page.get(), &width, &height);
    if (!(width > 0 && height > 0)) throw ImageError(plan.name, "the page has no area");
    std::optional<std::vector<EmbeddedImage>> held = document_->Images().Of(index);
    CheckHeld(held, plan.name);
    std::vector<Area> drawn = DrawnImages(plan.page.get());
    plan.scan = ScanOf(drawn, held, width, height);
    plan.scale = plan.scan ? ScanScale(*plan.scan, drawn.front(), width, height) : DrawingScale(width, height);
    plan.pixelsWide = std::max<int64_t>(1, std::llround(width * plan.scale.x));
    plan.pixelsHigh = std::max<int64_t>(1, std::llround(height * plan.scale.y));
    return plan;
}

std::pair<int64_t, int64_t> PdfFile::PixelSize(int32_t index) const {
    Plan plan = PlanOf(index);
    return {plan.pixelsWide, plan.pixelsHigh};
}

SourcePage PdfFile::Page(int32_t index) const {
    QuietStderr quiet;
    Plan plan = PlanOf(index);
    if (std::optional<std::string> fault = PageSizeFault(plan.pixelsWide, plan.pixelsHigh, PixelKind::colour))
        throw ImageError(plan.name, *fault);
    if (std::max(plan.pixelsWide, plan.pixelsHigh) > kMaxDrawnSide)
        throw ImageError(plan.name, "the page is too large to draw (" + std::to_string(plan.pixelsWide) + " x " +
                                        std::to_string(plan.pixelsHigh) + " pixels; at most " +
                                        std::to_string(kMaxDrawnSide) + " a side)");
    Surface surface = Drawn(plan.page.get(), static_cast<int32_t>(plan.pixelsWide),
                            static_cast<int32_t>(plan.pixelsHigh), plan.scale);
    return SourcePage{PixOf(surface.get(), plan.scale), index, plan.scan};
}
