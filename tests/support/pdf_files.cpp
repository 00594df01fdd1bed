/*
 * Builds PDF files in memory for tests. ScanPage and BoxPage only fill in a description; MakePdf
 * turns each one into a page object, through ScanPageObject when it has an image and BoxPageObject
 * otherwise, then writes the whole document to a buffer, encrypted on request. Pixel sizes become
 * points by way of the page's dpi, so the page is exactly as large as its image.
 */
#include "support/pdf_files.h"

#include <allheaders.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstring>
#include <sstream>

namespace {

// PDF's samples: rows from the top, 8 bits a grey level, or 1 bit with 0
// black (Leptonica's 1-bpp images hold 1 for black).
std::string Samples(const Pix* pix) {
    int32_t width = pixGetWidth(pix), height = pixGetHeight(pix), depth = pixGetDepth(pix);
    std::string samples;
    for (int32_t y = 0; y < height; ++y) {
        if (depth == 8) {
            for (int32_t x = 0; x < width; ++x) {
                l_uint32 value = 0;
                pixGetPixel(const_cast<Pix*>(pix), x, y, &value);
                samples += static_cast<char>(value);
            }
            continue;
        }
        // Each row starts on a new byte, as PDF requires of image samples.
        for (int32_t x = 0; x < width; x += 8) {
            uint8_t byte = 0;
            for (int32_t bit = 0; bit < 8; ++bit) {
                l_uint32 value = 0;
                if (x + bit < width) pixGetPixel(const_cast<Pix*>(pix), x + bit, y, &value);
                // Bits past the right edge are set too, so the padding is white: at width 10, the
                // second byte holds two pixels and six padding ones.
                if (x + bit >= width || value == 0) byte |= static_cast<uint8_t>(0x80 >> bit);
            }
            samples += static_cast<char>(byte);
        }
    }
    return samples;
}

// A stream drops trailing zeros, so 612.0 is written as 612; std::to_string would give 612.000000.
std::string Number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Width and height come from the Pix even when JPEG bytes are given, so the JPEG must have the
// same size, and be grey to match /DeviceGray.
QPDFObjectHandle ScanPageObject(QPDF& pdf, const PdfPage& page) {
    const Pix* pix = page.image->get();
    int32_t width = pixGetWidth(pix), height = pixGetHeight(pix);
    QPDFObjectHandle image = QPDFObjectHandle::newStream(
        &pdf, page.jpeg.empty() ? Samples(pix) : std::string(page.jpeg.begin(), page.jpeg.end()));
    if (!page.jpeg.empty()) image.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
    image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    image.getDict().replaceKey("/BitsPerComponent",
                               QPDFObjectHandle::newInteger(pixGetDepth(pix) == 8 || !page.jpeg.empty() ? 8 : 1));
    // PDF has 72 points to the inch: 2550 pixels at 300 dpi give 612 points.
    std::string w = Number(width * 72.0 / page.dpi), h = Number(height * 72.0 / page.dpi);
    // PDF draws an image into the unit square; the cm matrix stretches that square to w by h,
    // which fills the MediaBox.
    QPDFObjectHandle content = QPDFObjectHandle::newStream(&pdf, "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n");
    QPDFObjectHandle dict = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + w + " " + h +
                                                    "] /Resources << /XObject << >> >> /Rotate " +
                                                    std::to_string(page.rotate) + " >>");
    // The parsed text leaves /XObject empty because the image is a stream object, which can only
    // be put in through its handle. Handles refer to shared objects, so this changes dict itself.
    dict.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
    dict.replaceKey("/Contents", content);
    return dict;
}

// Each box needs four numbers. They go straight into the content stream, with the origin at the
// page's lower left.
QPDFObjectHandle BoxPageObject(QPDF& pdf, const PdfPage& page) {
    std::string drawing = "0 g\n";
    for (const std::vector<double>& box : page.boxes)
        drawing += Number(box[0]) + " " + Number(box[1]) + " " + Number(box[2]) + " " + Number(box[3]) + " re f\n";
    QPDFObjectHandle dict = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + Number(page.width) + " " +
                                                    Number(page.height) + "] /Rotate " +
                                                    std::to_string(page.rotate) + " >>");
    dict.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, drawing));
    return dict;
}

}  // namespace

// Keeps a pointer to image, not a copy: the caller's image must stay alive until MakePdf has run.
PdfPage ScanPage(const OwnedPix& image, double dpi, int32_t rotate, std::vector<uint8_t> jpeg) {
    PdfPage page;
    page.image = &image, page.dpi = dpi, page.rotate = rotate, page.jpeg = std::move(jpeg);
    return page;
}

PdfPage BoxPage(double width, double height, std::vector<std::vector<double>> boxes) {
    PdfPage page;
    page.width = width, page.height = height, page.boxes = std::move(boxes);
    return page;
}

std::vector<uint8_t> MakePdf(const std::vector<PdfPage>& pages, const PdfSecurity& security) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper document(pdf);
    for (const PdfPage& page : pages)
        document.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page.image ? ScanPageObject(pdf, page) : BoxPageObject(pdf, page))),
                         false);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // With ownerOnly the user password stays empty, which readers try first, so the file is
    // encrypted yet opens without asking. The parameters must be set before write().
    if (!security.userPassword.empty() || security.ownerOnly)
        writer.setR6EncryptionParameters(security.userPassword.c_str(), "owner", true, true, true, true, true, true,
                                         qpdf_r3p_full, true);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return std::vector<uint8_t>(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}
