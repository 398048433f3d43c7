"""Runs tftsim over many pictures and settings as Dask tasks, with a CSV of figures.

    python3 -m tftsim.sweep PICTURE... [--speed LIST | --pixels-per-second LIST]
        [--gray-gray LIST] [--black-gray LIST] [--duty LIST] [--overdrive LIST] [--gamma LIST]
        [--panel FILE,...] [--size WxH] [--fit HOW] --out DIR
        [--scheduler ADDRESS | --workers N] [--resume] [--no-pictures]

Every picture x setting is one task: on a distributed.LocalCluster of N worker processes on
this machine by default, on an existing Dask cluster when a scheduler address is given. Each task
writes nothing itself; it returns the perceived picture's PNG and its figures, and this process
writes them: DIR/STEM-speedS-ggG-bgB-odO-dutyD.png for each task and DIR/sweep.csv, a row per
picture and setting in a fixed order (pictures as given, then speed, Gray-Gray, Black-Gray (or
the panel files), overdrive and duty, each in its list's order), written atomically once every task is done. A
picture that cannot be read fails its rows, which say why, and the others go on; a worker that
dies has its tasks run again elsewhere, so every row is there exactly once. Speeds given in
pixels per second are each task's at its own refresh rate, and the CSV gives every row's speed in
pixels per second as well (the speed times the rate), in its last column.

Each row is also appended to DIR/sweep.journal as it arrives, which survives an interrupted
sweep: --resume keeps the rows it holds and runs only the missing ones, and the CSV is the one
an uninterrupted sweep writes. The journal is removed once the CSV is written.

The functions here serve notebooks too: tasks_of makes the tasks, run_tasks runs them (on a
dask.distributed Client, or one by one in this process without one) and write_csv writes rows.
"""

import argparse
import csv
import io
import json
import math
import os
import queue
import secrets
import signal
import sys
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

import numpy

import tftsim

PROGRAM = "tftsim.sweep"
CSV_NAME = "sweep.csv"
JOURNAL_NAME = "sweep.journal"
PICTURE_SUFFIXES = {
    ".bmp", ".png", ".jpg", ".jpeg", ".gif", ".pbm", ".pgm", ".ppm", ".pnm", ".tif", ".tiff",
    ".webp",
}
FITS = ("top-left", "cover", "contain")
# The fastest speed at the highest rate, as tftsim-render takes pixels per second.
MOST_PIXELS_PER_SECOND = 1000 * 1000
# The table of settings: its rows that may be lists are the sweep's lists.
ROWS = tftsim.setting_table()
LISTS = [row for row in ROWS if row.listable]
# The settings that the file names and the CSV have always named, in places of their own; each
# later setting of the table is named after them, in a name only where it is not at its default,
# so that every earlier sweep keeps its names.
NAMED = ("speed", "gray_gray", "black_gray", "overdrive", "duty")
# The settings the table gained after the CSV's later figures: their columns come last.
LAST = ("overdrive_mode",)
LATER = [row for row in ROWS if row.keyword not in NAMED + LAST]
LAST_ROWS = [row for row in ROWS if row.keyword in LAST]
CSV_FIELDS = [
    "picture", "width", "height", "speed", "panel", "gray_gray", "black_gray", "gray_response",
    "black_response", "overdrive", "duty", "perceived", "mad_source", "psnr_source", "mad_instant", "psnr_instant", "error",
] + [row.keyword for row in LATER] + [
    "mean_response_ms", "mad_source_aligned", "psnr_source_aligned", "ssim_source_aligned",
    "ssim_instant", "pixels_per_second", "mean_cad_ms",
] + [row.keyword for row in LAST_ROWS]


@dataclass(frozen=True)
class Task:
    """One picture at one setting: the row `index` of the CSV."""

    index: int
    picture: object  # the file, as the workers open it, or an array
    shown: str  # the file as the user named it (arrayN for an array), for the CSV and messages
    output: str  # the perceived picture's file name in the output folder
    setting: tftsim.Setting
    fit: str | None = None  # with size: as read_picture takes them
    size: tuple[int, int] | None = None  # none: the picture's own
    picture_wanted: bool = True  # false: the figures alone, no PNG
    ssim_wanted: bool = True  # false: the SSIM columns stay empty, for speed


@dataclass
class Row:
    """A task's result: its figures, or the error that stopped it."""

    task: Task
    width: int | None = None
    height: int | None = None
    mad_source: float | None = None
    psnr_source: float | None = None
    mad_instant: float | None = None
    psnr_instant: float | None = None
    mean_response_ms: float | None = None  # the panel's, at the report's refresh rate
    mad_source_aligned: float | None = None  # against the source as the window shows it
    psnr_source_aligned: float | None = None
    ssim_source_aligned: float | None = None  # none: no scikit-image, or a picture under 11 x 11
    ssim_instant: float | None = None
    mean_cad_ms: float | None = None  # the panel's mean CAD, at the report's refresh rate
    error: str | None = None
    png: bytes | None = field(default=None, repr=False)


# --- the figures ---

# The library's, from exact integer sums; named here as well, where they were first.
mean_absolute_difference = tftsim.mean_absolute_difference
psnr = tftsim.psnr

INSTANT_PANEL = {"gray_gray": 3, "black_gray": 2, "overdrive": 0}


def array_picture(array):
    """An array as a task's source: its levels as simulate takes them (grey, RGBA over white,
    16 bits rounded), grey made RGB, so that every figure is of three channels alike."""
    source = tftsim._model_picture(array)
    if not (isinstance(source, numpy.ndarray) and source.dtype == numpy.uint8 and source.size
            and (source.ndim == 2 or source.ndim == 3 and source.shape[2] == 3)):
        raise TypeError("a picture array must be of uint8 or uint16, of shape (height, width), "
                        "(height, width, 3) or (height, width, 4), with pixels")
    return numpy.repeat(source[:, :, None], 3, axis=2) if source.ndim == 2 else source


