// Test images drawn as ASCII pictures ('#' ink, '.' paper) and encoded in
// each format the command line reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// A filled rectangle of ink inside paper, for cells of any size.
Picture Block(int width, int height, int left, int top, int right, int bottom);
