import os

import numpy as np
import pytest

import ovilen
import ovilen.dask
from conftest import draw

LINES = ["東京の永字", "京都", "あの山", "東の空", "字を書く", "永い"]


@pytest.fixture(scope="module")
def client():
    client = ovilen.dask.local_cluster(2)
    yield client
    cluster = client.cluster
    client.close()
    cluster.close()


def test_pages_are_read_on_the_workers_in_order(client, tmp_path):
    paths = []
    for k, text in enumerate(LINES):
        paths.append(str(tmp_path / ("%d.png" % k)))
        draw(text).save(paths[-1])
    with ovilen.Recognizer() as here:
        expected = [here.read(p) for p in paths]
    images = paths + [np.asarray(draw(LINES[0])) < 128]
    assert ovilen.dask.read_pages(client, images) == expected + [expected[0]]


def test_one_model_in_each_worker_process(client):
    pictures = [np.asarray(draw(c)) < 128 for c in "東京あ永字の山空" * 3]
    with ovilen.Recognizer() as here:
        expected = [here.recognize(p) for p in pictures]
    assert ovilen.dask.recognize_characters(client, pictures) == expected
    held = client.run(lambda: (os.getpid(), ovilen.dask._worker_recognizer is not None))
    assert len({pid for pid, _ in held.values()}) == 2
    assert all(has_model for _, has_model in held.values())
    # Other options replace the worker's model rather than add a second one.
    with ovilen.Recognizer(extended=True) as here:
        expected = [here.recognize(p) for p in pictures]
    assert ovilen.dask.recognize_characters(client, pictures, extended=True) == expected
    options = client.run(lambda: ovilen.dask._worker_options)
    assert any(extended for _, extended, _ in options.values())
