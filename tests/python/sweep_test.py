"""The sweep: its lists and figures, and on a LocalCluster of two worker processes on loopback the
same rows as the same tasks one by one, also when a worker is killed while it works."""

import csv
import io
import itertools
import json
import math
import os
import re
import signal
import types
from pathlib import Path

import numpy
import pytest

import tftsim
from tftsim import sweep
from conftest import PICTURES


@pytest.mark.parametrize("text, values", [
    ("5", [5]), ("1-3", [1, 2, 3]), ("1-3,7", [1, 2, 3, 7]), ("10,2", [10, 2]), (" 4 ", [4]),
])
def test_a_list_is_values_and_ranges(text, values):
    assert sweep.int_list("--speed", text, 1, 10) == values


@pytest.mark.parametrize("text, message", [
    ("0", "1..10, not '0'"), ("3-11", "1..10"), ("5-2", "runs backwards"), ("a", "whole numbers"),
    ("", "whole numbers"),
])
def test_a_bad_list_says_what_it_takes(text, message):
    with pytest.raises(ValueError, match=message):
        sweep.int_list("--speed", text, 1, 10)


def test_the_figures_are_the_mean_difference_and_the_psnr():
    a = numpy.full((2, 3, 3), 10, numpy.uint8)
    b = a.copy()
    b[0, 0, 0] = 16  # one of 18 values six levels off: MSE 2
    assert sweep.mean_absolute_difference(a, b) == pytest.approx(6 / 18)
    assert sweep.mean_absolute_difference(b, a) == pytest.approx(6 / 18)
    assert sweep.psnr(a, b) == pytest.approx(10 * math.log10(255 * 255 / 2))
    assert sweep.psnr(a, a) == math.inf
    # Exactly the means in doubles that define them, on pictures whose sums reach millions.
    random = numpy.random.default_rng(5)
    c, d = (random.integers(0, 256, (61, 97, 3), dtype=numpy.uint8) for _ in range(2))
    difference = c.astype(numpy.float64) - d.astype(numpy.float64)
    assert sweep.mean_absolute_difference(c, d) == float(numpy.mean(numpy.abs(difference)))
    assert sweep.psnr(c, d) == 10 * math.log10(255 * 255 / float(numpy.mean(difference ** 2)))


def test_rows_come_in_the_order_of_pictures_then_settings():
    settings = sweep.settings_of([2, 5], [7], [8, 2], [0], [100, 50])
    assert [(s.speed, s.black_gray, s.duty) for s in settings] == [
        (2, 8, 100), (2, 8, 50), (2, 2, 100), (2, 2, 50),
        (5, 8, 100), (5, 8, 50), (5, 2, 100), (5, 2, 50)]
    tasks = sweep.tasks_of(["a/x.bmp", "b/x.bmp"], settings[:2])
    assert [(t.index, t.shown, t.output) for t in tasks] == [
        (0, "a/x.bmp", "x-speed2-gg7-bg8-od0-duty100.png"),
        (1, "a/x.bmp", "x-speed2-gg7-bg8-od0-duty50.png"),
        (2, "b/x.bmp", "x-2-speed2-gg7-bg8-od0-duty100.png"),
        (3, "b/x.bmp", "x-2-speed2-gg7-bg8-od0-duty50.png")]


def figures(rows):
    return [(r.task.index, r.width, r.height, r.mad_source, r.psnr_source, r.mad_instant,
             r.psnr_instant, r.mean_response_ms, r.mad_source_aligned, r.psnr_source_aligned,
             r.ssim_source_aligned, r.ssim_instant, r.mean_cad_ms, r.error, r.png) for r in rows]


@pytest.fixture(scope="module")
def client():
    distributed = pytest.importorskip("distributed")
    cluster = sweep.local_cluster(2)
    client = distributed.Client(cluster)
    yield client
    client.close()
    cluster.close()


@pytest.fixture(scope="module")
def tasks(tmp_path_factory):
    damaged = tmp_path_factory.mktemp("pictures") / "damaged.bmp"
    damaged.write_bytes((PICTURES / "2.bmp").read_bytes()[:100])
    pictures = [str(PICTURES / "3.bmp"), str(damaged), str(PICTURES / "4.bmp")]
    return sweep.tasks_of(pictures, sweep.settings_of([3, 8], [7, 12], [2, 8], [0, 100], [100]))


@pytest.fixture(scope="module")
def serial_rows(tasks):
    return sweep.run_tasks(tasks)


def test_the_tasks_one_by_one_are_the_model_s_pictures_and_name_a_damaged_one(tasks, serial_rows):
    assert [r.task for r in serial_rows] == tasks
    first = serial_rows[0]
    perceived = tftsim.simulate(tftsim.read_picture(PICTURES / "3.bmp"), first.task.setting)
    assert first.png == tftsim.picture_bytes(perceived.perceived, compression="fast")
    assert (first.width, first.height, first.error) == (200, 100, None)
    damaged = [r for r in serial_rows if "damaged" in r.task.shown]
    assert len(damaged) == 16
    assert all(r.error.startswith(f"cannot read {r.task.shown}: ") and r.png is None
               for r in damaged)


