// How recognize prints the answer for one image.
#pragma once
#include <string>

#include "session/cell_recognizer.h"

// One line, fields separated by tabs: the file, each candidate best first
// as "character distance", then "clearOfFourth 0|1" and "clearOfSecond 0|1".
std::string FormatAnswerText(const std::string& file, const CellAnswer& answer);

// One JSON object on one line: {"file":..., "candidates":[{"char":...,
// "code":..., "distance":...}, ...], "clearOfFourth":..., "clearOfSecond":...}.
std::string FormatAnswerJson(const std::string& file, const CellAnswer& answer);

// A JSON string literal for the character of code; a lone surrogate,
// which has no UTF-8 form, as its escape.
std::string JsonCharacter(uint16_t code);

// A JSON string literal for text, which is passed through as bytes apart
// from the escapes JSON requires.
std::string JsonString(const std::string& text);
