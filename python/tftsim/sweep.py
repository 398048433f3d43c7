"""Runs tftsim over many pictures and settings as Dask tasks, with a CSV of figures.

    python3 -m tftsim.sweep PICTURE... [--speed LIST] [--gray-gray LIST] [--black-gray LIST]
        [--duty LIST] [--overdrive LIST] [--panel FILE,...] [--size WxH] [--fit HOW] --out DIR
        [--scheduler ADDRESS | --workers N]

Every picture x setting is one task: on a distributed.LocalCluster of N worker processes on
this machine by default, on an existing Dask cluster when a scheduler address is given. Each task
writes nothing itself; it returns the perceived picture's PNG and its figures, and this process
writes them: DIR/STEM-speedS-ggG-bgB-odO-dutyD.png for each task and DIR/sweep.csv, a row per
picture and setting in a fixed order (pictures as given, then speed, Gray-Gray, Black-Gray (or
the panel files), overdrive and duty, each in its list's order), written atomically once every task is done. A
picture that cannot be read fails its rows, which say why, and the others go on; a worker that
dies has its tasks run again elsewhere, so every row is there exactly once.

The functions here serve notebooks too: tasks_of makes the tasks, run_tasks runs them (on a
dask.distributed Client, or one by one in this process without one) and write_csv writes rows.
"""

import argparse
import csv
import io
import math
import os
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

import numpy

import tftsim

PROGRAM = "tftsim.sweep"
CSV_NAME = "sweep.csv"
PICTURE_SUFFIXES = {
    ".bmp", ".png", ".jpg", ".jpeg", ".gif", ".pbm", ".pgm", ".ppm", ".pnm", ".tif", ".tiff",
    ".webp",
}
FITS = ("top-left", "cover", "contain")
# The table of settings: its rows that may be lists are the sweep's lists.
ROWS = tftsim.setting_table()
LISTS = [row for row in ROWS if row.listable]
# The settings that the file names and the CSV have always named, in places of their own; each
# later setting of the table is named after them, in a name only where it is not at its default,
# so that every earlier sweep keeps its names.
NAMED = ("speed", "gray_gray", "black_gray", "overdrive", "duty")
LATER = [row for row in ROWS if row.keyword not in NAMED]
CSV_FIELDS = [
    "picture", "width", "height", "speed", "panel", "gray_gray", "black_gray", "gray_response",
    "black_response", "overdrive", "duty", "perceived", "mad_source", "psnr_source", "mad_instant", "psnr_instant", "error",
] + [row.keyword for row in LATER]


@dataclass(frozen=True)
class Task:
    """One picture at one setting: the row `index` of the CSV."""

    index: int
    picture: str  # the file, as the workers open it
    shown: str  # the file as the user named it, for the CSV and the messages
    output: str  # the perceived picture's file name in the output folder
    setting: tftsim.Setting
    fit: str | None = None  # with size: as read_picture takes them
    size: tuple[int, int] | None = None  # none: the picture's own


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
    error: str | None = None
    png: bytes | None = field(default=None, repr=False)


# --- the figures ---

# The sums are exact integers, and each figure is the one correctly rounded quotient of them: the
# same as the mean in doubles, whose partial sums of whole numbers below 2^53 are exact too, but
# with no array of doubles eight times the picture's size, which costs more to allocate here than
# the arithmetic.

def difference_sums(a, b):
    """The sum of |a - b| and the sum of (a - b)^2 over every pixel and channel, and their count."""
    difference = numpy.subtract(a, b, dtype=numpy.int16).ravel()
    squares = int(numpy.einsum("i,i->", difference, difference, dtype=numpy.int64))
    numpy.abs(difference, out=difference)
    return int(difference.sum(dtype=numpy.int64)), squares, difference.size


def mean_absolute_difference(a, b):
    """The mean of |a - b| over every pixel and channel, in levels."""
    absolute, _, count = difference_sums(a, b)
    return absolute / count


def psnr_of_sums(squares, count):
    return math.inf if squares == 0 else 10 * math.log10(255 * 255 / (squares / count))


