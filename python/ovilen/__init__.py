"""ovilen: recognition of printed Japanese characters and pages.

    import ovilen
    with ovilen.Recognizer() as recognizer:
        print(recognizer.recognize("character.png").candidates[0].character)
        print(recognizer.read("page.png"))

The library holds one model per process; ovilen.dask spreads page reading
over the worker processes of a Dask cluster, one model in each.
"""
from .recognizer import Candidate, ModelInUseError, Recognition, Recognizer

__all__ = ["Candidate", "ModelInUseError", "Recognition", "Recognizer"]
