/*
 * Sorts the words of a command line into options, flags and operands, and turns option values into
 * boxes, thresholds, page selections and character codes. ParseArguments checks names against the
 * caller's option table but leaves the values as strings; the other parsers each take one such
 * string and check its form and range. The numeric ones share ParseInteger, which reports failure
 * by its result, so that each parser can throw a UsageError in its own words. Nothing is kept
 * between calls.
 */
#include "command_line.h"

#include <charconv>

#include "errors.h"
#include "text/utf8.h"

namespace {

// The result points into the caller's table and is null for an unknown name.
const OptionSpec* FindOption(std::span<const OptionSpec> options, const std::string& name) {
    for (const OptionSpec& option : options)
        if (name == option.name) return &option;
    return nullptr;
}

// from_chars refuses a leading space or plus sign and reports overflow, and ptr == end refuses
// leftovers: "12x" stops at the x and fails. A minus sign passes, so callers check the range
// themselves.
bool ParseInteger(const std::string& text, int32_t* value) {
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, *value);
    return error == std::errc() && ptr == end && !text.empty();
}

}  // namespace

std::optional<std::string> ParsedArguments::Value(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

ParsedArguments ParseArguments(std::span<const std::string> arguments, std::span<const OptionSpec> options) {
    ParsedArguments parsed;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            parsed.operands.insert(parsed.operands.end(), arguments.begin() + i + 1, arguments.end());
            break;
        }
        if (argument == "--help" || argument == "-h") {
            // Parsing goes on, so a bad option after --help still throws.
            parsed.help = true;
            continue;
        }
        // A lone "-" and an empty argument are operands too.
        if (argument.size() < 2 || argument[0] != '-') {
            parsed.operands.push_back(argument);
            continue;
        }
        if (argument.rfind("--", 0) != 0) throw UsageError("unknown option " + argument);
        size_t equals = argument.find('=');
        // Only the first "=" separates: "--model=a=b" has it at 7, so the name is the 5 characters
        // "model" and the value "a=b".
        std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionSpec* option = FindOption(options, name);
        if (option == nullptr) throw UsageError("unknown option --" + name);
        if (!option->takesValue) {
            if (equals != std::string::npos) throw UsageError("--" + name + " takes no value");
            parsed.flags.insert(name);
        } else if (equals != std::string::npos) {
            parsed.values[name] = argument.substr(equals + 1);
        } else {
            if (i + 1 == arguments.size()) throw UsageError("--" + name + " needs a value");
            // The next argument is taken whatever it looks like, even "--" or another option, and
            // the increment keeps the loop from reading it again.
            parsed.values[name] = arguments[++i];
        }
    }
    return parsed;
}

CellBox ParseBox(const std::string& text) {
    int32_t numbers[4];
    size_t start = 0;
    for (int k = 0; k < 4; ++k) {
        // The fourth number takes all the remaining text, so "1,2,3,4,5" leaves "4,5", which
        // ParseInteger refuses.
        size_t comma = k < 3 ? text.find(',', start) : text.size();
        if (comma == std::string::npos || !ParseInteger(text.substr(start, comma - start), &numbers[k]) ||
            numbers[k] < 0)
            throw UsageError("--box wants LEFT,TOP,RIGHT,BOTTOM as four numbers from 0, not '" + text + "'");
        start = comma + 1;
    }
    CellBox box{numbers[0], numbers[1], numbers[2], numbers[3]};
    if (box.right <= box.left || box.bottom <= box.top)
        throw UsageError("--box " + text + " is empty: RIGHT must exceed LEFT and BOTTOM must exceed TOP");
    return box;
}

int32_t ParseThreshold(const std::string& text) {
    int32_t value = 0;
    if (!ParseInteger(text, &value) || value < 0 || value > 255)
        throw UsageError("--threshold wants a grey level from 0 to 255, not '" + text + "'");
    return value;
}

namespace {

// "N", "N-M" or "N-" with 1 <= N <= M.
std::optional<PageSelection::Range> ParsePageRange(const std::string& text) {
    size_t dash = text.find('-');
    PageSelection::Range range{0, std::nullopt};
    if (!ParseInteger(text.substr(0, dash), &range.first) || range.first < 1) return std::nullopt;
    // "4" becomes the range 4 to 4, while "5-" enters neither branch and leaves last empty,
    // meaning an open end.
    if (dash == std::string::npos) range.last = range.first;
    else if (dash + 1 < text.size()) {
        int32_t last = 0;
        // A second dash fails here: "3--7" gives -7, which is below first, and "3-5-7" leaves
        // "5-7", which is no integer.
        if (!ParseInteger(text.substr(dash + 1), &last) || last < range.first) return std::nullopt;
        range.last = last;
    }
    return range;
}

}  // namespace

PageSelection ParsePages(const std::string& text) {
    std::vector<PageSelection::Range> ranges;
    for (size_t start = 0;;) {
        size_t comma = text.find(',', start);
        // For the last part comma is npos, and substr stops at the end of the text. A trailing
        // comma, as in "1,", leaves an empty part, which is refused.
        std::optional<PageSelection::Range> range = ParsePageRange(text.substr(start, comma - start));
        if (!range)
            throw UsageError("--pages wants page numbers from 1 and ranges like 3-7 or 5-, with commas between, not '" +
                             text + "'");
        ranges.push_back(*range);
        if (comma == std::string::npos) return PageSelection(std::move(ranges));
        start = comma + 1;
    }
}

uint16_t ParseCharacter(const std::string& text) {
    // No value means the text is not valid UTF-8; an empty text fails on the count instead.
    std::optional<std::vector<char32_t>> points = DecodeUtf8(text);
    if (!points || points->size() != 1)
        throw UsageError("--char wants exactly one character, not '" + text + "'");
    char32_t point = (*points)[0];
    // Codes are UTF-16 code units and 0xFFFF ends the dictionary's code list.
    if (point >= 0xFFFF) throw UsageError("--char " + text + " has no single UTF-16 code unit");
    return static_cast<uint16_t>(point);
}