def psnr(a, b):
    """The peak signal-to-noise ratio of b against a in dB; inf for equal pictures."""
    _, squares, count = difference_sums(a, b)
    return psnr_of_sums(squares, count)


INSTANT_PANEL = {"gray_gray": 3, "black_gray": 2, "overdrive": 0}


def run_task(task):
    """Runs one task where it is called: returns its Row, with the perceived picture's PNG."""
    row = Row(task)
    try:
        source = tftsim.read_picture(task.picture, fit=task.fit, size=task.size)
    except (OSError, ValueError) as error:
        # The workers open the absolute name; the user knows the one given.
        row.error = str(error).replace(task.picture, task.shown)
        return row
    try:
        perceived = tftsim.simulate(source, task.setting).perceived
        # The instant panel at the same speed and duty: the blur of holding each frame alone.
        instant = tftsim.simulate(source, task.setting.replace(**INSTANT_PANEL)).perceived
    except ValueError as error:
        row.error = f"cannot simulate {task.shown}: {error}"
        return row
    row.height, row.width = source.shape[:2]
    absolute, squares, count = difference_sums(source, perceived)
    row.mad_source, row.psnr_source = absolute / count, psnr_of_sums(squares, count)
    absolute, squares, count = difference_sums(instant, perceived)
    row.mad_instant, row.psnr_instant = absolute / count, psnr_of_sums(squares, count)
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


def setting_list(row, text):
    """The values of a row's LIST: whole numbers and ranges, or decimals, in the row's range."""
    if row.type is int:
        return int_list(row.option, text, row.lowest, row.highest)
    return decimal_list(row, text)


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
    """A duty as a user writes it: 100, 50.5."""
    return f"{duty:.15g}"


def value_text(row, value):
    """A row's value as a user writes it: 5, 50.5."""
    return str(value) if row.type is int else f"{value:.15g}"


def later_text(setting, rows=None):
    """The file name part of the later settings (LATER, unless rows are given): -KEYWORDVALUE for
    each not at its default."""
    return "".join(f"-{row.keyword}{value_text(row, getattr(setting, row.keyword))}"
                   for row in (LATER if rows is None else rows)
                   if getattr(setting, row.keyword) != row.default)


def output_names(pictures):
    """A name stem per file, unique among them: its own, then -2, -3 for later namesakes."""
    stems, seen = [], {}
    for picture in pictures:
        stem = Path(picture).stem or "picture"
        seen[stem] = seen.get(stem, 0) + 1
        stems.append(stem if seen[stem] == 1 else f"{stem}-{seen[stem]}")
    return stems


def panel_text(setting, panel_names):
    """How a file name tells the setting's panel: its positions, or the panel file's stem."""
    if setting.gray_response is None and setting.black_response is None:
        return f"gg{setting.gray_gray}-bg{setting.black_gray}"
    return panel_names.get(setting.panel_name, "panel")


def tasks_of(pictures, settings, fit=None, size=None, panel_names=None):
    """Every picture x setting, pictures outer, in the order given; each picture at its own size
    unless a size or a fit is given, as read_picture takes them. panel_names: the file name part
    of each panel's name."""
    tasks = []
    for picture, stem in zip(pictures, output_names(pictures)):
        for setting in settings:
            name = (f"{stem}-speed{setting.speed}-{panel_text(setting, panel_names or {})}"
                    f"-od{setting.overdrive}-duty{duty_text(setting.duty)}"
                    f"{later_text(setting)}.png")
            tasks.append(Task(len(tasks), os.path.abspath(picture), picture, name, setting, fit,
                              size))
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


def run_threads_for(workers, cores=None):
    """The threads each run takes on a local cluster of this many workers: two (the run and a
    helper) where the machine has two cores for every worker, else one, so that the workers
    never take a core from each other. cores: the machine's, unless given."""
    cores = cores if cores is not None else (os.cpu_count() or 1)
    return 2 if cores >= 2 * workers else 1


def batches_of(tasks, workers):
    """The tasks in consecutive batches: a task of a few milliseconds costs Dask about as much
    to hand out and collect, so each Dask task runs several, about eight batches a worker."""
    size = max(1, math.ceil(len(tasks) / (8 * max(1, workers))))
    return [tasks[i:i + size] for i in range(0, len(tasks), size)]