def test_the_cluster_gives_the_rows_of_one_by_one(client, tasks, serial_rows):
    assert figures(sweep.run_tasks(tasks, client, threads=2)) == figures(serial_rows)


@pytest.mark.parametrize("workers, cores, threads", [
    (2, 8, 2), (4, 8, 2), (5, 8, 1), (8, 8, 1), (1, 2, 2), (1, 1, 1), (2, 3, 1),
])
def test_local_workers_take_a_helper_each_only_where_there_are_cores_for_it(workers, cores,
                                                                             threads):
    assert sweep.run_threads_for(workers, cores) == threads


@pytest.mark.parametrize("pixels, cores, workers", [
    (0, 8, 0),
    (200 * 200 * 100, 8, 0),  # 0.3 s in one process: starting workers takes longer
    (100_000_000, 8, 6),  # 7.5 s: six workers finish before five or seven
    (100_000_000, 4, 4),
    (1000 * 1920 * 1080, 8, 8),  # minutes: every core
    (1000 * 1920 * 1080, 1, 0),  # one core: a cluster would only add its start
])
def test_the_default_workers_are_the_count_that_finishes_first(pixels, cores, workers):
    assert sweep.default_workers(pixels, cores) == workers


def test_the_default_workers_count_the_pixels_of_every_task(tmp_path):
    def tasks(count, picture, fit=None, size=None):
        return [sweep.Task(i, picture, "p.bmp", f"{i}.png", tftsim.Setting(), fit, size)
                for i in range(count)]

    own = str(PICTURES / "1.bmp")  # 200 x 100, read for its size
    assert sweep.default_workers_of(tasks(200, own), 8) == 0
    assert sweep.default_workers_of(tasks(5000, own), 8) == 6
    assert sweep.default_workers_of(tasks(5000, own, fit="cover"), 8) == 6  # the window's size
    assert sweep.default_workers_of(tasks(1000, own, "cover", (1920, 1080)), 8) == 8
    # A picture that cannot be read fails its tasks at once: they count nothing.
    assert sweep.default_workers_of(tasks(5000, str(tmp_path / "missing.bmp")), 8) == 0


def test_the_cores_counted_are_those_the_process_may_run_on():
    # As taskset -c 0 leaves a process: one core, so one worker and one thread a run, however
    # many the machine has.
    whole = os.sched_getaffinity(0)
    try:
        os.sched_setaffinity(0, {min(whole)})
        assert sweep.usable_cores() == 1
        assert sweep.default_workers(1000 * 1920 * 1080) == 0
        assert sweep.run_threads_for(1) == 1
    finally:
        os.sched_setaffinity(0, whole)
    assert sweep.usable_cores() == len(whole)


def test_the_local_workers_keep_the_c_library_s_memory_thresholds(client):
    # Dask's own MALLOC_TRIM_THRESHOLD_ made every task fetch its pages from the system afresh.
    import dask

    seen = client.run(lambda: os.environ.get("MALLOC_TRIM_THRESHOLD_"))
    assert list(seen.values()) == [None, None]
    assert "MALLOC_TRIM_THRESHOLD_" in dask.config.get("distributed.nanny.pre-spawn-environ")


def test_a_worker_killed_while_it_works_loses_no_row(client, tasks, serial_rows):
    killed = {}

    def kill_a_busy_worker(row, done):
        if killed:
            return
        processing = client.processing()
        pids = client.run(os.getpid)
        busy = max(processing, key=lambda worker: len(processing[worker]))
        killed["tasks"] = len(processing[busy])
        os.kill(pids[busy], signal.SIGKILL)

    arrived = []
    rows = sweep.run_tasks(tasks, client, lambda row, done: (arrived.append(row.task.index),
                                                             kill_a_busy_worker(row, done)))
    assert killed["tasks"] > 0, "the worker killed had nothing to lose"
    assert sorted(arrived) == list(range(len(tasks)))
    assert figures(rows) == figures(serial_rows)
    client.wait_for_workers(2, timeout=60)


