"""Turning what callers hold (a path, a PIL image, a NumPy array) into ink."""
import os

import numpy as np


def otsu_threshold(grey):
    """The grey level t maximising the between-class variance of the levels up
    to t (ink) and above it (paper), the smallest on a tie; -1 for one level.
    The same threshold the command line takes."""
    histogram = np.bincount(grey.ravel(), minlength=256).astype(np.float64)
    levels = np.arange(256, dtype=np.float64)
    dark_count = np.cumsum(histogram)[:255]
    dark_sum = np.cumsum(histogram * levels)[:255]
    total, total_sum = histogram.sum(), (histogram * levels).sum()
    light_count = total - dark_count
    valid = (dark_count > 0) & (light_count > 0)
    if not valid.any():
        return -1
    with np.errstate(divide="ignore", invalid="ignore"):
        gap = dark_sum / dark_count - (total_sum - dark_sum) / light_count
        variance = np.where(valid, dark_count * light_count * gap * gap, 0.0)
    best = int(np.argmax(variance))
    return best if variance[best] > 0 else -1


def _grey_to_ink(grey):
    return grey <= otsu_threshold(grey)


def _pil_to_ink(picture):
    if picture.mode == "1":
        return ~np.asarray(picture, dtype=bool)
    return _grey_to_ink(np.asarray(picture.convert("L"), dtype=np.uint8))


def to_ink(image):
    """A 2-D boolean array, True where there is ink. Paths and PIL images are
    read as pictures (dark is ink; grey levels are split at Otsu's
    threshold); a boolean array is ink already; a grey array is split like a
    picture."""
    if isinstance(image, (str, os.PathLike)):
        from PIL import Image
        with Image.open(image) as picture:
            return _pil_to_ink(picture)
    if isinstance(image, np.ndarray):
        if image.ndim != 2:
            raise ValueError("a NumPy image must be 2-D (grey or boolean), not of shape %s" % (image.shape,))
        if image.dtype == bool:
            return image
        if not np.issubdtype(image.dtype, np.integer) or image.min(initial=0) < 0 or image.max(initial=0) > 255:
            raise ValueError("a grey NumPy image must hold integers 0..255, not %s" % image.dtype)
        return _grey_to_ink(image.astype(np.uint8))
    if hasattr(image, "mode") and hasattr(image, "convert"):
        return _pil_to_ink(image)
    raise TypeError("an image is a path, a PIL image or a 2-D NumPy array, not %s" % type(image).__name__)


def to_picture(ink):
    """A PIL picture of ink (black on white), for the command line."""
    from PIL import Image
    return Image.fromarray(np.where(ink, 0, 255).astype(np.uint8), mode="L")