def run_tasks(tasks, client=None, on_row=None, threads=1):
    """The rows of the tasks in the tasks' order, however they finish.

    With a dask.distributed Client the tasks run on the cluster, in batches, each run on the
    workers taking `threads` threads (1 or 2); without one, each runs here, one by one. on_row(row,
    done) is called here as each row arrives, done counting them.
    """
    rows = [None] * len(tasks)
    done = 0

    def arrived(row):
        nonlocal done
        rows[row.task.index] = row
        done += 1
        if on_row is not None:
            on_row(row, done)

    if client is None:
        for task in tasks:
            arrived(run_task(task))
        return rows
    from distributed import as_completed

    workers = len(client.scheduler_info().get("workers", {})) or 1
    batches = batches_of(tasks, workers)
    # Not pure: the same task given twice is run twice, and a key never names a stale result.
    futures = client.map(run_batch, batches, threads=threads, pure=False)
    batch_of = {future.key: batch for future, batch in zip(futures, batches)}
    # Results are fetched as they come, several at a time, not one round trip each.
    finished = as_completed(futures, with_results=True, raise_errors=False)
    for group in finished.batches():
        for future, result in group:
            if future.status != "finished":
                # The batch's worker died too often, or the cluster failed it otherwise.
                error = future.exception()
                result = [failed(task, f"the task failed on the cluster: {error!r}")
                          for task in batch_of[future.key]]
            for row in result:
                arrived(row)
            future.release()
    return rows


def write_atomically(path, data):
    """Writes the bytes to a temporary file beside path and renames it over path."""
    folder = os.path.dirname(os.path.abspath(path))
    descriptor, temporary = tempfile.mkstemp(prefix=".", suffix=".part", dir=folder)
    try:
        with os.fdopen(descriptor, "wb") as file:
            file.write(data)
            file.flush()
            os.fsync(file.fileno())
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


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
            "" if row.error else task.output,
            number_text(row.mad_source), number_text(row.psnr_source),
            number_text(row.mad_instant), number_text(row.psnr_instant),
            row.error or "",
            *(value_text(later, getattr(setting, later.keyword)) for later in LATER),
        ])
    return out.getvalue()


def write_csv(rows, path):
    """Writes the CSV of the rows atomically: an earlier file stays whole until it is replaced."""
    write_atomically(path, csv_text(rows).encode("utf-8"))


class ProgressBar:
    """A bar on a terminal's standard error, redrawn in place; nothing elsewhere."""

    WIDTH = 40

    def __init__(self, total, stream=sys.stderr):
        self.total = total
        self.stream = stream
        self.shown = stream.isatty() and total > 0

    def show(self, done):
        if self.shown:
            filled = self.WIDTH * done // self.total
            self.stream.write(f"\r{PROGRAM}: [{'#' * filled}{'.' * (self.WIDTH - filled)}] "
                              f"{done}/{self.total}")
            self.stream.flush()

    def close(self):
        if self.shown:
            self.stream.write("\n")
            self.stream.flush()


# --- the command line ---

def argument_parser():
    parser = argparse.ArgumentParser(
        prog=f"python3 -m {PROGRAM}",
        description="Simulates every PICTURE at every combination of the LISTs as Dask tasks "
                    "and writes each perceived picture as PNG and one CSV of figures into DIR.",
        epilog="A LIST is one value, a range N-M or values and ranges separated by commas "
               f"(1-3,7); a {' or '.join(row.option for row in LISTS if row.type is float)} "
               "LIST is values separated by commas (100,50,25). The CSV, "
               f"DIR/{CSV_NAME}, has a row per picture and setting: the setting, the picture's "
               "size, the perceived picture's file, and the mean absolute difference and PSNR "
               "of the perceived picture against the source and against the instant panel's "
               "perceived picture at the same speed and duty. Exit status: 0 when every task "
               "succeeded, 1 when a picture could not be read or a file written, 2 for bad "
               "arguments.")
    parser.add_argument("pictures", nargs="+", metavar="PICTURE",
                        help="a picture file of any format tftsim-render reads, or a folder of them")
    for row in LISTS:
        held = ", or each panel file's own" if row.panel_holds else ""
        parser.add_argument(row.option, dest=row.keyword, metavar="LIST",
                            help=f"{row.help}, {row.range} "
                                 f"(default {value_text(row, row.default)}{held})")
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
                       help="worker processes of the local cluster (default: one per core); "
                            "0 runs every task in this process, one by one")
    return parser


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
    try:
        # A setting not given keeps its default, or each panel's own where a panel holds it.
        lists = {row.keyword: setting_list(row, given[row.keyword]) for row in LISTS
                 if row.keyword in given}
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