def test_the_command_writes_every_picture_and_the_csv_in_order(client, tmp_path, capsys):
    damaged = tmp_path / "damaged.png"
    damaged.write_bytes(b"\x89PNG broken")
    out = tmp_path / "out"
    status = sweep.main([str(PICTURES / "1.bmp"), str(damaged), str(PICTURES / "6.bmp"),
                         "--speed", "4,9", "--duty", "100,50", "--out", str(out),
                         "--scheduler", client.scheduler_info()["address"]])
    assert status == 1
    assert f"tftsim.sweep: cannot read {damaged}: " in capsys.readouterr().err
    with open(out / sweep.CSV_NAME, newline="") as file:
        rows = list(csv.DictReader(file))
    assert list(rows[0]) == sweep.CSV_FIELDS
    assert [(r["picture"], r["speed"], r["duty"]) for r in rows] == [
        (str(p), s, d) for p in (PICTURES / "1.bmp", damaged, PICTURES / "6.bmp")
        for s in ("4", "9") for d in ("100", "50")]
    for row in rows:
        if row["picture"] == str(damaged):
            assert row["error"] and not row["perceived"] and not row["mad_source"]
            continue
        picture = tftsim.read_picture(row["picture"])
        perceived = tftsim.simulate(picture, speed=int(row["speed"]), duty=float(row["duty"]))
        numpy.testing.assert_array_equal(tftsim.read_picture(out / row["perceived"]),
                                         perceived.perceived)
        instant = tftsim.simulate(picture, speed=int(row["speed"]), duty=float(row["duty"]),
                                  gray_gray=3, black_gray=2).perceived
        assert float(row["psnr_instant"]) == sweep.psnr(instant, perceived.perceived)
        speed = int(row["speed"])
        assert [float(row[name]) for name in ("mad_source_aligned", "psnr_source_aligned",
                                              "ssim_source_aligned", "ssim_instant")] == [
            tftsim.mad_source_aligned(picture, perceived.perceived, speed),
            tftsim.psnr_source_aligned(picture, perceived.perceived, speed),
            tftsim.ssim_source_aligned(picture, perceived.perceived, speed),
            tftsim.ssim(instant, perceived.perceived)]
        summary = tftsim.report(speed=speed, duty=float(row["duty"]))["summary"]
        assert float(row["mean_response_ms"]) == summary["mean_response_ms"]
        assert float(row["mean_cad_ms"]) == summary["mean_cad_ms"]
        assert (row["width"], row["height"], row["error"]) == ("200", "100", "")
    assert sorted(os.listdir(out)) == sorted([sweep.CSV_NAME] + [r["perceived"] for r in rows
                                                                 if r["perceived"]])


def test_panel_files_take_the_place_of_the_positions(tmp_path):
    (tmp_path / "office.json").write_text(
        '{"name": "Office", "gray_response": 0.955, "black_response": 0.7, "overdrive_percent": 35}')
    (tmp_path / "slow.json").write_text('{"gray_gray": 12, "black_gray": 11}')
    out = tmp_path / "out"
    status = sweep.main([str(PICTURES / "2.bmp"), "--panel",
                         f"{tmp_path / 'office.json'},{tmp_path / 'slow.json'}", "--speed", "3",
                         "--out", str(out), "--workers", "0"])
    assert status == 0
    with open(out / sweep.CSV_NAME, newline="") as file:
        rows = list(csv.DictReader(file))
    assert [(r["panel"], r["gray_gray"], r["black_gray"], r["gray_response"], r["overdrive"],
             r["perceived"]) for r in rows] == [
        ("Office", "", "", repr(float(numpy.float32(0.955))), "35",
         "2-speed3-office-od35-duty100.png"),
        ("slow", "12", "11", "", "0", "2-speed3-gg12-bg11-od0-duty100.png")]
    office = tftsim.load_panel(tmp_path / "office.json")
    perceived = tftsim.simulate(tftsim.read_picture(PICTURES / "2.bmp"), panel=office, speed=3)
    assert (out / rows[0]["perceived"]).read_bytes() == tftsim.picture_bytes(
        perceived.perceived, compression="fast")


def test_every_socket_of_the_local_cluster_is_on_loopback_and_a_busy_8787_goes_unnoticed():
    distributed = pytest.importorskip("distributed")
    psutil = pytest.importorskip("psutil")
    import socket
    import urllib.error
    import urllib.request
    import warnings

    busy = socket.socket()
    try:
        busy.bind(("127.0.0.1", 8787))
        busy.listen()
    except OSError:
        pass  # taken already: busy as well
    with busy, warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        cluster = sweep.local_cluster(2)
        client = distributed.Client(cluster)
        try:
            pids = {os.getpid(), *client.run(os.getpid).values()}
            listening = {(pid, connection.laddr) for pid in pids
                         for connection in psutil.Process(pid).connections("inet")
                         if connection.status == psutil.CONN_LISTEN}
            port = cluster.scheduler.http_server.port
            direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))
            with pytest.raises(urllib.error.HTTPError) as served:
                direct.open(f"http://127.0.0.1:{port}/status", timeout=30)
        finally:
            client.close()
            cluster.close()
    # The scheduler, the two nannies and the two workers, each with its HTTP routes but no
    # dashboard.
    assert {pid for pid, _ in listening} == pids and len(listening) >= 5
    assert {address.ip for _, address in listening} == {"127.0.0.1"}, listening
    assert served.value.code == 404
    assert not [w for w in warned if "in use" in str(w.message)]