def run_task(task):
    """Runs one task where it is called: returns its Row, with the perceived picture's PNG."""
    row = Row(task)
    try:
        if isinstance(task.picture, str):
            source = tftsim.read_picture(task.picture, fit=task.fit, size=task.size)
        else:
            source = array_picture(task.picture)
    except (OSError, ValueError, TypeError) as error:
        # The workers open the absolute name; the user knows the one given.
        row.error = (str(error).replace(task.picture, task.shown)
                     if isinstance(task.picture, str) else f"{task.shown}: {error}")
        return row
    try:
        perceived = tftsim.simulate(source, task.setting).perceived
        # The instant panel at the same speed and duty: the blur of holding each frame alone.
        instant = tftsim.simulate(source, task.setting.replace(**INSTANT_PANEL)).perceived
    except ValueError as error:
        row.error = f"cannot simulate {task.shown}: {error}"
        return row
    row.height, row.width = source.shape[:2]
    row.mad_source = tftsim.mean_absolute_difference(source, perceived)
    row.psnr_source = tftsim.psnr(source, perceived)
    row.mad_instant = tftsim.mean_absolute_difference(instant, perceived)
    row.psnr_instant = tftsim.psnr(instant, perceived)
    # The report's edges move right; its response times are the panel's in any direction.
    summary = tftsim.report(task.setting.replace(direction="right"))["summary"]
    row.mean_response_ms = summary["mean_response_ms"]
    row.mean_cad_ms = summary["mean_cad_ms"]
    speed, direction = task.setting.speed, task.setting.direction
    row.mad_source_aligned = tftsim.mad_source_aligned(source, perceived, speed, direction)
    row.psnr_source_aligned = tftsim.psnr_source_aligned(source, perceived, speed, direction)
    if task.ssim_wanted:
        try:
            row.ssim_source_aligned = tftsim.ssim_source_aligned(source, perceived, speed,
                                                                 direction)
            row.ssim_instant = tftsim.ssim(instant, perceived)
        except (ImportError, ValueError):
            pass  # the columns stay empty: the sweep said why when it started
    if task.picture_wanted:
        # Of a sweep's many files each is written once and read by programs: the fast writer.
        row.png = tftsim.picture_bytes(perceived, "png", compression="fast")
    return row


# --- the tasks ---

def int_list(option, text, lowest, highest):
    """A LIST of whole numbers as tftsim-render takes it: 5, 1-3 or 1-3,7."""
    values = []
    for part in text.split(","):
        low, dash, high = part.strip().partition("-")
        try:
            first = int(low)
            last = int(high) if dash else first
        except ValueError:
            raise ValueError(f"{option} takes whole numbers and ranges N-M, not '{text}'") from None
        if first > last:
            raise ValueError(f"{option}: the range {part.strip()} runs backwards")
        if first < lowest or last > highest:
            raise ValueError(f"{option} must be {lowest}..{highest}, not '{part.strip()}'")
        values.extend(range(first, last + 1))
    return values


def decimal_list(row, text):
    """A LIST of a setting of decimals, such as --duty: values separated by commas."""
    values = []
    what = "percentages" if row.unit == "percent" else "numbers"
    for part in text.split(","):
        try:
            value = float(part)
        except ValueError:
            raise ValueError(f"{row.option} takes {what} separated by commas, not '{text}'") from None
        if not row.lowest <= value <= row.highest:
            raise ValueError(f"{row.option} must be {row.range}, not '{part.strip()}'")
        values.append(value)
    return values


def duty_list(text):
    """A --duty LIST: percentages 1..100 separated by commas."""
    return decimal_list(row_of("duty"), text)


def gamma_list(row, text):
    """A --gamma LIST: gammas 1..3, srgb or none, separated by commas."""
    values = []
    for part in (part.strip() for part in text.split(",")):
        try:
            value = part if part in ("srgb", "none") else float(part)
        except ValueError:
            value = None
        if value is None or (not isinstance(value, str) and
                             not row.lowest <= value <= row.highest):
            raise ValueError(f"{row.option} must be {row.range}, not '{part}'")
        values.append(value)
    return values


def pixels_per_second_list(text):
    """A --pixels-per-second LIST: speeds in pixels per second over 0, separated by commas,
    each at most once."""
    values = []
    for part in (part.strip() for part in text.split(",")):
        try:
            value = float(part)
        except ValueError:
            raise ValueError("--pixels-per-second takes numbers separated by commas, "
                             f"not '{text}'") from None
        if not 0 < value <= MOST_PIXELS_PER_SECOND:
            raise ValueError("--pixels-per-second must be over 0 and at most "
                             f"{MOST_PIXELS_PER_SECOND:.15g}, not '{part}'")
        if value in values:
            raise ValueError(f"--pixels-per-second names {part} twice")
        values.append(value)
    return values


def setting_list(row, text):
    """The values of a row's LIST: whole numbers and ranges, or decimals, in the row's range."""
    if row.keyword == "gamma":
        return gamma_list(row, text)
    if row.type is int:
        return int_list(row.option, text, row.lowest, row.highest)
    if row.type is str:
        return name_list(row, text)
    return decimal_list(row, text)


def name_list(row, text):
    """A LIST of a choice's names (down,up), each at most once."""
    names = row.range.split("|")
    values = []
    for part in text.split(","):
        name = part.strip()
        if name not in names:
            raise ValueError(f"{row.option} must be {row.range}, not '{name}'")
        if name in values:
            raise ValueError(f"{row.option} names {name} twice")
        values.append(name)
    return values


def row_of(keyword):
    return next(row for row in ROWS if row.keyword == keyword)


def pictures_of(paths):
    """The picture files: each file named, and the picture files of each folder by name."""
    pictures = []
    for path in paths:
        if os.path.isdir(path):
            found = sorted(entry for entry in os.listdir(path)
                           if Path(entry).suffix.lower() in PICTURE_SUFFIXES
                           and os.path.isfile(os.path.join(path, entry)))
            if not found:
                raise ValueError(f"the folder {path} holds no pictures")
            pictures.extend(os.path.join(path, entry) for entry in found)
        else:
            pictures.append(path)
    return pictures


def duty_text(duty):
    """A duty as a user writes it: 100, 50.5; so too pixels per second: 960, 959.04."""
    return f"{duty:.15g}"


def value_text(row, value):
    """A row's value as a user writes it: 5, 50.5, 'down', 'srgb'; nothing for a setting that is
    off (None)."""
    if value is None:
        return ""
    return str(value) if row.type in (int, str) or isinstance(value, str) else f"{value:.15g}"


def later_default(setting, row):
    """A later row's default for the setting: a panel file runs at its own rate."""
    if row.keyword == "refresh_rate" and setting.panel_refresh_rate is not None:
        return setting.panel_refresh_rate
    return row.default


def default_text(row):
    """A row's default as help gives it: none for a setting that is off unless given."""
    return "none" if row.default is None else value_text(row, row.default)


