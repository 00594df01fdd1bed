"""The shared library through ctypes: its records, and where it lies.

The library reads its model files from its own directory. A model kept
elsewhere, or a user dictionary, is served by a private copy of the library
in a scratch directory of links to the model files: a copy is a new file, so
the loader gives it a store of its own and it takes the scratch directory as
its home.
"""
import ctypes
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

LIBRARY_NAME = "libovilen.so"
MODEL_FILES = ("jpcode.uni", "jptree.dat", "jpprint.dat", "jpserht.dat", "jpprint2.dat")
USER_FILE = "jpuser.dat"

MODE_STANDARD = 3
MODE_EXTENDED = 9
STATUS_TEXT = {
    2: "bad parameter",
    4: "out of memory",
    16: "a model file is too short or inconsistent",
    17: "a model file cannot be opened",
}
END_CODE = 0xFFFF


class LibraryParams(ctypes.Structure):
    _fields_ = [("reserved", ctypes.c_int32), ("mode", ctypes.c_int32)]


class CharImage(ctypes.Structure):
    _fields_ = [
        ("mode", ctypes.c_int32),
        ("charsetFlags", ctypes.c_uint8),
        ("unused", ctypes.c_uint8 * 3),
        ("rows", ctypes.c_void_p),
        ("top", ctypes.c_int32),
        ("bottom", ctypes.c_int32),
        ("left", ctypes.c_int32),
        ("right", ctypes.c_int32),
        ("extent1", ctypes.c_int32),
        ("extent2", ctypes.c_int32),
    ]


class RecogResult(ctypes.Structure):
    _pack_ = 2
    _fields_ = [
        ("clearOfFourth", ctypes.c_int32),
        ("clearOfSecond", ctypes.c_int32),
        ("unused", ctypes.c_uint16),
        ("reducedFeatures", ctypes.c_int16 * 96),
        ("codes", ctypes.c_uint16 * 10),
        ("distances", ctypes.c_int16 * 10),
    ]


assert ctypes.sizeof(RecogResult) == 242


def _pkg_config_moduledir():
    try:
        out = subprocess.run(["pkg-config", "--variable=moduledir", "ovilen"],
                             capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None
    return Path(out) if out else None


def library_candidates():
    """Where the library may lie, in the order searched."""
    env = os.environ.get("OVILEN_LIBRARY")
    if env:
        path = Path(env)
        yield path / LIBRARY_NAME if path.is_dir() else path
        return
    # Installed beside the package: PREFIX/lib/python3/dist-packages/ovilen.
    yield Path(__file__).resolve().parents[3] / "ovilen" / LIBRARY_NAME
    moduledir = _pkg_config_moduledir()
    if moduledir is not None:
        yield moduledir / LIBRARY_NAME
    for prefix in ("/usr/local", "/usr"):
        yield Path(prefix) / "lib" / "ovilen" / LIBRARY_NAME


def find_library():
    tried = []
    for path in library_candidates():
        if path.is_file():
            return path
        tried.append(str(path))
    raise FileNotFoundError(
        "cannot find %s (looked at %s); install ovilen or set OVILEN_LIBRARY to the "
        "library or its directory" % (LIBRARY_NAME, ", ".join(tried)))


def _bind(library):
    for name, argtypes in (("LoadJapaneseLibrary", [ctypes.POINTER(LibraryParams)]),
                           ("FreeJapaneseLibrary", [ctypes.POINTER(LibraryParams)]),
                           ("RecogJapaneseChar", [ctypes.POINTER(CharImage), ctypes.POINTER(RecogResult)])):
        function = getattr(library, name)
        function.argtypes = argtypes
        function.restype = ctypes.c_int32
    return library


class LoadedModel:
    """One loaded model: the library instance that holds it, and how to free it."""

    def __init__(self, library_path, model_dir, extended, user_dictionary):
        self.mode = MODE_EXTENDED if extended else MODE_STANDARD
        self._private = model_dir != library_path.parent or user_dictionary is not None
        if self._private:
            self.library = self._load_private(library_path, model_dir, user_dictionary)
        else:
            self.library = _bind(ctypes.CDLL(str(library_path)))
            self._load(model_dir)

    def _load(self, model_dir):
        status = self.library.LoadJapaneseLibrary(ctypes.byref(LibraryParams(0, self.mode)))
        if status != 0:
            missing = [name for name in MODEL_FILES[:4] + ((MODEL_FILES[4],) if self.mode == MODE_EXTENDED else ())
                       if not (model_dir / name).is_file()]
            detail = " (missing: %s)" % ", ".join(missing) if missing else ""
            raise OSError("cannot load the model in %s: %s%s" % (model_dir, STATUS_TEXT.get(status, "status %d" % status),
                                                                   detail))

    def _load_private(self, library_path, model_dir, user_dictionary):
        scratch = Path(tempfile.mkdtemp(prefix="ovilen-model-"))
        try:
            shutil.copyfile(library_path, scratch / LIBRARY_NAME)
            for name in MODEL_FILES:
                if (model_dir / name).exists():
                    os.symlink((model_dir / name).resolve(), scratch / name)
            if user_dictionary is not None:
                shutil.copyfile(user_dictionary, scratch / USER_FILE)
            library = _bind(ctypes.CDLL(str(scratch / LIBRARY_NAME)))
            self.library = library
            self._load(model_dir)
            return library
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    def recognize(self, image, result):
        return self.library.RecogJapaneseChar(ctypes.byref(image), ctypes.byref(result))

    def free(self):
        self.library.FreeJapaneseLibrary(ctypes.byref(LibraryParams(0, self.mode)))
        if self._private:
            import _ctypes
            _ctypes.dlclose(self.library._handle)
