"""Page images: the PDF rendered by pdftoppm (grey, as the documents are
black and grey), and scans made from the 300-dpi render as an office
scanner and its owner make them: the page turned a little, the light
uneven, a dark border where the lid did not close, blur, grain, ink not
quite black and paper not quite white, saved as JPEG of quality 60. Every
scan's degradations come from a seed of its page's name, so a rerun makes
the same image."""
import math
import subprocess
import zlib

import numpy as np
from PIL import Image, ImageFilter

SCAN_DPI = 300
JPEG_QUALITY = 60


def render(pdf, page, dpi, out):
    """out (a .png path) of one page, made again when the PDF is newer."""
    if out.exists() and out.stat().st_mtime >= pdf.stat().st_mtime:
        return out
    out.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", "-png", "-f", str(page), "-l", str(page), "-singlefile",
                    str(pdf), str(out.with_suffix(""))], check=True)
    return out


def uneven_light(shape, rng):
    """A field of light, 1 where brightest, falling to 0.78-0.9 across the
    page and a little more in one corner."""
    h, w = shape
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    angle = rng.uniform(0, 2 * math.pi)
    ramp = (x / w - 0.5) * math.cos(angle) + (y / h - 0.5) * math.sin(angle) + 0.5
    cy, cx = rng.uniform(0, h), rng.uniform(0, w)
    spot = np.exp(-(((y - cy) / h) ** 2 + ((x - cx) / w) ** 2) / 0.08)
    return 1.0 - rng.uniform(0.08, 0.16) * ramp - rng.uniform(0.03, 0.06) * spot


def dark_border(grey, rng):
    """A dark band of uneven width along one or two edges."""
    h, w = grey.shape
    for edge in rng.choice(4, size=rng.integers(1, 3), replace=False):
        length = w if edge in (0, 1) else h
        depth = rng.integers(12, 60) + np.cumsum(rng.normal(0, 0.6, length)).clip(-10, 10)
        band = np.arange(int(depth.max()) + 1)[:, None] < depth[None, :]
        shade = rng.uniform(20, 70)
        if edge == 0:
            view = grey[:band.shape[0], :]
        elif edge == 1:
            view = grey[::-1][:band.shape[0], :]
        elif edge == 2:
            view = grey.T[:band.shape[0], :]
        else:
            view = grey.T[::-1][:band.shape[0], :]
        view[band[:view.shape[0]]] = shade
    return grey


def scan(clean_png, out, max_turn):
    """A scan of the clean render; max_turn in degrees (at least 0.4)."""
    if out.exists() and out.stat().st_mtime >= clean_png.stat().st_mtime:
        return out
    rng = np.random.default_rng(zlib.crc32(out.stem.encode()))
    page = Image.open(clean_png).convert("L")
    turn = rng.uniform(0.4, max(0.4, max_turn)) * rng.choice([-1, 1])
    page = page.rotate(turn, resample=Image.BICUBIC, fillcolor=255)
    page = page.filter(ImageFilter.GaussianBlur(rng.uniform(0.6, 1.0)))
    grey = np.asarray(page, dtype=np.float32)
    ink, paper = rng.uniform(25, 50), rng.uniform(232, 248)
    grey = ink + grey * ((paper - ink) / 255.0)
    grey *= uneven_light(grey.shape, rng)
    grey += rng.normal(0, rng.uniform(5, 9), grey.shape)
    grey = dark_border(grey, rng)
    out.parent.mkdir(parents=True, exist_ok=True)
    Image.fromarray(grey.clip(0, 255).astype(np.uint8)).save(out, quality=JPEG_QUALITY)
    return out
