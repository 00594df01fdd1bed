// Options that several subcommands share: how an image becomes a cell, and
// which model is loaded.
#pragma once
#include <optional>
#include <string>

#include "image/ink_image.h"
#include "command_line.h"
#include "session/model_session.h"

struct ImageOptions {
    std::optional<int32_t> threshold;
    std::optional<CellBox> box;
};

inline constexpr OptionSpec kThresholdOption{"threshold", true};
inline constexpr OptionSpec kBoxOption{"box", true};
inline constexpr OptionSpec kModelOption{"model", true};
inline constexpr OptionSpec kExtendedOption{"extended", false};
inline constexpr OptionSpec kDictOption{"dict", true};
inline constexpr OptionSpec kVerticalOption{"vertical", false};

ImageOptions ParseImageOptions(const ParsedArguments& arguments);

// --model (or the default), --extended, --dict.
ModelOptions ParseModelOptions(const ParsedArguments& arguments);

// Reads (the first page of) path and binarises it. Throws InputError.
InkImage ReadInkImage(const std::string& path, const ImageOptions& options);

// The cell of the options (the whole image without --box), checked to lie
// inside the image. Throws InputError.
CellBox CellOf(const InkImage& image, const ImageOptions& options, const std::string& path);

// The help lines of the shared options, for the subcommands' help texts.
std::string ImageOptionsHelp();
std::string ModelOptionHelp();

// Prints "ovilen: message" on stderr.
void ReportError(const std::string& message);
