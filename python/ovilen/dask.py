"""Page reading (and character recognition) over a Dask cluster.

Each worker process keeps one Recognizer, made on its first task with the
options asked for, so a cluster of worker processes with one thread each
(nthreads=1) holds one model per process, as the library needs:

    from distributed import Client
    import ovilen.dask

    client = Client("tcp://scheduler:8786")      # or ovilen.dask.local_cluster(4)
    texts = ovilen.dask.read_pages(client, ["scan1.png", "scan2.tif"])

Paths are opened by the workers, so they must see the same files; PIL
images and NumPy arrays travel with the tasks. Results come back in the
order of the images.
"""
from . import recognizer as _recognizer

# The Recognizer of this worker process, and the options it was made with.
_worker_recognizer = None
_worker_options = None


def _recognizer_for(options):
    """The worker's Recognizer for options, made (or remade) when needed."""
    global _worker_recognizer, _worker_options
    if _worker_recognizer is None or _worker_options != options:
        if _worker_recognizer is not None:
            _worker_recognizer.close()
            _worker_recognizer = None
        model_dir, extended, user_dictionary = options
        _worker_recognizer = _recognizer.Recognizer(model_dir, extended, user_dictionary)
        _worker_options = options
    return _worker_recognizer


def _read_task(image, options, details, vertical):
    return _recognizer_for(options).read(image, details=details, vertical=vertical)


def _recognize_task(image, options, vertical):
    return _recognizer_for(options).recognize(image, vertical=vertical)


def _options(model_dir, extended, user_dictionary):
    return (None if model_dir is None else str(model_dir), bool(extended),
            None if user_dictionary is None else str(user_dictionary))


def read_pages(client, images, details=False, vertical=None, model_dir=None, extended=False,
               user_dictionary=None):
    """Recognizer.read over images (paths, PIL images or 2-D arrays) on the
    cluster of client; the texts (with details, the page descriptions) in
    the order of images."""
    options = _options(model_dir, extended, user_dictionary)
    images = list(images)
    futures = client.map(_read_task, images, options=options, details=details, vertical=vertical, pure=False)
    return client.gather(futures)


def recognize_characters(client, images, vertical=False, model_dir=None, extended=False, user_dictionary=None):
    """Recognizer.recognize over images on the cluster of client, in order."""
    options = _options(model_dir, extended, user_dictionary)
    images = list(images)
    futures = client.map(_recognize_task, images, options=options, vertical=vertical, pure=False)
    return client.gather(futures)


def local_cluster(workers):
    """A Client of a cluster on this machine: `workers` processes of one thread each."""
    from distributed import Client, LocalCluster
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None)
    return Client(cluster)
