// The memory of the command: the model's tables (some 7 MB, read once at
// start) and the images of a page go on huge pages where the system gives
// them on request, so that the first touch of each costs one fault for
// 2 MB instead of one for 4 kB.
#pragma once

// Serves blocks up to a few tens of MB from the heap, which keeps what is
// freed for the next, and asks for huge pages for the part of it the first
// ones take. Call once, first thing; harmless where huge pages are off.
void ServeBlocksFromHugePages();
