// The ink bounding box of the work bitmap and the shape class of the ink.
#pragma once
#include <cstdint>

// Inclusive pixel coordinates in the work bitmap.
struct InkBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

enum AspectClass : int32_t { AspectEmpty = -1, AspectNormal = 0, AspectWide = 1, AspectTall = 2 };

// Shrinks given to the ink it holds (into shrunk) and classes its shape.
int32_t FindInkBox(const uint8_t* bitmap, int32_t size, const InkBox& given, InkBox* shrunk);
