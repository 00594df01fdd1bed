"""The Recognizer: one loaded model, the characters and pages it reads."""
import ctypes
import json
import os
import shutil
import subprocess
import tempfile
import threading
from pathlib import Path
from typing import List, NamedTuple

import numpy as np

from . import _library
from .images import to_ink, to_picture


class ModelInUseError(RuntimeError):
    """A second model was asked for while one is loaded in this process."""


class Candidate(NamedTuple):
    character: str
    code: int
    distance: int


class Recognition(NamedTuple):
    candidates: List[Candidate]
    clear_of_fourth: bool
    clear_of_second: bool


# The library keeps its model in one store per process and is not
# reentrant: one Recognizer may be open at a time, and every call into the
# library holds this lock.
_process_lock = threading.RLock()
_open_recognizer = None

_MAX_CANDIDATES = 9


class Recognizer:
    """Recognises printed Japanese characters, and reads pages through the
    ovilen command line.

    model_dir: directory of the model files; by default the model installed
    beside the library. extended: load the extended model too. user_dictionary:
    a user dictionary file (as `ovilen userdict` writes it).

    The library holds one model per process: while a Recognizer is open,
    creating another raises ModelInUseError; close it first (or use it in a
    with block). Calls from several threads are served one at a time.
    """

    def __init__(self, model_dir=None, extended=False, user_dictionary=None):
        global _open_recognizer
        library_path = _library.find_library()
        self.model_dir = Path(model_dir).resolve() if model_dir is not None else library_path.parent
        self.extended = bool(extended)
        self.user_dictionary = Path(user_dictionary).resolve() if user_dictionary is not None else None
        if not self.model_dir.is_dir():
            raise FileNotFoundError("no such model directory: %s" % self.model_dir)
        if self.user_dictionary is not None and not self.user_dictionary.is_file():
            raise FileNotFoundError("no such user dictionary: %s" % self.user_dictionary)
        self._library_path = library_path
        with _process_lock:
            if _open_recognizer is not None:
                raise ModelInUseError(
                    "ovilen holds one model per process and one is loaded (from %s); close that "
                    "Recognizer before opening another" % _open_recognizer.model_dir)
            self._model = _library.LoadedModel(library_path, self.model_dir, self.extended, self.user_dictionary)
            _open_recognizer = self

    def close(self):
        """Frees the model, so that another Recognizer may be opened."""
        global _open_recognizer
        with _process_lock:
            if self._model is None:
                return
            self._model.free()
            self._model = None
            _open_recognizer = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        if getattr(self, "_model", None) is not None:
            self.close()

    def recognize(self, image, vertical=False):
        """The candidates for the character in image (a path, a PIL image or a
        2-D NumPy array, boolean with True for ink or grey), best first, and
        the two flags: clear_of_fourth (the fourth candidate is clearly worse
        than the first) and clear_of_second (so is the second)."""
        ink = to_ink(image)
        if not ink.any():
            raise ValueError("no ink in the image")
        height, width = ink.shape
        packed = np.packbits(ink, axis=1)
        start, step = packed.ctypes.data, packed.shape[1]
        rows = np.arange(start, start + step * height, step, dtype=np.uintp)
        with _process_lock:
            if self._model is None:
                raise ValueError("the Recognizer is closed")
            cell = _library.CharImage(mode=self._model.mode, charsetFlags=1 if vertical else 0,
                                      rows=rows.ctypes.data, top=0, bottom=height, left=0,
                                      right=width, extent1=width, extent2=height)
            result = _library.RecogResult()
            status = self._model.recognize(cell, result)
        if status != 0:
            raise ValueError("the library rejected the image of %d x %d pixels: %s" %
                             (width, height, _library.STATUS_TEXT.get(status, "status %d" % status)))
        candidates = []
        for code, distance in zip(result.codes[:_MAX_CANDIDATES], result.distances[:_MAX_CANDIDATES]):
            if code == _library.END_CODE:
                break
            candidates.append(Candidate(chr(code), code, distance))
        return Recognition(candidates, result.clearOfFourth != 0, result.clearOfSecond != 0)

    def read(self, image, details=False, vertical=None):
        """The text of the page (or of every page of a TIFF file) in image (a
        path, a PIL image or a 2-D NumPy array), read by the `ovilen read`
        command with this Recognizer's model: lines in reading order, a blank
        line between blocks. With details, a list of the pages, each a dict
        as `ovilen read --json` prints it: its blocks, their lines and
        characters, each with a box [left, top, right, bottom] and the
        characters with their candidates. vertical: None lets each block
        tell its direction; True or False sets every block vertical or
        horizontal."""
        command = self._read_command(vertical, details)
        if isinstance(image, (str, os.PathLike)):
            return self._run_read(command + [str(image)], details)
        with tempfile.TemporaryDirectory(prefix="ovilen-page-") as scratch:
            path = os.path.join(scratch, "page.png")
            to_picture(to_ink(image)).save(path)
            result = self._run_read(command + [path], details)
        if details:
            for page in result:
                page["file"] = None  # the image came from memory
        return result

    def _read_command(self, vertical, details):
        command = [str(find_command(self._library_path)), "read", "--model", str(self.model_dir)]
        if self.extended:
            command.append("--extended")
        if self.user_dictionary is not None:
            command += ["--dict", str(self.user_dictionary)]
        if vertical is not None:
            command.append("--vertical" if vertical else "--horizontal")
        if details:
            command.append("--json")
        return command

    @staticmethod
    def _run_read(command, details):
        out = run_command(command)
        if details:
            return [json.loads(line) for line in out.splitlines() if line.strip()]
        return out.rstrip("\n")


class CommandError(RuntimeError):
    """The ovilen command failed; the message is its command line and what it
    wrote on standard error."""


def run_command(command):
    """What command (a list of arguments) prints on standard output."""
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise CommandError("%s failed: %s" % (" ".join(command), done.stderr.strip()))
    return done.stdout


def find_command(library_path=None):
    """The ovilen command: OVILEN_COMMAND, else the one installed with the
    library (PREFIX/bin beside PREFIX/lib/ovilen) when its path is given,
    else the one on PATH."""
    env = os.environ.get("OVILEN_COMMAND")
    if env:
        return Path(env)
    beside = library_path.parents[2] / "bin" / "ovilen" if library_path is not None else None
    if beside is not None and beside.is_file():
        return beside
    found = shutil.which("ovilen")
    if found is None:
        raise FileNotFoundError("cannot find the ovilen command; install it or set OVILEN_COMMAND")
    return Path(found)
