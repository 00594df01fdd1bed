"""Fixtures: characters and lines drawn from an evaluation font (one the model
never saw), and the ovilen command beside the library under test."""
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest
from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf"


def draw(text, size=48, margin=4):
    """Black text on white, one line, as a PIL grey image."""
    font = ImageFont.truetype(FONT, size)
    left, top, right, bottom = font.getbbox(text)
    picture = Image.new("L", (right - left + 2 * margin, bottom - top + 2 * margin), 255)
    ImageDraw.Draw(picture).text((margin - left, margin - top), text, font=font, fill=0)
    return picture


@pytest.fixture
def character_file(tmp_path):
    path = tmp_path / "east.png"
    draw("東").save(path)
    return path


@pytest.fixture(scope="session")
def command():
    return os.environ["OVILEN_COMMAND"]


def command_answer(command, path, *options):
    """The first candidate's code that the command line gives for path."""
    import json
    out = subprocess.run([command, "recognize", "--json", *options, str(path)],
                         capture_output=True, text=True, check=True).stdout
    return [c["code"] for c in json.loads(out)["candidates"]]


@pytest.fixture
def ink():
    return np.asarray(draw("東")) < 128