def run_in_thread(function, timeout=120):
    """function() on a thread of its own; a run that has not returned after timeout seconds
    fails the test."""
    import threading

    result = {}

    def run():
        try:
            result["value"] = function()
        except BaseException as error:
            result["error"] = error

    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    thread.join(timeout)
    assert not thread.is_alive(), f"the run had not returned after {timeout} s"
    if "error" in result:
        raise result["error"]
    return result["value"]


def forget_a_batch(dask_scheduler, client_id):
    """What a lost message from the client does: the scheduler drops a batch that the client
    still waits for, and tells it nothing."""
    for key, task in dask_scheduler.tasks.items():
        if key.startswith("run_batch") and task.state in ("processing", "queued", "waiting"):
            dask_scheduler.client_releases_keys(keys=[key], client=client_id,
                                                stimulus_id="forget_a_batch")
            return key
    return None


def test_a_batch_the_scheduler_forgets_is_run_again(client, tasks, serial_rows):
    forgotten = []

    def forget_one(row, done):
        if not forgotten:
            forgotten.append(client.run_on_scheduler(forget_a_batch, client_id=client.id))

    rows = run_in_thread(lambda: sweep.run_tasks(tasks, client, forget_one, check_after=0.3))
    assert forgotten[0] is not None, "no batch was left to forget"
    assert figures(rows) == figures(serial_rows)


def test_a_result_that_cannot_be_fetched_runs_its_batch_again(client, tasks, serial_rows,
                                                             monkeypatch):
    # A fetch of finished results that fails, as one does when the connection breaks or the
    # worker that held them went away and their run again failed.
    fetch = type(client)._gather
    victims, failures = set(), []

    async def failing_fetch(self, futures, *arguments, **keywords):
        keys = {future.key for future in futures}
        victims.update(keys if not victims else ())
        if keys & victims and len(failures) < 2:
            failures.append(keys)
            raise OSError("the connection was reset")
        return await fetch(self, futures, *arguments, **keywords)

    monkeypatch.setattr(type(client), "_gather", failing_fetch)
    rows = run_in_thread(lambda: sweep.run_tasks(tasks, client, check_after=0.3))
    assert len(failures) == 2
    assert figures(rows) == figures(serial_rows)


def test_a_run_no_worker_takes_gives_up_and_says_why(tasks):
    distributed = pytest.importorskip("distributed")
    cluster = sweep.local_cluster(0)
    client = distributed.Client(cluster)
    try:
        rows = run_in_thread(lambda: sweep.run_tasks(tasks[:3], client, check_after=0.2,
                                                      give_up_after=1))
    finally:
        client.close()
        cluster.close()
    assert [r.error for r in rows] == [
        f"{t.shown}: no worker of the cluster ran the task for 1 s" for t in tasks[:3]]


@pytest.mark.parametrize("umask, mode", [(0o022, 0o644), (0o027, 0o640), (0o077, 0o600)])
def test_the_sweep_s_files_take_the_umask(tmp_path, umask, mode):
    previous = os.umask(umask)
    try:
        status = sweep.main([str(PICTURES / "2.bmp"), "--speed", "3,4", "--out",
                             str(tmp_path / "out"), "--workers", "0"])
    finally:
        os.umask(previous)
    assert status == 0
    files = sorted((tmp_path / "out").iterdir())
    assert len(files) == 3
    assert {oct(file.stat().st_mode & 0o777) for file in files} == {oct(mode)}


def test_the_lists_are_the_table_s_settings_with_their_ranges_and_defaults():
    parser = sweep.argument_parser()
    options = {action.option_strings[0]: action for action in parser._actions
               if action.option_strings}
    for row in tftsim.setting_table():
        assert (row.option in options) == row.listable
        if row.listable:
            action = options[row.option]
            assert (action.dest, action.metavar, action.default) == (row.keyword, "LIST", None)
            assert f"{row.help}, {row.range} (default {sweep.value_text(row, row.default)}" in (
                action.help)
            assert ("each panel file's own" in action.help) == row.panel_holds
        # A value out of its range is refused by the option's name, with the range.
        past = row.highest + "s" if row.type is str else str(row.highest + 1)
        with pytest.raises(ValueError, match=f"{row.option} must be {re.escape(row.range)}, not"):
            sweep.setting_list(row, past)