def later_text(setting, rows=None):
    """The file name part of the later settings (LATER and LAST_ROWS, unless rows are given):
    -KEYWORDVALUE for each not at its default."""
    return "".join(f"-{row.keyword}{value_text(row, getattr(setting, row.keyword))}"
                   for row in (LATER + LAST_ROWS if rows is None else rows)
                   if getattr(setting, row.keyword) != later_default(setting, row))


def output_names(pictures):
    """A name stem per file, unique among them: its own, then -2, -3 for later namesakes."""
    stems, seen = [], {}
    for place, picture in enumerate(pictures, 1):
        stem = (Path(picture).stem or "picture") if is_file_name(picture) else f"array{place}"
        seen[stem] = seen.get(stem, 0) + 1
        stems.append(stem if seen[stem] == 1 else f"{stem}-{seen[stem]}")
    return stems


def is_file_name(picture):
    return isinstance(picture, (str, os.PathLike))


def panel_text(setting, panel_names):
    """How a file name tells the setting's panel: its positions, or the panel file's stem."""
    if setting.gray_response is None and setting.black_response is None:
        return f"gg{setting.gray_gray}-bg{setting.black_gray}"
    return panel_names.get(setting.panel_name, "panel")


def tasks_of(pictures, settings, fit=None, size=None, panel_names=None, picture_wanted=True,
             ssim_wanted=True):
    """Every picture x setting, pictures outer, in the order given; each picture at its own size
    unless a size or a fit is given, as read_picture takes them. panel_names: the file name part
    of each panel's name; picture_wanted false: the tasks make no PNG; ssim_wanted false: no
    SSIM figures."""
    tasks = []
    if (fit is not None or size is not None) and not all(map(is_file_name, pictures)):
        raise ValueError("an array is taken at its own size: give no fit or size with arrays")
    for picture, stem in zip(pictures, output_names(pictures)):
        # An array (grey, RGB or RGBA, uint8 or uint16, as simulate takes it) is named by its
        # place among the pictures.
        given, shown = ((os.path.abspath(picture), os.fspath(picture)) if is_file_name(picture)
                        else (picture, stem))
        for setting in settings:
            name = (f"{stem}-speed{setting.speed}-{panel_text(setting, panel_names or {})}"
                    f"-od{setting.overdrive}-duty{duty_text(setting.duty)}"
                    f"{later_text(setting)}.png")
            tasks.append(Task(len(tasks), given, shown, name, setting, fit, size,
                              picture_wanted, ssim_wanted))
    return tasks


def settings_of(speeds, gray_grays, black_grays, overdrives, duties, panels=None):
    """Every combination, speed outermost and duty innermost, as tftsim.setting_grid makes them.
    With panels (tftsim.Panel), they take the place of the Gray-Gray and Black-Gray positions;
    overdrives of [None] are each panel's own."""
    lists = {"speed": speeds, "duty": duties}
    if not panels:
        lists.update(gray_gray=gray_grays, black_gray=black_grays)
    if list(overdrives) != [None]:
        lists["overdrive"] = overdrives
    return tftsim.setting_grid(panels=panels or None, **lists)


# --- running ---

def failed(task, error):
    return Row(task, error=f"{task.shown}: {error}")


def run_batch(tasks, threads=1):
    """Runs tasks one by one on a worker: their Rows. A worker is one of several processes on
    the machine's cores, so each run takes one thread, or two where each worker has a core to
    spare (run_threads_for)."""
    tftsim.set_run_threads(threads)
    return [run_task(task) for task in tasks]


def usable_cores():
    """The cores this process may run on (its affinity mask, as taskset or a container's cpuset
    leaves it), as the engine counts them; not every core the machine has."""
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def run_threads_for(workers, cores=None):
    """The threads each run takes on a local cluster of this many workers: two (the run and a
    helper) where the machine has two cores for every worker, else one, so that the workers
    never take a core from each other. cores: the machine's, unless given."""
    cores = cores if cores is not None else usable_cores()
    return 2 if cores >= 2 * workers else 1


# What a local cluster costs before its first task, and what a task costs in one process, as
# measured on an eight-core machine: the scheduler, each worker process (which imports NumPy,
# Dask and the module), and a pixel of a task (two runs of the model, the figures and the PNG),
# in seconds; and the share of each further worker's core that a sweep gains (4.0 x on eight).
CLUSTER_START_SECONDS = 1.0
WORKER_START_SECONDS = 0.4
TASK_SECONDS_PER_PIXEL = 75e-9
WORKER_SHARE = 0.5


def default_workers(pixels, cores=None):
    """The local workers for a sweep whose tasks hold this many pixels in all: the count that
    finishes first by the costs above, 0 (every task in this process) where starting workers
    would take longer than computing; at most one per core. cores: the machine's, unless given."""
    cores = cores if cores is not None else usable_cores()
    alone = pixels * TASK_SECONDS_PER_PIXEL
    best, best_time = 0, alone
    for workers in range(1, cores + 1):
        time = (CLUSTER_START_SECONDS + WORKER_START_SECONDS * workers
                + alone / max(1.0, WORKER_SHARE * workers))
        if time < best_time:
            best, best_time = workers, time
    return best


def default_workers_of(tasks, cores=None):
    """default_workers for the tasks. A picture at its own size is read once for its size, and
    only while the sweep might still be too small for a worker a core; one that cannot be read
    counts nothing, since its tasks fail at once wherever they run."""
    cores = cores if cores is not None else usable_cores()
    own_pixels = {}
    pixels = 0
    for task in tasks:
        if task.size is not None:
            pixels += task.size[0] * task.size[1]
        elif task.fit is not None:
            pixels += 200 * 100  # the window's size
        else:
            if task.picture not in own_pixels:
                if default_workers(pixels, cores) == cores:
                    return cores  # more pixels cannot ask for more
                try:
                    height, width = tftsim.read_picture(task.picture).shape[:2]
                    own_pixels[task.picture] = width * height
                except (OSError, ValueError):
                    own_pixels[task.picture] = 0
            pixels += own_pixels[task.picture]
    return default_workers(pixels, cores)


def batches_of(tasks, workers):
    """The tasks in consecutive batches: a task of a few milliseconds costs Dask about as much
    to hand out and collect, so each Dask task runs several, about eight batches a worker."""
    size = max(1, math.ceil(len(tasks) / (8 * max(1, workers))))
    return [tasks[i:i + size] for i in range(0, len(tasks), size)]


