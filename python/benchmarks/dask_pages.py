"""Pages per second of ovilen.dask.read_pages on local clusters of 1, 2, 4 ...
worker processes (one thread each), beside Recognizer.read in this process;
every cluster must read what this process reads. The pages given are read
--repeat times over.

    build/tools/eval/ovilen-eval-pages --pages 2 --no-tesseract --keep build/pages
    python3 python/benchmarks/dask_pages.py [--max-workers N] [--repeat N] build/pages/*.png

Uses the installed library, or OVILEN_LIBRARY / OVILEN_COMMAND.
"""
import argparse
import os
import time

import ovilen
import ovilen.dask


def timed_read(read, paths):
    start = time.perf_counter()
    texts = read(paths)
    return texts, time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("pages", nargs="+")
    parser.add_argument("--max-workers", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--repeat", type=int, default=2)
    arguments = parser.parse_args()
    paths = arguments.pages * arguments.repeat
    with ovilen.Recognizer() as recognizer:
        expected, alone = timed_read(lambda ps: [recognizer.read(p) for p in ps], paths)
    print("%d pages; Recognizer.read in this process: %.2f pages/s" % (len(paths), len(paths) / alone))
    counts = [n for n in (1, 2, 4, 8, 16, 32, 64) if n < arguments.max_workers] + [arguments.max_workers]
    for workers in counts:
        client = ovilen.dask.local_cluster(workers)
        try:
            ovilen.dask.read_pages(client, paths[:workers])  # every worker has started
            texts, seconds = timed_read(lambda ps: ovilen.dask.read_pages(client, ps), paths)
        finally:
            cluster = client.cluster
            client.close()
            cluster.close()
        if texts != expected:
            raise SystemExit("the cluster read the pages differently")
        print("  %2d worker processes: %6.2f pages/s, %.2f x one process, %.2f x one process / N" %
              (workers, len(paths) / seconds, alone / seconds, alone / seconds / workers))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
