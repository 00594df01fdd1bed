"""The two readers, each page read by a process of its own, on one core,
its cpu time (user + system) taken from the child's resource usage."""
import os
import subprocess
from dataclasses import dataclass


@dataclass
class Reading:
    text: str
    cpu: float
    ok: bool


def run_timed(command, env=None):
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                          env=env) as process:
        out = process.stdout.read()
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
    return Reading(out.decode("utf-8", errors="replace"), usage.ru_utime + usage.ru_stime,
                   process.returncode == 0)


def read_ovilen(command, image):
    # Left to find each block's direction itself, as a user would run it.
    return run_timed([command, "read", "--jobs", "1", str(image)])


def tesseract_arguments(image, vertical):
    # On vertical pages the vertical model with psm 5 (a block of vertical
    # text): on a Sawarabi Mincho page of the vertical book it reads 77.7 in
    # order where psm 3 reads 70.4. jpn+jpn_vert reads 81.7 at twice the cpu.
    language, layout = ("jpn_vert", "5") if vertical else ("jpn", "3")
    return ["tesseract", str(image), "-", "-l", language, "--psm", layout]


def read_tesseract(image, vertical):
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    return run_timed(tesseract_arguments(image, vertical), env)


def tesseract_ready():
    try:
        langs = subprocess.run(["tesseract", "--list-langs"], capture_output=True, text=True).stdout.split()
    except FileNotFoundError:
        return False
    return "jpn" in langs and "jpn_vert" in langs
