// Test images drawn as ASCII pictures ('#' ink, '.' paper) and encoded in
// the formats the command line reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/ink_image.h"
#include "image/owned_pix.h"

using Picture = std::vector<std::string>;

// Grey levels for a picture: ink and paper levels chosen by the caller.
std::vector<uint8_t> PictureLevels(const Picture& picture, uint8_t ink, uint8_t paper);

std::vector<uint8_t> EncodePlainPbm(const Picture& picture);
std::vector<uint8_t> EncodeRawPbm(const Picture& picture);
// maxValue above 255 gives two bytes a sample (raw) as the format says.
std::vector<uint8_t> EncodePgm(const Picture& picture, bool raw, int maxValue, uint8_t ink, uint8_t paper);
std::vector<uint8_t> EncodePpm(const Picture& picture, bool raw, uint8_t ink, uint8_t paper);
// Grey, or RGB with the grey level in every channel.
std::vector<uint8_t> EncodePng(const Picture& picture, bool colour, uint8_t ink, uint8_t paper);

// The picture as a Leptonica image of depth 1 (ink set), 8 (grey) or 32
// (RGB), and such an image in one of Leptonica's file formats (IFF_...).
OwnedPix PixOf(const Picture& picture, int depth, uint8_t ink, uint8_t paper);
std::vector<uint8_t> EncodePix(const OwnedPix& pix, int format);
// The picture as the 1-bit ink image the line stages read, '#' ink.
InkImage InkOf(const Picture& picture);
// A TIFF file of 1-bit pages (CCITT G4), one per picture.
std::vector<uint8_t> EncodeTiffPages(const std::vector<Picture>& pages);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// A filled rectangle of ink inside paper, for cells of any size.
Picture Block(int width, int height, int left, int top, int right, int bottom);
