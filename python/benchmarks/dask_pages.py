"""Pages per second of ovilen.dask.read_pages on local clusters of 1, 2, 4 ...
worker processes (one thread each), beside Recognizer.read in this process.

Pages are set from the evaluation sentences in an evaluation font (never
trained on), ten lines of print each, written as PNG files.

    python3 python/benchmarks/dask_pages.py [--pages N] [--max-workers N]

Uses the installed library, or OVILEN_LIBRARY / OVILEN_COMMAND.
"""
import argparse
import os
import tempfile
import time
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

import ovilen
import ovilen.dask

FONT = "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf"
SENTENCES = Path(__file__).resolve().parents[2] / "tools" / "cli" / "data" / "eval_sentences.txt"
LINES_PER_PAGE = 10
SIZE = 32


def sentences():
    return [line.strip() for line in SENTENCES.read_text(encoding="utf-8").splitlines()
            if line.strip() and not line.startswith("#")]


def write_pages(directory, count):
    font = ImageFont.truetype(FONT, SIZE)
    texts = sentences()
    paths = []
    for k in range(count):
        lines = [texts[(k * LINES_PER_PAGE + j) % len(texts)][:30] for j in range(LINES_PER_PAGE)]
        page = Image.new("L", (SIZE * 32, SIZE * 2 * (LINES_PER_PAGE + 2)), 255)
        draw = ImageDraw.Draw(page)
        for j, line in enumerate(lines):
            draw.text((SIZE, SIZE * (2 + 2 * j)), line, font=font, fill=0)
        paths.append(os.path.join(directory, "page%03d.png" % k))
        page.save(paths[-1])
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pages", type=int, default=48)
    parser.add_argument("--max-workers", type=int, default=len(os.sched_getaffinity(0)))
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="ovilen-dask-") as directory:
        paths = write_pages(directory, arguments.pages)
        with ovilen.Recognizer() as recognizer:
            start = time.perf_counter()
            expected = [recognizer.read(path) for path in paths]
            alone = time.perf_counter() - start
        print("%d pages of %d lines; Recognizer.read in this process: %.2f pages/s" %
              (len(paths), LINES_PER_PAGE, len(paths) / alone))
        counts = [n for n in (1, 2, 4, 8, 16, 32, 64) if n < arguments.max_workers] + [arguments.max_workers]
        for workers in counts:
            client = ovilen.dask.local_cluster(workers)
            try:
                ovilen.dask.read_pages(client, paths[:workers])  # each worker has started
                start = time.perf_counter()
                texts = ovilen.dask.read_pages(client, paths)
                seconds = time.perf_counter() - start
            finally:
                cluster = client.cluster
                client.close()
                cluster.close()
            if texts != expected:
                raise SystemExit("the cluster read the pages differently")
            print("  %2d worker processes: %6.2f pages/s, %.2f x one process" %
                  (workers, len(paths) / seconds, alone / seconds))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
