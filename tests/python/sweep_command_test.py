"""python3 -m tftsim.sweep as a user runs it, in a process of its own: Ctrl-C, a scheduler's
address it cannot take and a folder it cannot write each end it with one line and its exit
status, and leave no file behind but the journal; a killed sweep resumes."""

import csv
import io
import os
import re
import resource
import signal
import subprocess
import sys
import time

import pytest

from tftsim import sweep
from conftest import PICTURES

# Ten pictures at eight speeds, each task a few tenths of a second at this size: a sweep that is
# still running when its first picture is written.
LONG_SWEEP = [str(PICTURES), "--speed", "1-8", "--size", "960x540", "--no-ssim"]


def start_sweep(*arguments, **options):
    # Its own process group, as a terminal's foreground job is, with Ctrl-C's default action
    # (a shell's background job ignores it).
    return subprocess.Popen(
        [sys.executable, "-m", "tftsim.sweep", *map(str, arguments)], stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, start_new_session=True,
        preexec_fn=options.pop("preexec_fn", None) or (
            lambda: signal.signal(signal.SIGINT, signal.SIG_DFL)),
        **options)


def finished(process):
    _, err = process.communicate(timeout=120)
    return process.returncode, err.decode()


@pytest.fixture(scope="module")
def scheduler():
    distributed = pytest.importorskip("distributed")
    cluster = sweep.local_cluster(1)
    client = distributed.Client(cluster)  # the workers import the module before the test
    client.run(lambda: __import__("tftsim"))
    yield cluster.scheduler_address
    client.close()
    cluster.close()


@pytest.mark.parametrize("where", ["--workers 1", "--workers 0", "--scheduler"])
def test_ctrl_c_stops_the_sweep_with_one_line_and_leaves_no_file(tmp_path, where, request):
    place = where.split() + ([request.getfixturevalue("scheduler")] if where == "--scheduler"
                             else [])
    out = tmp_path / "out"
    process = start_sweep(*LONG_SWEEP, "--out", out, *place)
    deadline = time.monotonic() + 120
    while not (out.is_dir() and any(name.endswith(".png") for name in os.listdir(out))):
        assert process.poll() is None and time.monotonic() < deadline, process.communicate()
        time.sleep(0.02)
    os.killpg(process.pid, signal.SIGINT)
    assert finished(process) == (130, "tftsim.sweep: interrupted\n")
    # The pictures so far, and the journal of their rows for --resume.
    left = set(os.listdir(out)) - {sweep.JOURNAL_NAME}
    assert sweep.CSV_NAME not in left and all(name.endswith(".png") for name in left), left
    assert 0 < len(left) < 80
    journal = out / sweep.JOURNAL_NAME
    assert not journal.exists() or journal.read_bytes().count(b"\n") <= len(left)


def limit_file_size():
    # A folder that takes new files but not their bytes, whoever runs the test.
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))


@pytest.mark.parametrize("case", ["scheduler", "unwritable", "no bytes"])
def test_a_bad_address_or_folder_is_one_line_and_its_exit_status(tmp_path, case):
    out = tmp_path / "out"
    arguments = [PICTURES / "1.bmp", PICTURES / "2.bmp", "--speed", "1-3", "--out", out]
    preexec_fn = None
    if case == "scheduler":
        arguments += ["--scheduler", "nonsense"]
        expected = (2, "tftsim.sweep: --scheduler takes a scheduler's address such as "
                       "tcp://HOST:8786, not 'nonsense' (missing port number in address "
                       "'nonsense') (python3 -m tftsim.sweep --help tells more)\n")
    elif case == "unwritable":
        out.mkdir(mode=0o555)
        if os.access(out, os.W_OK):
            out = "/sys"  # where not even root makes a file
            arguments[-1] = out
        arguments += ["--workers", "0"]
        expected = (1, f"tftsim.sweep: cannot write into {out}: ")
    else:
        preexec_fn = limit_file_size  # which leaves Dask no temporary folder
        arguments += ["--workers", "0"]
        expected = (1, f"tftsim.sweep: cannot write into {out}: Disk full\n")
    status, err = finished(start_sweep(*arguments, preexec_fn=preexec_fn))
    assert status == expected[0] and err.startswith(expected[1]) and err.count("\n") == 1, err
    if case != "scheduler" and out != "/sys":
        assert os.listdir(out) == []


