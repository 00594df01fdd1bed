import subprocess
import threading

import numpy as np
import pytest
from PIL import Image

import ovilen
import ovilen.images
from conftest import command_answer, draw


@pytest.fixture
def recognizer():
    with ovilen.Recognizer() as r:
        yield r


def codes(recognition):
    return [c.code for c in recognition.candidates]


def test_every_kind_of_image_gives_the_command_lines_answer(recognizer, character_file, command):
    expected = command_answer(command, character_file)
    picture = Image.open(character_file)
    grey = np.asarray(picture)
    ink = ovilen.images.to_ink(picture)  # split at the command line's threshold
    kinds = {
        "path": character_file,
        "path string": str(character_file),
        "PIL grey": picture,
        "PIL RGB": picture.convert("RGB"),
        "PIL bilevel": Image.fromarray(~ink),
        "NumPy grey": grey,
        "NumPy boolean": ink,
    }
    for kind, image in kinds.items():
        answer = recognizer.recognize(image)
        assert codes(answer) == expected, kind
    best = recognizer.recognize(character_file)
    assert best.candidates[0] == ovilen.Candidate("東", 0x6771, best.candidates[0].distance)
    assert best.clear_of_second in (True, False) and 0 <= best.candidates[0].distance <= 254


def test_vertical_and_extended_reach_the_library(character_file, command):
    with ovilen.Recognizer(extended=True) as r:
        assert codes(r.recognize(character_file, vertical=True)) == command_answer(
            command, character_file, "--extended", "--vertical")


def test_bad_images_are_refused_clearly(recognizer):
    cases = [
        (np.zeros((8, 8, 3), np.uint8), ValueError, "2-D"),
        (np.zeros((8, 8), bool), ValueError, "no ink"),
        (np.full((8, 8), 300, np.int32), ValueError, "0..255"),
        (np.ones((70000, 20), bool), ValueError, "rejected"),
        ([[1, 0]], TypeError, "path, a PIL image"),
    ]
    for image, error, words in cases:
        with pytest.raises(error, match=words):
            recognizer.recognize(image)


def test_one_model_per_process(character_file):
    first = ovilen.Recognizer()
    with pytest.raises(ovilen.ModelInUseError, match="one model per process"):
        ovilen.Recognizer(extended=True)
    first.close()
    with pytest.raises(ValueError, match="closed"):
        first.recognize(character_file)
    with ovilen.Recognizer(extended=True) as second:
        assert second.recognize(character_file).candidates


def test_threads_are_served_one_at_a_time(recognizer, ink):
    pictures = [ink, np.asarray(draw("京")) < 128, np.asarray(draw("あ")) < 128]
    expected = [codes(recognizer.recognize(p)) for p in pictures]
    failures = []

    def work(k):
        for _ in range(30):
            if codes(recognizer.recognize(pictures[k % 3])) != expected[k % 3]:
                failures.append(k)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures


def test_model_elsewhere_and_user_dictionary(tmp_path, character_file, command):
    library = ovilen.Recognizer()
    model_dir = library.model_dir
    library.close()
    dictionary = tmp_path / "user.dat"
    subprocess.run([command, "userdict", "add", "--model", str(model_dir), "--dict", str(dictionary),
                    "--char", "〇", str(character_file)], check=True)
    with ovilen.Recognizer(model_dir=model_dir, user_dictionary=dictionary) as r:
        assert codes(r.recognize(character_file)) == command_answer(command, character_file, "--dict", str(dictionary))
        assert "〇" in [c.character for c in r.recognize(character_file).candidates]
    with pytest.raises(OSError, match="jpcode.uni"):
        ovilen.Recognizer(model_dir=tmp_path)
    with pytest.raises(FileNotFoundError, match="no such model directory"):
        ovilen.Recognizer(model_dir=tmp_path / "missing")


def test_read_gives_the_text_and_the_layout_of_a_page(recognizer, tmp_path):
    page = Image.new("L", (400, 200), 255)
    page.paste(draw("東京の永字"), (20, 20))
    page.paste(draw("あの山"), (20, 110))
    path = tmp_path / "page.png"
    page.save(path)
    assert recognizer.read(path) == "東京の永字\nあの山"
    assert recognizer.read(np.asarray(page)) == "東京の永字\nあの山"
    (details,) = recognizer.read(path, details=True)
    assert details["file"] == str(path) and (details["width"], details["height"]) == (400, 200)
    lines = [line for block in details["blocks"] for line in block["lines"]]
    assert [line["text"] for line in lines] == ["東京の永字", "あの山"]
    for line in lines:
        left, top, right, bottom = line["box"]
        assert "".join(c["text"] for c in line["characters"]) == line["text"]
        for character in line["characters"]:
            l, t, r, b = character["box"]
            assert left <= l < r <= right and top <= t < b <= bottom
            assert character["candidates"]
    assert recognizer.read(page, details=True)[0]["file"] is None
