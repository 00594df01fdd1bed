/*
 * Turns the parsed shared options into settings for reading images and loading the model, and
 * applies the image settings. A command parses ImageOptions once, then calls ReadInkImage for each
 * image and hands the result to CellOf, which needs the real size to check the box. An option left
 * out stays empty in ImageOptions, and its default is chosen where the value is used.
 */
#include "shared_options.h"

#include <cstdio>

#include "session/cell_recognizer.h"
#include "errors.h"
#include "image/binarize.h"
#include "image/image_pages.h"

ImageOptions ParseImageOptions(const ParsedArguments& arguments) {
    ImageOptions options;
    if (auto threshold = arguments.Value("threshold")) options.threshold = ParseThreshold(*threshold);
    if (auto box = arguments.Value("box")) options.box = ParseBox(*box);
    return options;
}

ModelOptions ParseModelOptions(const ParsedArguments& arguments) {
    ModelOptions options;
    // DefaultModelDirectory() is called even when --model is given, since the argument of value_or
    // is evaluated first.
    options.directory = arguments.Value("model").value_or(DefaultModelDirectory());
    options.extended = arguments.Has("extended");
    options.dictionary = arguments.Value("dict");
    return options;
}

InkImage ReadInkImage(const std::string& path, const ImageOptions& options) {
    try {
        return InkImageOf(Binarize(ReadImage(path).get(), options.threshold, Binarization::otsu).get());
    } catch (const ImageError& error) {
        // Rethrown as InputError so that an unreadable image and a box outside the image reach the
        // caller as the same type.
        throw InputError(error.file, error.cause);
    }
}

CellBox CellOf(const InkImage& image, const ImageOptions& options, const std::string& path) {
    if (!options.box) return WholeImage(image);
    const CellBox& box = *options.box;
    // right and bottom are exclusive, so they may equal the width and height: on a 20 x 20 image
    // the box 0,0,20,20 passes and 0,0,21,20 throws.
    if (box.right > image.width || box.bottom > image.height)
        throw InputError(path, "the box lies outside the " + std::to_string(image.width) + " x " +
                                   std::to_string(image.height) + " image");
    return box;
}

std::string ImageOptionsHelp() {
    return "  --threshold N    grey levels up to N (0-255) are ink; default: Otsu's threshold\n"
           "                   (black-and-white images, such as PBM or fax TIFF, need none)\n"
           "  --box L,T,R,B    the cell is columns L to R-1 and rows T to B-1 of the image;\n"
           "                   default: the whole image\n";
}

std::string ModelOptionHelp() {
    return "  --model DIR      the model directory (default: " + DefaultModelDirectory() + ")\n";
}

void ReportError(const std::string& message) { std::fprintf(stderr, "ovilen: %s\n", message.c_str()); }
