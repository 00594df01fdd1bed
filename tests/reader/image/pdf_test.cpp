// PDF files as the reader reads them: a scanned page at its image's own
// pixels, a page of drawing at 300 dpi, the pages of a long file one by one,
// and every kind of file that cannot be read.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <cstring>

#include "image/file_pages.h"
#include "image/pdf_pages.h"
#include "support/pdf_files.h"
#include "support/pictures.h"

namespace {

// Builds small PDF files in memory, reads them back through PdfFile and compares the page with
// what went in. One group starts from a known image and expects its pixels back unscaled, turned
// with the page where the page is turned; another draws boxes and checks size and single pixels.
// The broken files share one parameterised test that looks for an ImageError with a given cause.
// The picture here is 83 x 41, and those odd sides are what the scan tests expect as width and
// height.
const Picture kMarks = Block(83, 41, 10, 8, 60, 30);

SourcePage FirstPage(const std::vector<uint8_t>& pdf) { return PdfFile(pdf, "scan.pdf").Page(0); }

struct Scan {
    const char* name;
    int depth;
    double dpi;
};

class ScannedPage : public ::testing::TestWithParam<Scan> {};

// Odd sizes and resolutions, so that a scale off by a little shows.
TEST_P(ScannedPage, GivesTheImagesOwnPixels) {
    OwnedPix image = PixOf(kMarks, GetParam().depth, 40, 220);
    SourcePage page = FirstPage(MakePdf({ScanPage(image, GetParam().dpi)}));
    // An assertion and not an expectation, because the lines below dereference scan.
    ASSERT_TRUE(page.scan);
    EXPECT_EQ(page.scan->width, 83);
    EXPECT_EQ(page.scan->height, 41);
    EXPECT_EQ(page.scan->filters, "/FlateDecode");
    EXPECT_GT(page.scan->object, 0);
    EXPECT_EQ(page.image.depth(), GetParam().depth);
    int32_t same = 0;
    // pixEqual returns a status, 0 when the comparison could be made; the answer itself comes back
    // in same, so both are checked.
    EXPECT_EQ(pixEqual(page.image.get(), image.get(), &same), 0);
    EXPECT_TRUE(same);
    // The cast loses nothing here, since each resolution in the cases is a whole number.
    EXPECT_EQ(pixGetXRes(page.image.get()), static_cast<int32_t>(GetParam().dpi));
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ScannedPage,
                         ::testing::Values(Scan{"Grey150", 8, 150}, Scan{"Grey96", 8, 96},
                                           Scan{"BlackAndWhite600", 1, 600}, Scan{"BlackAndWhite200", 1, 200}),
                         [](const ::testing::TestParamInfo<Scan>& info) { return info.param.name; });

TEST(PdfPages, ScanOnATurnedPageIsReadTurnedAtItsOwnResolution) {
    OwnedPix image = PixOf(kMarks, 1, 0, 255);
    SourcePage page = FirstPage(MakePdf({ScanPage(image, 200, 90)}));
    ASSERT_TRUE(page.scan);
    // One quarter turn clockwise, matching the 90 given to the page: 83 x 41 becomes 41 x 83.
    OwnedPix expected(pixRotateOrth(image.get(), 1));
    int32_t same = 0;
    EXPECT_EQ(pixEqual(page.image.get(), expected.get(), &same), 0);
    EXPECT_TRUE(same) << page.image.width() << " x " << page.image.height();
}

// 144 x 72 points at 300 dpi: 600 x 300 pixels, a box of 72 x 36 points
// from the bottom left corner black in them.
TEST(PdfPages, PageWithoutAnImageIsDrawnAt300Dpi) {
    SourcePage page = FirstPage(MakePdf({BoxPage(144, 72, {{0, 0, 72, 36}})}));
    EXPECT_FALSE(page.scan);
    ASSERT_EQ(page.image.width(), 600);
    ASSERT_EQ(page.image.height(), 300);
    EXPECT_EQ(pixGetXRes(page.image.get()), 300);
    EXPECT_EQ(page.image.depth(), 1) << "black on white only";
    l_uint32 ink = 0, paper = 0;
    // PDF measures up from the bottom, the image down from the top. The box of 72 x 36 points is
    // 300 x 150 pixels, so it covers columns 0 to 299 and rows 150 to 299: (100, 250) lies in it,
    // (400, 100) does not.
    pixGetPixel(page.image.get(), 100, 250, &ink);
    pixGetPixel(page.image.get(), 400, 100, &paper);
    EXPECT_EQ(ink, 1u);
    EXPECT_EQ(paper, 0u);
}

// A file of 10,000 pages: its last page is read without the others.
TEST(PdfPages, PagesOfALongFileAreReadOneByOne) {
    std::vector<uint8_t> bytes = MakePdf(std::vector<PdfPage>(10000, BoxPage(12, 12, {{2, 2, 4, 4}})));
    PdfFile pdf(bytes, "long.pdf");
    EXPECT_EQ(pdf.PageCount(), 10000);
    EXPECT_EQ(pdf.Page(9999).index, 9999);
    // 12 points at 300 dpi are 12 * 300 / 72 = 50 pixels a side.
    EXPECT_EQ(pdf.PixelSize(5000), (std::pair<int64_t, int64_t>{50, 50}));
}

// Takes its own copy, so shortening it leaves the caller's bytes alone.
std::string Cut(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return std::string(bytes.begin(), bytes.end());
}

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct Unreadable {
    const char* name;
    std::string bytes;
    const char* cause;
};

class UnreadablePdf : public ::testing::TestWithParam<Unreadable> {};

TEST_P(UnreadablePdf, IsAnErrorNamingTheFile) {
    std::vector<uint8_t> bytes(GetParam().bytes.begin(), GetParam().bytes.end());
    try {
        PdfFile pdf(bytes, "bad.pdf");
        // The error may come from opening or from any page, so both stand inside the try. With a
        // page count of 0 this loop does nothing, and the error must already have come.
        for (int32_t k = 0; k < pdf.PageCount(); ++k) pdf.Page(k);
        FAIL() << "read";
    } catch (const ImageError& error) {
        // Only the start must match, so the error may add more after the file's name.
        EXPECT_EQ(error.file.rfind("bad.pdf", 0), 0u);
        EXPECT_NE(error.cause.find(GetParam().cause), std::string::npos) << error.what();
    }
}

PdfPage Boxes() { return BoxPage(30, 30, {{5, 5, 10, 10}}); }

OwnedPix Huge() { return OwnedPix(pixCreate(16, 16, 8)); }

std::string HugeImage() {
    // The image claims 40000 x 40000 pixels over 16 x 16 of samples.
    OwnedPix small = Huge();
    std::string bytes = Bytes(MakePdf({ScanPage(small, 72)}));
    // Each key ends in the two digits of 16, which are cut off and replaced by 40000. The sides
    // made in Huge and these keys must therefore change together.
    for (const char* key : {"/Width 16", "/Height 16"}) {
        size_t at = bytes.find(key);
        if (at != std::string::npos) bytes.replace(at, std::strlen(key), std::string(key, std::strlen(key) - 2) + "40000");
    }
    return bytes;
}

// The cause "readable" for the file cut short matches both "not a readable PDF file" and "no
// readable page", so either error passes. Garbage has a catalog whose page tree, object 9, is not
// in the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadablePdf,
    ::testing::Values(
        Unreadable{"Encrypted", Bytes(MakePdf({Boxes()}, PdfSecurity{"secret", false})), "encrypted with a password"},
        Unreadable{"CutShort", Cut(MakePdf({Boxes(), Boxes()}), 200), "readable"},
        Unreadable{"HeaderOnly", "%PDF-1.7\n", "not a readable PDF file"},
        Unreadable{"Garbage", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 9 0 R >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n",
                   "no readable page"},
        Unreadable{"NoPages", Bytes(MakePdf({})), "no readable page"},
        Unreadable{"HugeImage", HugeImage(), "holds an image too large to read (40000 x 40000 pixels)"}),
    [](const ::testing::TestParamInfo<Unreadable>& info) { return info.param.name; });

TEST(PdfPages, FileEncryptedWithoutAUserPasswordIsRead) {
    OwnedPix image = PixOf(kMarks, 8, 40, 220);
    SourcePage page = FirstPage(MakePdf({ScanPage(image, 150)}, PdfSecurity{"", true}));
    ASSERT_TRUE(page.scan);
    int32_t same = 0;
    EXPECT_EQ(pixEqual(page.image.get(), image.get(), &same), 0);
    EXPECT_TRUE(same);
}

// The first header starts at byte 1000 and ends at 1008, inside the 1024; the second starts just
// past them. The three bytes are shorter than the mark itself.
TEST(LooksLikePdf, FindsTheHeaderInTheFirstKilobyte) {
    std::string late = std::string(1000, ' ') + "%PDF-1.4";
    std::string tooLate = std::string(1024, ' ') + "%PDF-1.4";
    EXPECT_TRUE(LooksLikePdf(std::vector<uint8_t>(late.begin(), late.end())));
    EXPECT_FALSE(LooksLikePdf(std::vector<uint8_t>(tooLate.begin(), tooLate.end())));
    EXPECT_FALSE(LooksLikePdf(std::vector<uint8_t>{'%', 'P', 'D'}));
}

}  // namespace
