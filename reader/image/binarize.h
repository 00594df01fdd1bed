// Turning an image of any depth into a binary one (1 bpp, set bits ink)
// with Leptonica: a global threshold (Otsu's, or one given) or an adaptive
// one for pages lit unevenly.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "image/ink_image.h"
#include "image/owned_pix.h"

enum class Binarization {
    otsu,       // one threshold for the whole image
    adaptive,   // Sauvola's threshold from the mean and spread of the levels around each pixel
    automatic,  // Otsu's where the paper is lit evenly enough for one threshold, else adaptive;
                // grainy paper smoothed first
};

// 8 bpp, 0 black to 255 white: a colour map applied, colour as its
// luminance, transparent pixels laid on white paper.
OwnedPix GreyOf(const Pix* image);

// Otsu's threshold of an 8-bpp image: the level t that best splits the
// levels up to t (ink) from those above (paper). -1 when the image holds a
// single level and so no ink.
int32_t OtsuThreshold(const Pix* grey);

// True when part of the 8-bpp image has paper so dim that one threshold
// (Otsu's, of grey) would fall close to it there: the paper level (a level
// brighter than nine tenths of the pixels) of some tile, of 8 x 8 across the
// image, lies less than half as far above the threshold as the whole
// image's paper level does.
bool UnevenlyLit(const Pix* grey, int32_t threshold);

// True when the paper of the 8-bpp image (its levels above threshold) is
// so grainy that one threshold would set specks of ink all over it: the
// darker sixth of the paper reaches more than a third of the way from its
// commonest level down to threshold.
bool Grainy(const Pix* grey, int32_t threshold);

// Ink where the 8-bpp level is at most threshold.
OwnedPix Threshold(const Pix* grey, int32_t threshold);

// The boxes of the tinted areas of an image of any depth (shaded and
// tinted boxes, coloured bands) whose print is about characterSize: where
// the lightest level within a character and a half, print and grain
// averaged out at a quarter of the size, is clearly darker than the paper
// and clearly lighter than Otsu's threshold, over an area at least that
// large. Their grey is paper to the threshold, their print read; none on
// a 1-bpp image, on a page lit unevenly (whose dim paper is no tint) or
// when characterSize is 0.
std::vector<PixelRect> TintedAreas(const Pix* image, int32_t characterSize);

// A 1-bpp image is kept as it is (a copy). Any other is made grey and
// thresholded: at the threshold given, otherwise by method.
OwnedPix Binarize(const Pix* image, std::optional<int32_t> threshold, Binarization method);

// A page binarised as Binarize binarises it, whether its paper was judged
// grainy, and how grainy: how far the darker sixth of the paper reaches
// from its commonest level down to the threshold, as a share of the way
// (grainy beyond a third). Both none when not judged (a 1-bpp page, a
// threshold given, a method other than automatic).
struct BinarizedPage {
    OwnedPix ink;
    std::optional<bool> grainy;
    std::optional<double> grain;
};
BinarizedPage BinarizePage(const Pix* image, std::optional<int32_t> threshold, Binarization method);

// turnedBack, a copy of a grey or colour page turned back by
// interpolation, binarised as Binarize binarises the page: givenGrainy,
// the judgment BinarizePage made of the page as given, tells whether the
// paper is grainy; the copy's own levels only when there was none.
// Interpolating averages grain away, so the copy's paper can look smooth
// where the given page's is grainy: pages of Noto Sans Thin with grain of
// 24 levels, turned by 1 and 2 degrees, were judged smooth once turned
// back and thresholded unsmoothed, their lines read 4.7 to 7 points worse
// than on the pages set straight; judged on the page given, 0.1 to 0.6.
// Taking the judgment made spares a scan's histogram of every pixel and a
// colour page's second conversion to grey. unsharpened, Otsu's threshold
// of the copy before an unsharp mask when it was given one, is the least
// threshold of a copy whose paper is smooth: the mask parts ink from paper
// and Otsu's threshold falls past the hairlines it brought back.
OwnedPix BinarizeTurnedBack(const Pix* turnedBack, std::optional<bool> givenGrainy, std::optional<int32_t> threshold,
                            Binarization method, std::optional<int32_t> unsharpened);