# How long a run waits for a batch before it asks the scheduler about the rest, and how long none
# of them may run on any worker before their rows fail: a batch takes a second or so, and a busy
# cluster of someone else's may keep them queued for minutes.
CHECK_AFTER = 10.0
GIVE_UP_AFTER = 600.0


def run_tasks(tasks, client=None, on_row=None, threads=1, *, check_after=CHECK_AFTER,
              give_up_after=GIVE_UP_AFTER):
    """The rows of the tasks in the tasks' order, however they finish.

    With a dask.distributed Client the tasks run on the cluster, in batches, each run on the
    workers taking `threads` threads (1 or 2); without one, each runs here, one by one. on_row(row,
    done) is called here as each row arrives, done counting them.

    On the cluster no row is waited for forever: when none arrives for check_after seconds the
    scheduler is asked about the tasks still out, and a batch it no longer holds is run again;
    when no worker has run any of them for give_up_after seconds, their rows fail and say so.
    """
    rows = [None] * len(tasks)
    # The tasks may be some of a sweep's (the rest resumed): each row goes to its task's place.
    places = {task.index: place for place, task in enumerate(tasks)}
    done = 0

    def arrived(row):
        nonlocal done
        rows[places[row.task.index]] = row
        done += 1
        if on_row is not None:
            on_row(row, done)

    if client is None:
        for task in tasks:
            arrived(run_task(task))
        return rows
    workers = len(client.scheduler_info().get("workers", {})) or 1
    run = ClusterRun(client, threads, check_after, give_up_after)
    run.submit(batches_of(tasks, workers))
    for row in run.rows():
        arrived(row)
    return rows


@dataclass
class Submitted:
    future: object
    batch: list
    runs: int  # times the batch has been submitted


class ClusterRun:
    """Batches run on a dask.distributed cluster, and their rows as they come.

    Each batch's future reports here, through a queue, that it is done, and its rows are fetched
    here. Dask's own as_completed(with_results=True) fetches them in its event loop instead, where
    an error of that fetch (a comm error, a result gone with its worker whose run again failed) is
    only logged: the future never comes out of it, and the loop that collects them waits forever
    with every worker idle. A future the scheduler has forgotten without a word (it happens when
    the client's message that it still wants it goes astray) was waited for forever too. Here a
    fetch that fails runs the batch again, and so does a batch the scheduler no longer holds.
    """

    RUNS = 3  # a batch lost this often fails its rows

    def __init__(self, client, threads, check_after, give_up_after):
        self.client = client
        self.threads = threads
        self.check_after = check_after
        self.give_up_after = give_up_after
        self.arrivals = queue.SimpleQueue()
        self.submitted = {}  # key: Submitted
        self.suspects = set()  # keys not held at the last check

    def submit(self, batches, runs=1):
        # Not pure: the same batch given twice is run twice, and a key never names a stale result.
        futures = self.client.map(run_batch, batches, threads=self.threads, pure=False)
        for future, batch in zip(futures, batches):
            self.submitted[future.key] = Submitted(future, batch, runs)
            future.add_done_callback(self.arrivals.put)

    def rows(self):
        """The rows of every batch, batch by batch as each is done."""
        idle_since = time.monotonic()
        while self.submitted:
            group = self.next_done()
            if group:
                idle_since = time.monotonic()
                yield from self.collect(group)
                continue
            running, lost = self.check()
            for key in lost:
                yield from self.again(key, "the scheduler no longer held it")
            if running or lost:
                idle_since = time.monotonic()
            elif time.monotonic() - idle_since >= self.give_up_after:
                for key in list(self.submitted):
                    yield from self.fail(key, "no worker of the cluster ran the task for "
                                              f"{self.give_up_after:g} s")

    def next_done(self):
        """The futures done within check_after seconds, all that are done by then."""
        try:
            group = [self.arrivals.get(timeout=self.check_after)]
        except queue.Empty:
            return []
        while not self.arrivals.empty():
            group.append(self.arrivals.get())
        # A future already given up reports too.
        return [future for future in group
                if future.key in self.submitted and self.submitted[future.key].future is future]

    def collect(self, futures):
        finished = [future for future in futures if future.status == "finished"]
        for future in futures:
            if future.status == "error":
                # The batch's worker died too often, or the cluster failed it otherwise.
                yield from self.fail(future.key, f"the task failed on the cluster: "
                                                 f"{self.error_of(future)!r}")
            elif future.status != "finished":
                yield from self.again(future.key, f"the cluster dropped the task "
                                                  f"({future.status})")
        for future, result in self.fetched(finished):
            if isinstance(result, BaseException):
                if future.status == "error":
                    yield from self.fail(future.key, f"the task failed on the cluster: {result!r}")
                else:
                    yield from self.again(future.key, f"its rows could not be fetched: "
                                                      f"{result!r}")
                continue
            del self.submitted[future.key]
            self.suspects.discard(future.key)
            future.release()
            yield from result

    def fetched(self, futures):
        """(future, its rows or the error that kept them) for each finished future, fetched
        together when they can be, else one by one."""
        if not futures:
            return []
        try:
            results = self.client.sync(lambda: self.client.gather(futures, asynchronous=True),
                                       callback_timeout=self.give_up_after)
            return list(zip(futures, results))
        except Exception:  # the one to blame is found one by one
            pass
        pairs = []
        for future in futures:
            try:
                pairs.append((future, future.result(timeout=self.give_up_after)))
            except Exception as error:
                pairs.append((future, error))
        return pairs

    def error_of(self, future):
        try:
            return future.exception(timeout=self.check_after)
        except Exception as error:
            return error

    def check(self):
        """Asks the scheduler about the batches still out: whether a worker runs one, and the
        keys of those it has held neither now nor at the check before (a report may be on its
        way at the first)."""
        keys = list(self.submitted)
        try:
            states = self.client.sync(self.client.scheduler.get_task_status, keys=keys,
                                      callback_timeout=self.check_after)
        except Exception:
            return False, []  # nothing is known, and the time to give up draws nearer
        held = {"processing", "waiting", "queued", "no-worker"}
        missing = {key for key in keys
                   if states.get(key) not in held and not self.submitted[key].future.done()}
        lost = [key for key in keys if key in missing & self.suspects]
        self.suspects = missing - self.suspects
        return any(states.get(key) == "processing" for key in keys), lost

    def again(self, key, reason):
        """Runs the batch again; a batch lost too often fails its rows."""
        submitted = self.submitted[key]
        if submitted.runs >= self.RUNS:
            yield from self.fail(key, f"the task was lost {submitted.runs} times on the cluster; "
                                      f"last {reason}")
            return
        del self.submitted[key]
        self.suspects.discard(key)
        submitted.future.release()
        self.submit([submitted.batch], submitted.runs + 1)

    def fail(self, key, error):
        submitted = self.submitted.pop(key)
        self.suspects.discard(key)
        submitted.future.release()
        for task in submitted.batch:
            yield failed(task, error)