def test_the_dashboard_is_served_on_loopback_when_asked_for(tmp_path):
    status, err = finished(start_sweep(PICTURES / "1.bmp", "--out", tmp_path / "out",
                                       "--workers", "1", "--dashboard"))
    assert status == 0
    assert "tftsim.sweep: the dashboard is at http://127.0.0.1:" in err, err


def test_calls_the_client_abandons_at_ctrl_c_are_not_reported():
    # What an interrupted client leaves behind: a call's future whose timeout nobody reads,
    # which asyncio reports on stderr when it is collected.
    code = ("import asyncio, gc; from tftsim import sweep; sweep.quiet_abandoned_calls(); "
            "loop = asyncio.new_event_loop(); future = loop.create_future(); "
            "future.set_exception(TimeoutError('Timeout')); del future; gc.collect()")
    for quiet in (True, False):
        run = subprocess.run([sys.executable, "-c", code if quiet else code.replace(
            "sweep.quiet_abandoned_calls(); ", "")], capture_output=True, text=True)
        assert run.returncode == 0
        assert (run.stderr == "") == quiet, run.stderr


def csv_of(folder):
    return (folder / sweep.CSV_NAME).read_text()


def test_a_killed_sweep_resumes_with_only_the_missing_rows_and_the_uninterrupted_csv(
        tmp_path, monkeypatch, capsys):
    arguments = [PICTURES / "1.bmp", PICTURES / "2.bmp", "--speed", "1-6", "--size", "960x540",
                 "--workers", "0", "--no-ssim"]
    whole = tmp_path / "whole"
    assert sweep.main([*map(str, arguments), "--out", str(whole)]) == 0
    assert re.fullmatch(rf"swept 12 of 12 tasks in \d+\.\d s: {whole / sweep.CSV_NAME}\n",
                        capsys.readouterr().out)

    out = tmp_path / "out"
    journal = out / sweep.JOURNAL_NAME
    process = start_sweep(*arguments, "--out", out)
    deadline = time.monotonic() + 120
    while not (journal.is_file() and journal.read_bytes().count(b"\n") >= 3):
        assert process.poll() is None and time.monotonic() < deadline, process.communicate()
        time.sleep(0.01)
    process.kill()  # outright: nothing of the sweep's own runs
    process.communicate()
    assert sweep.CSV_NAME not in os.listdir(out)
    with open(journal, "ab") as file:
        file.write(b'{"key": "cut sho')  # a line a kill cut short
    kept = journal.read_bytes().count(b"\n")
    assert 3 <= kept < 12

    ran = []
    run_task = sweep.run_task
    monkeypatch.setattr(sweep, "run_task", lambda task: ran.append(task.output) or run_task(task))
    assert sweep.main([*map(str, arguments), "--out", str(out), "--resume"]) == 0
    assert f", {kept} of them from the journal: " in capsys.readouterr().out
    assert len(ran) == 12 - kept and len(set(ran)) == len(ran)
    assert csv_of(out) == csv_of(whole)
    # The pictures are the uninterrupted sweep's, and the journal has served.
    assert sorted(os.listdir(out)) == sorted(os.listdir(whole))
    for name in os.listdir(whole):
        assert (out / name).read_bytes() == (whole / name).read_bytes(), name


@pytest.mark.parametrize("option, emptied, files", [
    ("--no-pictures", ["perceived"], 1),
    ("--no-ssim", ["ssim_source_aligned", "ssim_instant"], 5),
])
def test_a_sweep_without_pictures_or_ssim_leaves_out_only_those(tmp_path, capsys, option,
                                                                  emptied, files):
    arguments = [str(PICTURES / "3.bmp"), "--speed", "2,7", "--duty", "100,40", "--workers", "0"]
    assert sweep.main([*arguments, "--out", str(tmp_path / "with")]) == 0
    assert sweep.main([*arguments, "--out", str(tmp_path / "without"), option]) == 0
    assert len(os.listdir(tmp_path / "without")) == files
    with_all, without = (list(csv.DictReader(io.StringIO(csv_of(tmp_path / name))))
                         for name in ("with", "without"))
    assert len(without) == 4 and all(row[name] for row in with_all for name in emptied)
    assert [{**row, **dict.fromkeys(emptied, "")} for row in with_all] == without
