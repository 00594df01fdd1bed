// A fixture for running the ovilen program on files of a test's own: a
// test model shared by the suite and a fresh work directory per test.
#pragma once
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/pictures.h"
#include "run_program.h"

class Program : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static const std::string& ModelDir() { return *modelDir_; }
    std::string Path(const std::string& name) const { return work_ + "/" + name; }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::string Write(const std::string& name, const Picture& picture) const;  // a raw PBM

    // Runs ovilen; the commands that load a model are given the test model.
    ProgramRun Run(std::vector<std::string> arguments, const std::vector<std::string>& environment = {}) const;

    std::string work_;

private:
    static std::string* modelDir_;
};

// The model of the suite: the first 96 features pass unchanged into the
// reduced vector, so the reduced features recognition returns can be
// checked against the features inspect prints.
void WriteCliModel(const std::string& directory);

// The names in a directory, sorted.
std::vector<std::string> Listing(const std::string& directory);

// The lines of text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// Matches the line recognize prints for file.
std::regex AnswerLine(const std::string& file);

// What a shell command prints on standard output.
std::string CommandOutput(const std::string& command);

// What check_pages.py says of the files (form hocr, json, alto, tsv or
// pdf): the count of each kind of element, or a fault.
std::string CheckPages(const std::string& form, const std::vector<std::string>& paths);

// text with the characters special to a regular expression escaped.
std::string RegexQuote(const std::string& text);