def write_reason(error, path):
    """Why a write failed, without the file's name that tftsim.write_file's message begins with."""
    text = error.strerror or str(error)
    prefix = f"cannot write {path}: "
    return text[len(prefix):] if text.startswith(prefix) else text


def number_text(value):
    if value is None:
        return ""
    if math.isinf(value):
        return "inf"
    return repr(float(value))


def csv_text(rows):
    """The CSV of the rows: a header, then a row per task."""
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(CSV_FIELDS)
    for row in rows:
        task, setting = row.task, row.task.setting
        writer.writerow([
            task.shown,
            "" if row.width is None else row.width,
            "" if row.height is None else row.height,
            setting.speed, setting.panel_name,
            "" if setting.gray_response is not None else setting.gray_gray,
            "" if setting.black_response is not None else setting.black_gray,
            number_text(setting.gray_response), number_text(setting.black_response),
            setting.overdrive, duty_text(setting.duty),
            "" if row.error or not task.picture_wanted else task.output,
            number_text(row.mad_source), number_text(row.psnr_source),
            number_text(row.mad_instant), number_text(row.psnr_instant),
            row.error or "",
            *(value_text(later, getattr(setting, later.keyword)) for later in LATER),
            number_text(row.mean_response_ms),
            number_text(row.mad_source_aligned), number_text(row.psnr_source_aligned),
            number_text(row.ssim_source_aligned), number_text(row.ssim_instant),
            duty_text(setting.pixels_per_second),
            number_text(row.mean_cad_ms),
            *(value_text(last, getattr(setting, last.keyword)) for last in LAST_ROWS),
        ])
    return out.getvalue()


def write_csv(rows, path):
    """Writes the CSV of the rows atomically, as tftsim.write_file writes: an earlier file stays
    whole until it is replaced. A failed write raises OSError, whose message names the file."""
    tftsim.write_file(path, csv_text(rows).encode("utf-8"))


# --- the journal ---

# The figures of a row, as the journal keeps them; JSON's numbers give each double back exactly.
JOURNAL_FIGURES = ("width", "height", "mad_source", "psnr_source", "mad_instant", "psnr_instant",
                   "mean_response_ms", "mad_source_aligned", "psnr_source_aligned",
                   "ssim_source_aligned", "ssim_instant", "mean_cad_ms")


def journal_key(task):
    """What makes a task's row: the picture (its name, and its file's size and time, so that a
    changed picture runs again), how it is read, the setting as the CSV tells it and the PNG's
    name. None when the picture cannot be looked at: such a row always runs."""
    if not isinstance(task.picture, str):
        return None  # an array of a notebook's: it runs again
    try:
        status = os.stat(task.picture)
    except OSError:
        return None
    setting = task.setting
    return json.dumps([
        task.picture, status.st_size, status.st_mtime_ns, task.fit,
        list(task.size) if task.size else None, task.output, setting.panel_name,
        setting.gray_response, setting.black_response,
        *(getattr(setting, row.keyword) for row in ROWS if row.keyword not in LAST),
        # A setting of LAST only where it is not at its default, so that a journal written before
        # it existed resumes.
        *(f"{row.keyword}={getattr(setting, row.keyword)}" for row in LAST_ROWS
          if getattr(setting, row.keyword) != row.default),
    ])


class Journal:
    """The rows of a sweep so far, a line of JSON each, appended as they arrive: what survives
    an interrupted sweep for --resume. A line cut short by a kill is left out when it is read."""

    def __init__(self, folder):
        self.path = os.path.join(folder, JOURNAL_NAME)
        self.descriptor = None

    def read(self):
        """{key: the figures} of every whole line; nothing when there is no journal."""
        try:
            with open(self.path, "rb") as file:
                data = file.read()
        except FileNotFoundError:
            return {}
        kept = {}
        for line in data.split(b"\n")[:-1]:  # the last is empty, or cut short
            try:
                entry = json.loads(line)
                kept[entry["key"]] = {name: entry["row"][name] for name in JOURNAL_FIGURES}
            except (ValueError, KeyError, TypeError):
                continue
        return kept

    def start(self, kept):
        """Begins the journal with the entries kept: the file is replaced atomically by their
        lines alone, or, with none, only when the first row arrives."""
        self.pending = b"".join(self.line(key, figures) for key, figures in kept.items())
        if kept:
            tftsim.write_file(self.path, self.pending)
            self.pending = None

    @staticmethod
    def line(key, figures):
        return (json.dumps({"key": key, "row": figures}) + "\n").encode("utf-8")

    def add(self, row):
        """Appends a row's figures; a failed write raises OSError."""
        key = journal_key(row.task)
        if key is None:
            return
        line = self.line(key, {name: getattr(row, name) for name in JOURNAL_FIGURES})
        if self.descriptor is None:
            if self.pending is not None:
                # A run without --resume: its first row replaces an earlier journal.
                tftsim.write_file(self.path, self.pending + line)
                self.pending = None
                line = b""
            self.descriptor = os.open(self.path, os.O_WRONLY | os.O_APPEND | os.O_CLOEXEC)
        while line:
            line = line[os.write(self.descriptor, line):]

    def close(self):
        if self.descriptor is not None:
            os.close(self.descriptor)
            self.descriptor = None

    def remove(self):
        self.close()
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass


def resumed_rows(tasks, kept, folder):
    """The rows of the tasks that the journal holds, whose PNG is there where one is wanted."""
    rows = {}
    for task in tasks:
        figures = kept.get(journal_key(task))
        if figures is None:
            continue
        if task.picture_wanted and not os.path.isfile(os.path.join(folder, task.output)):
            continue
        if task.ssim_wanted and figures["ssim_instant"] is None:
            continue  # made with --no-ssim
        rows[task.index] = Row(task, **figures)
    return rows