def local_cluster(workers):
    """A distributed.LocalCluster of worker processes on this machine's loopback, one thread each.

    Dask starts its workers with MALLOC_TRIM_THRESHOLD_=65536, so that a worker holding data
    gives freed memory back soon. A sweep's worker holds nothing between tasks, and with that
    setting every picture-sized allocation of every task takes its pages from the system afresh:
    on a virtual machine the tasks ran three times as slowly as in this process. The workers
    here keep the C library's own thresholds; Dask's other settings for them stay.
    """
    import logging

    import dask
    from distributed import LocalCluster

    environment = dict(dask.config.get("distributed.nanny.pre-spawn-environ", {}))
    environment.pop("MALLOC_TRIM_THRESHOLD_", None)
    with dask.config.set({"distributed.nanny.pre-spawn-environ": environment}):
        return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                            host="127.0.0.1", dashboard_address=None, silence_logs=logging.ERROR)


def start_client(arguments):
    """A Client of the cluster asked for, and the local cluster made for it (or None)."""
    try:
        from distributed import Client
    except ImportError:
        raise OSError("the sweep runs on Dask, which needs python3-distributed "
                      "(or --workers 0: every task in this process)") from None

    if arguments.scheduler:
        return Client(arguments.scheduler), None
    workers = arguments.workers if arguments.workers is not None else (os.cpu_count() or 1)
    cluster = local_cluster(workers)
    return Client(cluster), cluster


def main(argv=None):
    parser = argument_parser()
    arguments = parser.parse_args(argv)
    if arguments.workers is not None and arguments.workers < 0:
        parser.error(f"--workers must be 0 or more, not {arguments.workers}")
    settings, panel_names = parse_settings(parser, arguments)
    try:
        pictures = pictures_of(arguments.pictures)
    except ValueError as error:
        parser.error(str(error))
    tasks = tasks_of(pictures, settings, arguments.fit, arguments.size, panel_names)
    try:
        make_folder(arguments.out)
    except OSError as error:
        print(f"{PROGRAM}: {error}", file=sys.stderr)
        return 1

    bar = ProgressBar(len(tasks))
    problems = []

    def on_row(row, done):
        # Each picture is written as it arrives, so that a long sweep shows its results early.
        if row.error is None:
            try:
                write_atomically(os.path.join(arguments.out, row.task.output), row.png)
            except OSError as error:
                row.error = f"cannot write {row.task.output}: {error.strerror or error}"
        row.png = None
        # A picture that cannot be read fails each of its rows alike: it is named once.
        if row.error is not None and row.error not in problems:
            problems.append(row.error)
            if bar.shown:
                sys.stderr.write("\n")
            print(f"{PROGRAM}: {row.error}", file=sys.stderr)
        bar.show(done)

    client = cluster = None
    try:
        threads = 1
        if arguments.workers != 0:
            client, cluster = start_client(arguments)
            if cluster is not None:
                threads = run_threads_for(len(cluster.workers))
        rows = run_tasks(tasks, client, on_row, threads)
    except OSError as error:
        bar.close()
        print(f"{PROGRAM}: cannot run on the cluster: {error}", file=sys.stderr)
        return 1
    finally:
        if client is not None:
            client.close()
        if cluster is not None:
            cluster.close()
    bar.close()
    csv_path = os.path.join(arguments.out, CSV_NAME)
    try:
        write_csv(rows, csv_path)
    except OSError as error:
        print(f"{PROGRAM}: cannot write {csv_path}: {error.strerror or error}", file=sys.stderr)
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