@pytest.mark.parametrize("options, lists", [
    ([], {}),
    (["--duty", "50,100", "--speed", "1-2", "--gray-gray", "3,12"],
     {"speed": [1, 2], "gray_gray": [3, 12], "duty": [50.0, 100.0]}),
    (["--overdrive", "0,50", "--black-gray", "2-4", "--duty", "20"],
     {"black_gray": [2, 3, 4], "overdrive": [0, 50], "duty": [20.0]}),
    (["--direction", "down, right", "--speed", "2"],
     {"speed": [2], "direction": ["down", "right"]}),
])
def test_the_settings_are_the_product_of_the_lists_in_the_table_s_order(options, lists):
    parser = sweep.argument_parser()
    settings, _ = sweep.parse_settings(parser, parser.parse_args(["x.bmp", "--out", "o",
                                                                  *options]))
    keywords = [row.keyword for row in tftsim.setting_table() if row.keyword in lists]
    assert settings == [tftsim.Setting(**dict(zip(keywords, values)))
                        for values in itertools.product(*(lists[k] for k in keywords))]


# A sweep's CSV and file names, as the sweep wrote them before its lists came from the table.
@pytest.mark.parametrize("options, expected", [
    (["--panel", "office.json,slow.json", "--speed", "3,5", "--duty", "100,50.5"], "panels.csv"),
    (["--gray-gray", "3,12", "--black-gray", "2-3", "--overdrive", "0,100", "--speed", "7",
      "--duty", "37.5"], "lists.csv"),
])
def test_a_sweep_writes_the_csv_and_the_names_it_always_has(tmp_path, monkeypatch, options,
                                                           expected):
    (tmp_path / "2.bmp").write_bytes((PICTURES / "2.bmp").read_bytes())
    (tmp_path / "office.json").write_text(
        '{"name": "Office 27", "gray_response": 0.955, "black_response": 0.7, '
        '"overdrive_percent": 35, "refresh_rate_hz": 144}')
    (tmp_path / "slow.json").write_text('{"gray_gray": 12, "black_gray": 11}')
    monkeypatch.chdir(tmp_path)
    assert sweep.main(["2.bmp", *options, "--out", "out", "--workers", "0"]) == 0
    text = (Path(__file__).parent / "sweep_expected" / expected).read_text()
    # A setting the table gains is a column more, at its default here: the refresh rate a panel
    # file's own, 144 Hz for office.json.
    header, *rows = text.splitlines()

    def later(row):
        own = {"refresh_rate": "144"} if ",Office 27," in row else {}
        return "".join("," + own.get(each.keyword, sweep.value_text(each, each.default))
                       for each in sweep.LATER)

    # And a figure the sweep gains is a column after them, checked on its own.
    written = [line.split(",") for line in
               (tmp_path / "out" / sweep.CSV_NAME).read_text().splitlines()]
    columns = len(header.split(",")) + len(sweep.LATER)
    assert [",".join(line[:columns]) for line in written] == [
        header + "".join("," + each.keyword for each in sweep.LATER)] + [
        row + later(row) for row in rows]
    assert written[0][columns:] == sweep.CSV_FIELDS[columns:]
    names = [row["perceived"] for row in csv.DictReader(io.StringIO(text))]
    assert sorted(os.listdir(tmp_path / "out")) == sorted(names + [sweep.CSV_NAME])