def duration_text(seconds):
    """12.3 s, 4 min 05 s, 2 h 03 min."""
    if seconds < 60:
        return f"{seconds:.1f} s"
    minutes, second = divmod(int(seconds), 60)
    if minutes < 60:
        return f"{minutes} min {second:02d} s"
    hours, minute = divmod(minutes, 60)
    return f"{hours} h {minute:02d} min"


class ProgressBar:
    """A bar on a terminal's standard error, redrawn in place, with the time so far and an
    estimate of the time left from the tasks run so far; nothing elsewhere. Rows resumed from
    the journal count as done from the start, not in the estimate."""

    WIDTH = 40

    def __init__(self, total, stream=sys.stderr, resumed=0, clock=time.monotonic):
        self.total = total
        self.stream = stream
        self.resumed = resumed
        self.clock = clock
        self.start = clock()
        self.shown = stream.isatty() and total > 0
        self.written = 0

    def text(self, done):
        filled = self.WIDTH * done // self.total
        elapsed = self.clock() - self.start
        text = (f"{PROGRAM}: [{'#' * filled}{'.' * (self.WIDTH - filled)}] {done}/{self.total} "
                f"{duration_text(elapsed)}")
        run = done - self.resumed
        if 0 < run and done < self.total:
            text += f", about {duration_text(elapsed / run * (self.total - done))} left"
        return text

    def show(self, done):
        if self.shown:
            text = self.text(done)
            # A shorter line than the last clears the rest of it.
            self.stream.write(f"\r{text}{' ' * max(0, self.written - len(text))}")
            self.written = len(text)
            self.stream.flush()

    def close(self):
        if self.shown:
            self.stream.write("\n")
            self.stream.flush()


# --- the command line ---

class ArgumentParser(argparse.ArgumentParser):
    def error(self, message):
        """A usage error in one line, as the sweep's other errors, and exit status 2."""
        self.exit(2, f"{PROGRAM}: {message} (python3 -m {PROGRAM} --help tells more)\n")


def argument_parser():
    parser = ArgumentParser(
        prog=f"python3 -m {PROGRAM}",
        description="Simulates every PICTURE at every combination of the LISTs as Dask tasks "
                    "and writes each perceived picture as PNG and one CSV of figures into DIR.",
        epilog="A LIST is one value, a range N-M or values and ranges separated by commas "
               "(1-3,7); a "
               + " or ".join([row.option for row in LISTS if row.type is float]
                             + ["--pixels-per-second"]) + " "
               "LIST is values separated by commas (100,50,25)"
               + "".join(f", a {row.option} LIST is names separated by commas "
                         f"({row.range.replace('|', ',')})" for row in LISTS if row.type is str)
               + ". The CSV, "
               f"DIR/{CSV_NAME}, has a row per picture and setting: the setting, the picture's "
               "size, the perceived picture's file, and the mean absolute difference and PSNR "
               "of the perceived picture against the source and against the instant panel's "
               "perceived picture at the same speed and duty, the panel's mean response "
               "time, and the MAD, PSNR and SSIM against the source moved by speed/2 columns "
               "as the window shows it (blur without shift) and the SSIM against the instant "
               "panel, the speed in pixels per second, the panel's mean CAD and the overdrive "
               "mode. Exit status: 0 when every task succeeded, 1 when a picture could not be "
               "read or a file written, 2 for bad arguments, 130 when interrupted (Ctrl-C).")
    parser.add_argument("pictures", nargs="+", metavar="PICTURE",
                        help="a picture file of any format tftsim-render reads, or a folder of them")
    for row in LISTS:
        held = ", or each panel file's own" if row.panel_holds else ""
        parser.add_argument(row.option, dest=row.keyword, metavar="LIST",
                            help=f"{row.help}, {row.range} "
                                 f"(default {default_text(row)}{held})")
        if row.keyword == "speed":
            parser.add_argument("--pixels-per-second", dest="pixels_per_second", metavar="LIST",
                                help="the speeds in pixels per second, in place of --speed: "
                                     "each PPS / HZ pixels per frame at each task's refresh "
                                     "rate, which must come out whole")
    replaced = " and ".join(row.label for row in ROWS if row.replaced_by_panel)
    parser.add_argument("--panel", metavar="FILE,...",
                        help=f"panel files (docs/model.md), each in place of the {replaced} "
                             "positions")
    parser.add_argument("--size", metavar="WxH", type=size_argument,
                        help="the size the model works at, as tftsim-render --size (default: "
                             "each picture's own)")
    parser.add_argument("--fit", choices=FITS,
                        help="how a picture becomes the model's size, as tftsim-render --fit "
                             "(default top-left: its top-left pixels, white beyond); without "
                             "--size the size is the window's, 200x100")
    parser.add_argument("--out", required=True, metavar="DIR",
                        help="the folder for the pictures and the CSV; made if missing")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="run on the Dask cluster of this scheduler (tcp://host:8786)")
    where.add_argument("--workers", type=int, metavar="N",
                       help="worker processes of the local cluster (default: as many as "
                            "finish the sweep first, at most one per core, none for a sweep "
                            "that takes less than starting them); 0 runs every task in this "
                            "process, one by one")
    parser.add_argument("--resume", action="store_true",
                        help=f"keep the rows that DIR/{JOURNAL_NAME} holds from an interrupted "
                             "sweep of the same pictures and settings, and run only the missing "
                             "ones; the CSV is the one an uninterrupted sweep writes")
    parser.add_argument("--no-pictures", dest="pictures_wanted", action="store_false",
                        help="write only the CSV, no perceived pictures")
    parser.add_argument("--no-ssim", dest="ssim_wanted", action="store_false",
                        help="leave the SSIM columns empty: scikit-image's SSIM of a large "
                             "picture takes many times as long as its run")
    parser.add_argument("--dashboard", action="store_true",
                        help="serve the local cluster's Dask dashboard on this machine's loopback, "
                             "at port 8787 or a free one, as the line it prints says (it needs "
                             "the Python package bokeh)")
    return parser


def check_scheduler_address(parser, address):
    """Refuses an address that Dask cannot take apart, before it fails deep inside."""
    try:
        from distributed.comm.addressing import get_address_host_port
    except ImportError:
        return  # the sweep says that Dask is missing when it starts
    try:
        host, port = get_address_host_port(address)
        problem = "" if host else "no host"
    except ValueError as error:
        problem = str(error)
    if problem:
        parser.error(f"--scheduler takes a scheduler's address such as tcp://HOST:8786, not "
                     f"'{address}' ({problem})")


