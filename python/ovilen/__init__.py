"""ovilen: recognition of printed Japanese characters and pages.

    import ovilen
    with ovilen.Recognizer() as recognizer:
        print(recognizer.recognize("character.png").candidates[0].character)
        print(recognizer.read("page.png"))

The library holds one model per process; ovilen.dask spreads page reading
over the worker processes of a Dask cluster, one model in each;
ovilen.ocrmypdf is an OCR engine for OCRmyPDF
(`ocrmypdf --plugin ovilen.ocrmypdf -l jpn in.pdf out.pdf`).
"""
from .recognizer import Candidate, CommandError, ModelInUseError, Recognition, Recognizer

__version__ = "0.1"
__all__ = ["Candidate", "CommandError", "ModelInUseError", "Recognition", "Recognizer"]
