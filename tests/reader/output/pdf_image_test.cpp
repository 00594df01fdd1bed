// The image a searchable PDF page keeps: a scanned PDF page's JPEG as it
// came only where the page is that image as drawn, else the page's pixels
// encoded losslessly.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <filesystem>

#include "image/image_pages.h"
#include "image/pdf_images.h"
#include "output/pdf_image.h"
#include "support/model_files.h"
#include "support/pdf_files.h"
#include "support/pictures.h"

namespace {

TEST(PdfImageOf, KeepsAScansJpegOnlyWhereItIsThePageAsDrawn) {
    // Off centre, so that the page turned round differs from it.
    OwnedPix grey = PixOf(Block(60, 40, 8, 6, 30, 20), 8, 40, 220);
    std::vector<uint8_t> jpeg = EncodePix(grey, IFF_JFIF_JPEG);
    std::string directory = MakeTempDirectory(), path = directory + "/scan.pdf";
    WriteBytes(path, MakePdf({ScanPage(grey, 150, 0, jpeg)}));
    std::optional<std::vector<EmbeddedImage>> held = PdfImages(path, nullptr, 0, 1).Of(0);
    ASSERT_TRUE(held && held->size() == 1);
    OwnedPix drawn = DecodeImage(jpeg, "scan");

    PdfImageData kept = PdfImageOf(SourcePage{OwnedPix(pixCopy(nullptr, drawn.get())), 0, held->front()}, path);
    EXPECT_EQ(kept.filter, PdfImageData::Filter::dct);
    EXPECT_EQ(kept.bytes, std::string(jpeg.begin(), jpeg.end()));

    OwnedPix turned(pixRotate180(nullptr, drawn.get()));
    EXPECT_EQ(PdfImageOf(SourcePage{std::move(turned), 0, held->front()}, path).filter, PdfImageData::Filter::flate);
    // Drawn over: a mark the image does not hold.
    OwnedPix marked(pixCopy(nullptr, drawn.get()));
    pixRasterop(marked.get(), 40, 25, 15, 10, PIX_CLR, nullptr, 0, 0);
    EXPECT_EQ(PdfImageOf(SourcePage{std::move(marked), 0, held->front()}, path).filter, PdfImageData::Filter::flate);
    std::filesystem::remove_all(directory);
}

}  // namespace