def size_argument(text):
    """WxH, as tftsim-render --size takes it."""
    width, x, height = text.partition("x")
    if not (x and width.isdigit() and height.isdigit()):
        raise argparse.ArgumentTypeError(f"--size takes WxH, such as 1920x1080, not '{text}'")
    if not (1 <= int(width) <= 16384 and 1 <= int(height) <= 16384):
        raise argparse.ArgumentTypeError(f"--size takes sides of 1..16384, not '{text}'")
    return int(width), int(height)


def parse_settings(parser, arguments):
    """The settings of the arguments, and the file name part of each panel's name."""
    panels, names = [], {}
    given = {row.keyword: getattr(arguments, row.keyword) for row in LISTS
             if getattr(arguments, row.keyword) is not None}
    if arguments.panel is not None:
        replaced = [row for row in LISTS if row.replaced_by_panel and row.keyword in given]
        if replaced:
            parser.error(f"--panel gives the responses: leave out {replaced[0].option}")
        files = [name for name in arguments.panel.split(",") if name]
        if not files:
            parser.error("--panel takes panel files separated by commas")
        for file, stem in zip(files, output_names(files)):
            try:
                panel = tftsim.load_panel(file)
            except (OSError, ValueError) as error:
                print(f"{PROGRAM}: {error}", file=sys.stderr)
                raise SystemExit(1) from None
            panels.append(panel)
            names.setdefault(panel.name, stem)
    if arguments.pixels_per_second is not None and "speed" in given:
        parser.error("--pixels-per-second gives the speeds; leave out --speed")
    try:
        # A setting not given keeps its default, or each panel's own where a panel holds it.
        lists = {row.keyword: setting_list(row, given[row.keyword]) for row in LISTS
                 if row.keyword in given}
        if arguments.pixels_per_second is not None:
            # Each task's speed at its own refresh rate: one that is not whole is refused here,
            # before any work, naming the pixels per second and the rate.
            lists["pixels_per_second"] = pixels_per_second_list(arguments.pixels_per_second)
        settings = tftsim.setting_grid(panels=panels or None, **lists)
    except ValueError as error:
        parser.error(str(error))
    return settings, names


def make_folder(path):
    """The output folder, made when missing; its parent must exist, as for the other programs."""
    if os.path.isdir(path):
        return
    try:
        os.mkdir(path)
    except FileNotFoundError:
        raise OSError(f"cannot make {path}: the folder {os.path.dirname(path) or '.'} "
                      "does not exist") from None
    except OSError as error:
        raise OSError(f"cannot make {path}: {error.strerror}") from None


LOOPBACK = "127.0.0.1"


def loopback_nanny(scheduler, **options):
    """A worker's nanny whose worker serves its HTTP routes on loopback and no dashboard: without
    an address of its own a worker serves them on every interface, whatever host it is given."""
    from distributed import Nanny

    return Nanny(scheduler, **{**options, "dashboard": False,
                               "dashboard_address": f"{LOOPBACK}:0"})


def local_cluster(workers, dashboard=False):
    """A distributed.LocalCluster of worker processes on this machine, one thread each, every
    socket of which listens on loopback alone; the scheduler serves the dashboard only when asked
    (at 127.0.0.1:8787, or a free port when that one is taken: its dashboard_link says).

    Dask starts its workers with MALLOC_TRIM_THRESHOLD_=65536, so that a worker holding data
    gives freed memory back soon. A sweep's worker holds nothing between tasks, and with that
    setting every picture-sized allocation of every task takes its pages from the system afresh:
    on a virtual machine the tasks ran three times as slowly as in this process. The workers
    here keep the C library's own thresholds; Dask's other settings for them stay.
    """
    import logging
    import warnings

    import dask
    from distributed import LocalCluster

    environment = dict(dask.config.get("distributed.nanny.pre-spawn-environ", {}))
    environment.pop("MALLOC_TRIM_THRESHOLD_", None)
    # The scheduler serves its HTTP routes (health, metrics) even without a dashboard, by
    # default on every interface at 8787, warning when that port is taken.
    scheduler = {"dashboard": dashboard,
                 "dashboard_address": f"{LOOPBACK}:{8787 if dashboard else 0}"}
    # A terminal's Ctrl-C reaches every process of its group, and each worker would print its
    # own traceback: the workers ignore it, and this process stops them. They inherit that from
    # birth (a blocked signal they would not: the mask is reset), so this process ignores Ctrl-C
    # too while the cluster starts, a second or two.
    interrupts = None
    if threading.current_thread() is threading.main_thread():
        interrupts = signal.signal(signal.SIGINT, signal.SIG_IGN)
    try:
        with dask.config.set({"distributed.nanny.pre-spawn-environ": environment}), \
                warnings.catch_warnings():
            warnings.filterwarnings("ignore", message="Port 8787 is already in use")
            return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                host=LOOPBACK, dashboard_address=None,
                                scheduler_kwargs=scheduler, worker_class=loopback_nanny,
                                silence_logs=logging.ERROR)
    finally:
        if interrupts is not None:
            signal.signal(signal.SIGINT, interrupts)


def start_client(arguments):
    """A Client of the cluster asked for, and the local cluster made for it (or None)."""
    try:
        from distributed import Client
    except ImportError:
        raise OSError("the sweep runs on Dask, which needs python3-distributed "
                      "(or --workers 0: every task in this process)") from None

    if arguments.scheduler:
        return Client(arguments.scheduler), None
    workers = arguments.workers if arguments.workers is not None else usable_cores()
    cluster = local_cluster(workers, arguments.dashboard)
    try:
        return Client(cluster), cluster
    except BaseException:
        cluster.close()
        raise


class DeferredInterrupt:
    """Holds Ctrl-C back while Dask closes a client or a cluster, which it cannot leave half
    closed (its own clean-up at exit then fails with a traceback), and raises it afterwards."""

    def __enter__(self):
        self.asked = False
        self.previous = None
        if threading.current_thread() is threading.main_thread():
            self.previous = signal.getsignal(signal.SIGINT)
            if callable(self.previous):
                signal.signal(signal.SIGINT, self.ask)
        return self

    def ask(self, number, frame):
        self.asked = True

    def __exit__(self, *exception):
        if callable(self.previous):
            signal.signal(signal.SIGINT, self.previous)
            if self.asked and exception[0] is None:
                self.previous(signal.SIGINT, None)
        return False


