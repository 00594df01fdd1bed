// Tesseract on the same page images, for the side-by-side figures of the
// page evaluation and benchmark: `tesseract IMAGE - -l jpn --psm 3`, or
// `-l jpn_vert --psm 5` for a page set vertically, one thread each. A
// mixed page (vertical body, horizontal caption) gets `-l jpn_vert --psm
// 3`, Tesseract's own page segmentation, which reads it better than 5.
#pragma once
#include <string>
#include <vector>

struct TesseractJob {
    std::string image;
    bool vertical = false;
    bool mixed = false;
};

// Runs the program arguments[0] (found on PATH) with the arguments, its
// output and messages dropped, one thread, and waits for it; true when it
// exits with 0.
bool RunQuietly(const std::vector<std::string>& arguments);

// Runs the program as RunQuietly does; the cpu seconds (user and system)
// it took, or a negative number when it did not exit with 0.
double CpuSecondsOfRun(const std::vector<std::string>& arguments);

// The arguments of Tesseract for job.
std::vector<std::string> TesseractArguments(const TesseractJob& job);

// True when the tesseract program and its jpn and jpn_vert models run.
bool TesseractAvailable();

// The text Tesseract reads from each job's image, running up to parallel
// at a time; empty where it fails.
std::vector<std::string> RunTesseract(const std::vector<TesseractJob>& jobs, int parallel);
