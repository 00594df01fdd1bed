// Text for the XML forms (hOCR, ALTO).
#pragma once
#include <string>

// The five special characters as entities; text that is not UTF-8 (a file
// name) keeps its ASCII and shows each other byte as U+FFFD, and so does a
// control character, which XML 1.0 cannot hold.
std::string XmlText(const std::string& text);