def quiet_abandoned_calls():
    """After Ctrl-C the client drops the calls it still had out, and asyncio reports each one
    it collects later ("Future exception was never retrieved", a timeout) on stderr, at any
    moment up to the interpreter's exit. The sweep has said it was interrupted, in one line."""
    import logging

    logging.getLogger("asyncio").disabled = True


def writable_folder(path):
    """Raises OSError unless a file can be made in the folder."""
    while True:
        name = os.path.join(path, f".{secrets.token_hex(8)}.part")
        try:
            descriptor = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666)
        except FileExistsError:
            continue
        os.close(descriptor)
        os.unlink(name)
        return


def main(argv=None):
    try:
        return sweep_command(argv)
    except KeyboardInterrupt:
        print(f"{PROGRAM}: interrupted", file=sys.stderr)
        return 130


def sweep_command(argv):
    parser = argument_parser()
    arguments = parser.parse_args(argv)
    if arguments.workers is not None and arguments.workers < 0:
        parser.error(f"--workers must be 0 or more, not {arguments.workers}")
    if arguments.dashboard and (arguments.scheduler or arguments.workers == 0):
        parser.error("--dashboard is the local cluster's: leave out "
                     + ("--scheduler" if arguments.scheduler else "--workers 0"))
    if arguments.scheduler:
        check_scheduler_address(parser, arguments.scheduler)
    settings, panel_names = parse_settings(parser, arguments)
    try:
        pictures = pictures_of(arguments.pictures)
    except ValueError as error:
        parser.error(str(error))
    tasks = tasks_of(pictures, settings, arguments.fit, arguments.size, panel_names,
                     arguments.pictures_wanted, arguments.ssim_wanted)
    try:
        make_folder(arguments.out)
    except OSError as error:
        print(f"{PROGRAM}: {error}", file=sys.stderr)
        return 1
    # Said once, before any task runs, not once a picture.
    try:
        writable_folder(arguments.out)
    except OSError as error:
        print(f"{PROGRAM}: cannot write into {arguments.out}: {error.strerror or error}",
              file=sys.stderr)
        return 1

    journal = Journal(arguments.out)
    try:
        kept = journal.read() if arguments.resume else {}
        resumed = resumed_rows(tasks, kept, arguments.out)
        journal.start(kept)
    except OSError as error:
        print(f"{PROGRAM}: cannot resume from {journal.path}: {error.strerror or error}",
              file=sys.stderr)
        return 1
    import importlib.util

    if arguments.ssim_wanted and importlib.util.find_spec("skimage") is None:
        print(f"{PROGRAM}: SSIM needs scikit-image (Debian's python3-skimage), which is not "
              "installed: the SSIM columns stay empty", file=sys.stderr)
    started = time.monotonic()
    bar = ProgressBar(len(tasks), resumed=len(resumed))
    problems = []

    def tell(problem):
        # A picture that cannot be read fails each of its rows alike, and a folder that takes
        # no more files each write: each is named once.
        if problem not in problems:
            problems.append(problem)
            if bar.shown:
                sys.stderr.write("\n")
            print(f"{PROGRAM}: {problem}", file=sys.stderr)

    def on_row(row, done):
        # Each picture is written as it arrives, so that a long sweep shows its results early.
        if row.error is None and row.task.picture_wanted:
            try:
                tftsim.write_file(os.path.join(arguments.out, row.task.output), row.png)
            except OSError as error:
                reason = write_reason(error, os.path.join(arguments.out, row.task.output))
                row.error = f"cannot write {row.task.output}: {reason}"
                tell(f"cannot write into {arguments.out}: {reason}")
        elif row.error is not None:
            tell(row.error)
        row.png = None
        if row.error is None:
            try:
                journal.add(row)
            except OSError as error:
                tell(f"cannot write into {arguments.out}: {write_reason(error, journal.path)}")
        bar.show(len(resumed) + done)

    client = cluster = None
    try:
        threads = 1
        if arguments.workers is None and not arguments.scheduler:
            arguments.workers = default_workers_of(tasks)
        if arguments.workers != 0:
            client, cluster = start_client(arguments)
            if cluster is not None:
                threads = run_threads_for(len(cluster.workers))
                if arguments.dashboard:
                    tell_dashboard(cluster)
        bar.show(len(resumed))
        missing = [task for task in tasks if task.index not in resumed]
        ran = iter(run_tasks(missing, client, on_row, threads))
        rows = [resumed[task.index] if task.index in resumed else next(ran) for task in tasks]
    except OSError as error:
        bar.close()
        print(f"{PROGRAM}: cannot run on the cluster: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        bar.close()
        quiet_abandoned_calls()
        raise
    finally:
        journal.close()
        with DeferredInterrupt():
            if client is not None:
                client.close()
            if cluster is not None:
                cluster.close()
    bar.close()
    csv_path = os.path.join(arguments.out, CSV_NAME)
    try:
        write_csv(rows, csv_path)
    except OSError as error:
        reason = write_reason(error, csv_path)
        if f"cannot write into {arguments.out}: {reason}" not in problems:
            print(f"{PROGRAM}: cannot write {csv_path}: {reason}", file=sys.stderr)
        return 1
    # The CSV holds every row now: the journal has served.
    journal.remove()
    failures = sum(1 for row in rows if row.error)
    try:
        print(closing_line(len(rows) - failures, len(rows), len(resumed), failures,
                           time.monotonic() - started, csv_path), flush=True)
    except OSError as error:
        print(f"{PROGRAM}: cannot write to standard output: {error.strerror or error}",
              file=sys.stderr)
        return 1
    return 1 if problems else 0


def closing_line(swept, total, resumed, failures, seconds, csv_path):
    """swept 50 of 50 tasks in 12.3 s: out/sweep.csv, with the rows resumed and failed."""
    resumed_text = f", {resumed} of them from the journal" if resumed else ""
    failed_text = f", {failures} failed" if failures else ""
    return (f"swept {swept} of {total} tasks in {duration_text(seconds)}{resumed_text}"
            f"{failed_text}: {csv_path}")


def tell_dashboard(cluster):
    import importlib.util

    if importlib.util.find_spec("bokeh") is None:
        print(f"{PROGRAM}: the dashboard needs the Python package bokeh, which is not "
              "installed: its page says only that", file=sys.stderr)
    print(f"{PROGRAM}: the dashboard is at {cluster.dashboard_link}", file=sys.stderr)


if __name__ == "__main__":
    sys.exit(main())
