// Parsing of a subcommand's arguments: options before, between or after
// the operands, "--name value" or "--name=value", "--" ends the options.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "image/ink_image.h"
#include "image/page_selection.h"

struct OptionSpec {
    const char* name;  // without the leading dashes
    bool takesValue;
};

struct ParsedArguments {
    std::map<std::string, std::string> values;  // options with a value; the last one given counts
    std::set<std::string> flags;                // options without a value
    std::vector<std::string> operands;
    bool help = false;

    bool Has(const std::string& name) const { return flags.count(name) != 0 || values.count(name) != 0; }
    std::optional<std::string> Value(const std::string& name) const;
};

// Throws UsageError for an unknown option or a missing value.
ParsedArguments ParseArguments(std::span<const std::string> arguments, std::span<const OptionSpec> options);

// "LEFT,TOP,RIGHT,BOTTOM" with right > left and bottom > top.
CellBox ParseBox(const std::string& text);

// A grey level from 0 to 255.
int32_t ParseThreshold(const std::string& text);

// "3-7", "1,3,5-": page numbers from 1, single or in ranges, the last of a
// range left out for the end of the file.
PageSelection ParsePages(const std::string& text);

// Exactly one character of the Basic Multilingual Plane, as its code unit.
uint16_t ParseCharacter(const std::string& text);
