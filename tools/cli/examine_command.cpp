// `ovilen inspect`: what the recogniser sees of one image.
#include <cstdio>

#include "session/cell_recognizer.h"
#include "commands.h"
#include "errors.h"
#include "model/model_store.h"
#include "api/recognize.h"
#include "shared_options.h"

namespace {

// Measures the character in a single image and prints the intermediate results as text. RunInspect
// goes from arguments to ink image to cell, and passes the cell to MeasureCharacter. The features
// come back in a local array, but the aspect class and the normalised image are read from the
// shared modelStore. Printing therefore has to come after the measurement, with no other
// measurement in between.
constexpr OptionSpec kOptions[] = {kThresholdOption, kBoxOption};

// Planes of the features in their order, named by the side of the
// contour that faces the background.
constexpr const char* kPlaneNames[4] = {"up", "down", "right", "left"};
constexpr int32_t kBlocks = 8;

std::string Help() {
    return "Usage: ovilen inspect [options] IMAGE\n"
           "Shows what the recogniser sees in the character of IMAGE: the shape class of\n"
           "its ink, the 48 x 48 normalised image ('#' ink, '.' paper) and the 256\n"
           "directional features, as four 8 x 8 grids (contours facing up, down, right\n"
           "and left). Needs no model.\n"
           "\n"
           "Options:\n" +
           ImageOptionsHelp();
}

const char* AspectName(int32_t aspect) {
    switch (aspect) {
        case 0: return "normal";
        case 1: return "wide";
        case 2: return "tall";
        default: return "no usable image";
    }
}

void PrintNormalisedImage() {
    std::printf("normalised image (48 x 48):\n");
    for (int32_t y = 0; y < kNormSide; ++y) {
        char row[kNormSide + 1];
        // The image is stored row by row with one entry per pixel, so x = 5, y = 2 is entry 48 * 2
        // + 5 = 101.
        for (int32_t x = 0; x < kNormSide; ++x) row[x] = modelStore.unpackedImage[kNormSide * y + x] ? '#' : '.';
        row[kNormSide] = '\0';
        std::printf("  %s\n", row);
    }
}

void PrintFeatures(const float* features) {
    std::printf("directional features (8 x 8 blocks per plane):\n ");
    // A plane's eight values take 4 characters each, hence the width of 32; the last name needs no
    // padding.
    for (int32_t plane = 0; plane < 4; ++plane) std::printf(plane < 3 ? " %-32s" : " %s", kPlaneNames[plane]);
    std::printf("\n");
    for (int32_t by = 0; by < kBlocks; ++by) {
        std::printf(" ");
        for (int32_t plane = 0; plane < 4; ++plane) {
            std::printf(" ");
            // Planes follow one another, 64 values each: plane 2, by 3, bx 5 is feature 128 + 24 +
            // 5 = 157. The cast drops any fraction.
            for (int32_t bx = 0; bx < kBlocks; ++bx)
                std::printf("%4d", static_cast<int>(features[64 * plane + kBlocks * by + bx]));
        }
        std::printf("\n");
    }
}

}  // namespace

int RunInspect(std::span<const std::string> arguments) {
    ParsedArguments parsed = ParseArguments(arguments, kOptions);
    // Help is handled before the operand count, so it works without an image.
    if (parsed.help) {
        std::fputs(Help().c_str(), stdout);
        return kExitOk;
    }
    if (parsed.operands.size() != 1) throw UsageError("inspect takes one image");
    const std::string& path = parsed.operands[0];
    ImageOptions options = ParseImageOptions(parsed);
    InkImage image = ReadInkImage(path, options);
    CellBox box = CellOf(image, options, path);
    // A blank cell is reported as an input error before anything is measured or printed.
    if (!HasInk(image, box)) throw InputError(path, "no ink in the cell");

    std::vector<uint8_t*> rows;
    CharImage cell = MakeCharImage(image, box, false, ModeStandard, rows);
    float features[kFeatureCount];
    if (MeasureCharacter(cell, features) != StatusOk) throw InputError(path, "not enough memory to measure the character");
    std::printf("%s: %d x %d cell\n", path.c_str(), box.right - box.left, box.bottom - box.top);
    std::printf("aspect class: %d (%s)\n", modelStore.aspectClass, AspectName(modelStore.aspectClass));
    PrintNormalisedImage();
    PrintFeatures(features);
    return kExitOk;
}
