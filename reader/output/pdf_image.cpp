#include "output/pdf_image.h"

#include <allheaders.h>

#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "image/image_pages.h"
#include "image/pdf_images.h"

namespace {

// What a page image is taken to be when its file gives no resolution.
constexpr int32_t kDefaultDpi = 300;

struct CompressedData {
    void operator()(L_COMP_DATA* data) const { l_CIDataDestroy(&data); }
};

// Leptonica tells formats by their first 12 bytes.
constexpr size_t kHeadBytes = 12;

bool IsJpegFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    uint8_t head[kHeadBytes] = {};
    int32_t format = IFF_UNKNOWN;
    return file.read(reinterpret_cast<char*>(head), kHeadBytes) && findFileFormatBuffer(head, &format) == 0 &&
           format == IFF_JFIF_JPEG;
}

// Leptonica's encoding of image: G4 for black and white, Flate for the rest
// (a colour map taken out first, to grey or RGB, so that no palette need
// travel with it).
PdfImageData Encoded(Pix* image) {
    OwnedPix plain(pixGetColormap(image) ? pixRemoveColormap(image, REMOVE_CMAP_BASED_ON_SRC) : pixClone(image));
    if (!plain) throw std::bad_alloc();
    bool bilevel = plain.depth() == 1;
    L_COMP_DATA* made = nullptr;
    if (pixGenerateCIData(plain.get(), bilevel ? L_G4_ENCODE : L_FLATE_ENCODE, 0, 0, &made) != 0 || made == nullptr)
        throw std::bad_alloc();
    std::unique_ptr<L_COMP_DATA, CompressedData> data(made);
    PdfImageData pdf;
    pdf.filter = bilevel ? PdfImageData::Filter::ccittG4 : PdfImageData::Filter::flate;
    pdf.width = data->w, pdf.height = data->h;
    pdf.components = data->spp, pdf.bitsPerComponent = data->bps;
    pdf.blackIs1 = data->minisblack != 0;
    pdf.bytes.assign(reinterpret_cast<const char*>(data->datacomp), data->nbytescomp);
    return pdf;
}

// A scanned PDF page's JPEG image (one filter, /DCTDecode) as the file
// holds it, when it is the page as drawn: decoded, on average within
// kKeptLevels grey levels of the page's pixels, so neither turned (by the
// page's /Rotate or the way it is drawn) nor drawn over.
constexpr float kKeptLevels = 2.0f;

std::optional<PdfImageData> KeptScan(const SourcePage& page, const std::string& path) {
    if (!page.scan || (page.scan->filters != "/DCTDecode" && page.scan->filters != "[ /DCTDecode ]"))
        return std::nullopt;
    std::optional<std::string> stream = StoredImageStream(path, *page.scan);
    if (!stream) return std::nullopt;
    OwnedPix decoded(pixReadMem(reinterpret_cast<const uint8_t*>(stream->data()), stream->size()));
    if (!decoded || decoded.width() != page.image.width() || decoded.height() != page.image.height())
        return std::nullopt;
    OwnedPix keptGrey(pixConvertTo8(decoded.get(), 0)), drawnGrey(pixConvertTo8(page.image.get(), 0));
    float difference = 0;
    if (!keptGrey || !drawnGrey ||
        pixCompareGray(keptGrey.get(), drawnGrey.get(), L_COMPARE_ABS_DIFF, 0, nullptr, &difference, nullptr, nullptr) != 0 ||
        difference > kKeptLevels)
        return std::nullopt;
    PdfImageData pdf;
    pdf.filter = PdfImageData::Filter::dct;
    pdf.width = decoded.width(), pdf.height = decoded.height();
    pdf.bytes = std::move(*stream);
    return pdf;
}

}  // namespace

PdfImageData PdfImageOf(const SourcePage& page, const std::string& path) {
    const OwnedPix& image = page.image;
    PdfImageData pdf;
    if (std::optional<PdfImageData> kept = KeptScan(page, path)) {
        pdf = std::move(*kept);
    } else if (!page.scan && IsJpegFile(path)) {
        std::vector<uint8_t> file = ReadImageFile(path);
        pdf.filter = PdfImageData::Filter::dct;
        pdf.width = image.width(), pdf.height = image.height();
        pdf.bytes.assign(file.begin(), file.end());
    } else {
        pdf = Encoded(image.get());
    }
    int32_t xDpi = pixGetXRes(image.get()), yDpi = pixGetYRes(image.get());
    pdf.xDpi = xDpi > 0 ? xDpi : kDefaultDpi;
    pdf.yDpi = yDpi > 0 ? yDpi : kDefaultDpi;
    return pdf;
}