@pytest.mark.parametrize("text, message", [
    ("north", "--direction must be right|left|down|up, not 'north'"),
    ("down,up,down", "--direction names down twice"),
    ("", "not ''"),
])
def test_a_bad_list_of_names_says_what_it_takes(text, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        sweep.setting_list(sweep.row_of("direction"), text)


def test_a_direction_away_from_right_is_named_in_the_file_name():
    settings = sweep.settings_of([2], [7], [8], [0], [100])
    down = tftsim.Setting(speed=2, direction="down")
    assert [t.output for t in sweep.tasks_of(["x.bmp"], settings + [down])] == [
        "x-speed2-gg7-bg8-od0-duty100.png", "x-speed2-gg7-bg8-od0-duty100-directiondown.png"]


# The overdrive mode came after the sweep's later figures: its column is the CSV's last, and a
# file is named by it only where it is variable; the journal keys the rest as before.
def test_the_overdrive_mode_is_the_last_column_and_named_only_when_variable(tmp_path):
    assert sweep.CSV_FIELDS[-1] == "overdrive_mode"
    assert sweep.CSV_FIELDS[-4:-1] == ["ssim_instant", "pixels_per_second", "mean_cad_ms"]
    assert sweep.setting_list(sweep.row_of("overdrive_mode"), "fixed,variable") == [
        "fixed", "variable"]
    settings = sweep.settings_of([2], [7], [8], [40], [100])
    variable = tftsim.Setting(speed=2, overdrive=40, overdrive_mode="variable")
    tasks = sweep.tasks_of([str(PICTURES / "2.bmp")], settings + [variable])
    assert [Path(t.output).name for t in tasks] == [
        "2-speed2-gg7-bg8-od40-duty100.png", "2-speed2-gg7-bg8-od40-duty100-overdrive_modevariable.png"]
    key = json.loads(sweep.journal_key(tasks[0]))
    assert "fixed" not in key
    assert json.loads(sweep.journal_key(tasks[1]))[-1] == "overdrive_mode=variable"
    rows = [types.SimpleNamespace(task=task, width=200, height=100, error=None, mad_source=1.0,
                                  psnr_source=2.0, mad_instant=3.0, psnr_instant=4.0,
                                  mean_response_ms=5.0, mad_source_aligned=None,
                                  psnr_source_aligned=None, ssim_source_aligned=None,
                                  ssim_instant=None, mean_cad_ms=6.0) for task in tasks]
    written = list(csv.reader(io.StringIO(sweep.csv_text(rows))))
    assert [line[-1] for line in written] == ["overdrive_mode", "fixed", "variable"]


def test_a_later_setting_is_named_only_away_from_its_default():
    refresh = types.SimpleNamespace(keyword="refresh", type=float, default=60.0)
    phase = types.SimpleNamespace(keyword="phase", type=int, default=0)
    rows = [refresh, phase]
    assert sweep.later_text(types.SimpleNamespace(refresh=60.0, phase=0), rows) == ""
    assert sweep.later_text(types.SimpleNamespace(refresh=59.94, phase=0), rows) == "-refresh59.94"
    assert sweep.later_text(types.SimpleNamespace(refresh=50.0, phase=3), rows) == (
        "-refresh50-phase3")


# A --gamma LIST mixes gammas and words; a task away from none is named by its curve.
def test_a_gamma_list_takes_numbers_and_words():
    row = sweep.row_of("gamma")
    assert sweep.setting_list(row, "none,2.2,srgb") == ["none", 2.2, "srgb"]
    with pytest.raises(ValueError, match="--gamma must be 1..3, srgb or none, not 'sRGB'"):
        sweep.setting_list(row, "2.2,sRGB")
    assert sweep.later_text(tftsim.Setting(gamma="srgb")) == "-gammasrgb"
    assert sweep.later_text(tftsim.Setting(gamma=2.2)) == "-gamma2.2"
    assert sweep.later_text(tftsim.Setting()) == ""


@pytest.mark.parametrize("resumed, done, seconds, expected", [
    (0, 0, 0.0, "[........] 0/8 0.0 s"),
    (0, 2, 3.0, "[##......] 2/8 3.0 s, about 9.0 s left"),
    (4, 4, 5.0, "[####....] 4/8 5.0 s"),  # resumed alone: no estimate yet
    (4, 6, 5.0, "[######..] 6/8 5.0 s, about 5.0 s left"),
    (0, 1, 61.0, "[#.......] 1/8 1 min 01 s, about 7 min 07 s left"),
    (0, 8, 7322.0, "[########] 8/8 2 h 02 min"),
])
def test_the_progress_bar_tells_the_time_so_far_and_an_estimate_of_the_rest(
        monkeypatch, resumed, done, seconds, expected):
    now = [100.0]
    monkeypatch.setattr(sweep.ProgressBar, "WIDTH", 8)
    bar = sweep.ProgressBar(8, io.StringIO(), resumed=resumed, clock=lambda: now[0])
    now[0] += seconds
    assert bar.text(done) == f"tftsim.sweep: {expected}"


@pytest.mark.parametrize("swept, total, resumed, failures, expected", [
    (50, 50, 0, 0, "swept 50 of 50 tasks in 12.3 s: out/sweep.csv"),
    (48, 50, 0, 2, "swept 48 of 50 tasks in 12.3 s, 2 failed: out/sweep.csv"),
    (50, 50, 30, 0, "swept 50 of 50 tasks in 12.3 s, 30 of them from the journal: out/sweep.csv"),
])
def test_the_closing_line_counts_the_tasks_and_the_failures(swept, total, resumed, failures,
                                                           expected):
    assert sweep.closing_line(swept, total, resumed, failures, 12.34, "out/sweep.csv") == expected


def journal_case(tmp_path, case):
    """A journal of one sweep of two tasks, and the tasks of a resumed run after `case`."""
    picture = tmp_path / "2.bmp"
    picture.write_bytes((PICTURES / "2.bmp").read_bytes())
    settings = sweep.settings_of([3, 4], [7], [8], [0], [100])
    tasks = sweep.tasks_of([str(picture)], settings)
    out = tmp_path / "out"
    out.mkdir()
    journal = sweep.Journal(str(out))
    journal.start({})
    for row in sweep.run_tasks(tasks):
        (out / row.task.output).write_bytes(row.png)
        journal.add(row)
    journal.close()
    if case == "picture changed":
        os.utime(picture, ns=(0, 0))
    elif case == "png missing":
        (out / tasks[0].output).unlink()
    elif case == "other setting":
        tasks = sweep.tasks_of([str(picture)], sweep.settings_of([3, 4], [7], [8], [0], [50]))
    elif case == "no pictures":
        for task in tasks:
            (out / task.output).unlink()
        tasks = sweep.tasks_of([str(picture)], settings, picture_wanted=False)
    return tasks, journal, out


@pytest.mark.parametrize("case, kept", [
    ("same", [0, 1]), ("picture changed", []), ("png missing", [1]), ("other setting", []),
    ("no pictures", [0, 1]),
])
def test_a_resumed_sweep_keeps_only_the_rows_of_the_same_task_and_picture(tmp_path, case, kept):
    tasks, journal, out = journal_case(tmp_path, case)
    resumed = sweep.resumed_rows(tasks, journal.read(), str(out))
    assert sorted(resumed) == kept
    fresh = sweep.run_tasks(tasks)
    for index, row in resumed.items():  # the figures exactly, without the PNG
        assert figures([row])[0][:-1] == figures([fresh[index]])[0][:-1]


def test_arrays_as_researchers_have_them_are_swept_as_the_files_of_their_levels(tmp_path):
    rgb = tftsim.read_picture(PICTURES / "5.bmp")
    grey = rgb[:, :, 1].copy()
    wide = grey.astype(numpy.uint16) * 257 + 100  # round(v / 257) gives grey back
    rgba = numpy.dstack([rgb, numpy.full(grey.shape, 255, numpy.uint8)])  # opaque
    settings = sweep.settings_of([4], [7], [8], [0], [100])
    rows = sweep.run_tasks(sweep.tasks_of([grey, wide, rgba, numpy.zeros((3, 3, 2))], settings))
    assert [r.task.shown for r in rows] == ["array1", "array2", "array3", "array4"]
    assert rows[0].task.output == "array1-speed4-gg7-bg8-od0-duty100.png"
    tftsim.write_picture(tmp_path / "grey.png", grey)
    tftsim.write_picture(tmp_path / "rgb.png", rgb)
    files = sweep.run_tasks(sweep.tasks_of([str(tmp_path / "grey.png"), str(tmp_path / "rgb.png")],
                                           settings))
    assert figures(rows[:2])[0][1:] == figures(files[:1])[0][1:]
    assert figures(rows[1:2])[0][1:] == figures(files[:1])[0][1:]
    assert figures(rows[2:3])[0][1:] == figures(files[1:])[0][1:]
    assert rows[3].error.startswith("array4: a picture array must be of uint8 or uint16")
    with pytest.raises(ValueError, match="at its own size"):
        sweep.tasks_of([grey], settings, size=(20, 10))


# Speeds in pixels per second: each task's at its own refresh rate (the one listed, else its
# panel file's, else 60), the settings those of the speeds they come to.
@pytest.mark.parametrize("options, speeds_and_rates", [
    (["--pixels-per-second", "300,960"], [(5, 60), (16, 60)]),
    (["--pixels-per-second", "1152", "--refresh-rate", "144,72"], [(8, 144), (16, 72)]),
    (["--pixels-per-second", "959.04", "--refresh-rate", "59.94", "--duty", "100,50"],
     [(16, 59.94), (16, 59.94)]),
    (["--pixels-per-second", "1440", "--panel", "office.json,slow.json"], [(10, 144), (24, 60)]),
])
def test_pixels_per_second_are_each_task_s_speed_at_its_rate(tmp_path, monkeypatch, options,
                                                             speeds_and_rates):
    (tmp_path / "office.json").write_text(
        '{"name": "Office", "gray_response": 0.955, "black_response": 0.7, "refresh_rate_hz": 144}')
    (tmp_path / "slow.json").write_text('{"gray_gray": 12, "black_gray": 11}')
    monkeypatch.chdir(tmp_path)
    parser = sweep.argument_parser()
    settings, _ = sweep.parse_settings(parser, parser.parse_args(["x.bmp", "--out", "o",
                                                                  *options]))
    assert [(s.speed, s.refresh_rate) for s in settings] == speeds_and_rates
    # Every other setting is the one the speeds' sweep makes.
    speeds = ",".join(dict.fromkeys(str(speed) for speed, _ in speeds_and_rates))
    given = options[2:] + ["--speed", speeds]
    by_speed, _ = sweep.parse_settings(parser, parser.parse_args(["x.bmp", "--out", "o",
                                                                  *given]))
    assert set(settings) <= set(by_speed)
    assert [s.pixels_per_second for s in settings] == pytest.approx(
        [speed * rate for speed, rate in speeds_and_rates])


@pytest.mark.parametrize("options, message", [
    (["--pixels-per-second", "960", "--refresh-rate", "60,144"],
     "960 pixels per second is 6.67 pixels per frame at 144 Hz; the model moves whole pixels: "
     "--speed 6 (864 px/s) or --speed 7 (1008 px/s)"),
    (["--pixels-per-second", "960", "--panel", "office.json"],
     "960 pixels per second is 6.67 pixels per frame at 144 Hz"),
    (["--pixels-per-second", "960", "--speed", "16"],
     "--pixels-per-second gives the speeds; leave out --speed"),
    (["--pixels-per-second", "960,fast"],
     "--pixels-per-second takes numbers separated by commas, not '960,fast'"),
    (["--pixels-per-second", "0"],
     "--pixels-per-second must be over 0 and at most 1000000, not '0'"),
    (["--pixels-per-second", "960,480,960"], "--pixels-per-second names 960 twice"),
])
def test_pixels_per_second_that_no_task_can_take_is_a_usage_error_before_any_work(
        tmp_path, monkeypatch, capsys, options, message):
    (tmp_path / "office.json").write_text(
        '{"name": "Office", "gray_response": 0.955, "black_response": 0.7, "refresh_rate_hz": 144}')
    monkeypatch.chdir(tmp_path)
    with pytest.raises(SystemExit) as exited:
        sweep.main([str(PICTURES / "2.bmp"), *options, "--out", "out", "--workers", "0"])
    assert exited.value.code == 2
    err = capsys.readouterr().err
    assert err.startswith(f"tftsim.sweep: {message}") and err.count("\n") == 1, err
    assert not (tmp_path / "out").exists()


def test_the_csv_gives_every_row_s_pixels_per_second(tmp_path, monkeypatch):
    (tmp_path / "2.bmp").write_bytes((PICTURES / "2.bmp").read_bytes())
    (tmp_path / "office.json").write_text(
        '{"name": "Office", "gray_response": 0.955, "black_response": 0.7, "refresh_rate_hz": 144}')
    monkeypatch.chdir(tmp_path)
    common = ["2.bmp", "--refresh-rate", "60,120", "--no-ssim", "--workers", "0"]
    assert sweep.main([*common, "--pixels-per-second", "240,480", "--out", "pps"]) == 0
    assert sweep.main([*common, "--speed", "4,8", "--out", "ppf"]) == 0
    # 480 px/s at 120 Hz is speed 4, which the speeds' sweep has too: the rows of the same
    # setting are the same rows, with the same file names.
    with open(tmp_path / "pps" / sweep.CSV_NAME, newline="") as file:
        rows = list(csv.DictReader(file))
    with open(tmp_path / "ppf" / sweep.CSV_NAME, newline="") as file:
        by_speed = {(r["speed"], r["refresh_rate"]): r for r in csv.DictReader(file)}
    assert list(rows[0]) == sweep.CSV_FIELDS and "pixels_per_second" in sweep.CSV_FIELDS
    assert [(r["speed"], r["refresh_rate"], r["pixels_per_second"]) for r in rows] == [
        ("4", "60", "240"), ("2", "120", "240"), ("8", "60", "480"), ("4", "120", "480")]
    for row in rows:
        if (row["speed"], row["refresh_rate"]) in by_speed:
            assert row == by_speed[(row["speed"], row["refresh_rate"])]
    assert sorted(os.listdir(tmp_path / "pps")) == sorted(
        [sweep.CSV_NAME] + [r["perceived"] for r in rows])
    # Without the option too: the speed times the run's rate, a panel file's own.
    assert sweep.main(["2.bmp", "--speed", "3", "--panel", "office.json", "--no-ssim",
                       "--no-pictures", "--out", "panel", "--workers", "0"]) == 0
    with open(tmp_path / "panel" / sweep.CSV_NAME, newline="") as file:
        (row,) = csv.DictReader(file)
    assert (row["speed"], row["refresh_rate"], row["pixels_per_second"]) == ("3", "144", "432")


@pytest.mark.parametrize("setting", [
    tftsim.Setting(speed=3),
    tftsim.Setting(speed=3, overdrive=60, refresh_rate=144),
    tftsim.Setting(speed=2, gray_gray=11, direction="down"),
])
def test_a_row_holds_the_panel_s_mean_cad_at_its_rate_and_overdrive(setting):
    picture = numpy.random.default_rng(7).integers(0, 256, (12, 20, 3), dtype=numpy.uint8)
    row = sweep.run_task(sweep.Task(0, picture, "array0", "array0.png", setting,
                                    picture_wanted=False, ssim_wanted=False))
    assert row.error is None
    # The report's, as its edges move right; its CAD is the panel's in any direction.
    summary = tftsim.report(setting.replace(direction="right"))["summary"]
    assert row.mean_cad_ms == summary["mean_cad_ms"]
    column = sweep.CSV_FIELDS.index("mean_cad_ms")
    assert sweep.csv_text([row]).splitlines()[1].split(",")[column] == repr(summary["mean_cad_ms"])
