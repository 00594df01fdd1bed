/*
 * Lists the images of PDF pages through qpdf and fetches the stored bytes of one. Reader keeps the
 * parsed file for later calls and turns qpdf's exceptions into missing answers. StoredImageStream
 * opens the file anew and finds the image by the object and generation numbers that Described
 * recorded.
 */
#include "image/pdf_images.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <map>

class PdfImages::Reader {
public:
    Reader(const std::string& path, const uint8_t* data, size_t size, int32_t pageCount) {
        try {
            qpdf_.setSuppressWarnings(true);
            // qpdf reads objects from this memory as they are needed, so the bytes must outlive
            // the Reader.
            if (data == nullptr)
                qpdf_.processFile(path.c_str());
            else
                qpdf_.processMemoryFile(path.c_str(), reinterpret_cast<const char*>(data), size);
            pages_ = QPDFPageDocumentHelper(qpdf_).getAllPages();
        } catch (const std::exception&) {
            pages_.clear();
        }
        // With differing counts an index might name another page here than for the caller, so no
        // page is answered for.
        if (static_cast<int32_t>(pages_.size()) != pageCount) pages_.clear();
    }

    std::optional<std::vector<EmbeddedImage>> Of(int32_t index) {
        if (index >= static_cast<int32_t>(pages_.size())) return std::nullopt;
        try {
            // Keyed by object, so an image used twice on a page is listed once, in object order
            // rather than drawing order.
            std::map<QPDFObjGen, EmbeddedImage> images;
            pages_[index].forEachImage(true, [&](QPDFObjectHandle& image, QPDFObjectHandle&, const std::string&) {
                images.emplace(image.getObjGen(), Described(image));
            });
            std::vector<EmbeddedImage> listed;
            for (auto& [id, image] : images) listed.push_back(std::move(image));
            return listed;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

private:
    static int32_t IntOf(QPDFObjectHandle dictionary, const char* key) {
        QPDFObjectHandle value = dictionary.getKey(key);
        // A missing or non-integer entry becomes 0, so callers must check a size before dividing
        // by it.
        return value.isInteger() ? value.getIntValueAsInt() : 0;
    }

    static EmbeddedImage Described(QPDFObjectHandle& image) {
        QPDFObjectHandle dictionary = image.getDict();
        QPDFObjectHandle filters = dictionary.getKey("/Filter");
        // One filter reads as "/DCTDecode", several as an array in brackets, none as empty text.
        return EmbeddedImage{IntOf(dictionary, "/Width"), IntOf(dictionary, "/Height"),
                             filters.isNull() ? "" : filters.unparse(), image.getObjectID(), image.getGeneration()};
    }

    QPDF qpdf_;
    std::vector<QPDFPageObjectHelper> pages_;
};

PdfImages::PdfImages(const std::string& path, const uint8_t* data, size_t size, int32_t pageCount)
    : reader_(std::make_unique<Reader>(path, data, size, pageCount)) {}

PdfImages::~PdfImages() = default;

std::optional<std::vector<EmbeddedImage>> PdfImages::Of(int32_t index) { return reader_->Of(index); }

std::optional<std::string> StoredImageStream(const std::string& path, const EmbeddedImage& image) {
    try {
        QPDF qpdf;
        qpdf.setSuppressWarnings(true);
        qpdf.processFile(path.c_str());
        QPDFObjectHandle stream = qpdf.getObjectByID(image.object, image.generation);
        if (!stream.isStream()) return std::nullopt;
        // Raw data skips the filters, so a stream with only DCTDecode comes out as JPEG data.
        std::shared_ptr<Buffer> data = stream.getRawStreamData();
        return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
