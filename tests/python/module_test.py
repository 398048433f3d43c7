"""The module against the programs: simulate gives tftsim-render's bytes, transition_table its
--table, report tftsim-report's --json; the picture files; the errors every entry point raises."""

import ast
import inspect
import itertools
import json
import math
import os
import pickle
import pydoc
import re
import signal
import subprocess
import sys
import threading
import time
import warnings
from collections.abc import Iterable
from pathlib import Path

import numpy
import pytest

import tftsim
from conftest import PICTURES, bmp_pixels, program, run_program

# picture, keyword arguments, and the same as tftsim-render's options
RUNS = [
    (1, {}),
    (3, {"speed": 8, "black_gray": 2}),
    (2, {"speed": 1, "gray_gray": 12, "black_gray": 11}),
    (4, {"speed": 5, "overdrive": 100}),
    (6, {"speed": 7, "duty": 37.5, "gray_gray": 4}),
    (9, {"speed": 10, "overdrive": 400, "duty": 20}),
    (5, {"speed": 6, "gray_gray": 11, "duty": 25, "strobe_phase": 70, "scan_out": 90}),
]


def options_of(arguments):
    names = {"speed": "--speed", "gray_gray": "--gray-gray", "black_gray": "--black-gray",
             "overdrive": "--overdrive", "duty": "--duty", "direction": "--direction",
             "scan_out": "--scan-out", "strobe_phase": "--strobe-phase"}
    return [text for key, value in arguments.items() for text in (names[key], value)]


# A display's curve, by a number or a word: what tftsim-render writes with it, and the setting
# that holds it; without one, the levels' squares.
@pytest.mark.parametrize("gamma, option", [(2.2, "2.2"), ("srgb", "srgb"), (1.5, "1.5")])
def test_gamma_gives_the_picture_tftsim_render_writes(tmp_path, sample, gamma, option):
    run_program("tftsim-render", "--speed", 7, "--duty", 62.5, "--gamma", option,
                PICTURES / "6.bmp", tmp_path / "p.bmp")
    perceived = tftsim.simulate(sample(6), speed=7, duty=62.5, gamma=gamma).perceived
    numpy.testing.assert_array_equal(perceived, bmp_pixels((tmp_path / "p.bmp").read_bytes()))
    squares = tftsim.simulate(sample(6), speed=7, duty=62.5).perceived
    assert (perceived != squares).any()
    setting = tftsim.Setting(gamma=gamma)
    assert setting.gamma == gamma and tftsim.Setting().gamma == "none"
    assert pickle.loads(pickle.dumps(setting)) == setting
    assert tftsim.Setting(gamma="none") == tftsim.Setting()


@pytest.mark.parametrize("number, arguments", RUNS)
def test_simulate_gives_the_pictures_tftsim_render_writes(tmp_path, sample, number, arguments):
    run_program("tftsim-render", *options_of(arguments), "--displayed", tmp_path / "d.bmp",
                PICTURES / f"{number}.bmp", tmp_path / "p.bmp")
    rendering = tftsim.simulate(sample(number), **arguments)
    assert rendering.perceived.dtype == numpy.uint8
    numpy.testing.assert_array_equal(rendering.perceived,
                                     bmp_pixels((tmp_path / "p.bmp").read_bytes()))
    numpy.testing.assert_array_equal(rendering.displayed,
                                     bmp_pixels((tmp_path / "d.bmp").read_bytes()))


def striped(height, width):
    """A picture of two colours that differ in every row and column, so that a flip, a swap of
    rows and columns or of channels, or a wrap at the wrong width shows."""
    rows = numpy.arange(height, dtype=numpy.int64)[:, None]
    columns = numpy.arange(width, dtype=numpy.int64)[None, :]
    picture = numpy.zeros((height, width, 3), numpy.uint8)
    picture[:, :, 0] = numpy.where((columns // 7 + rows // 5) % 2 == 0, 240, 20)
    picture[:, :, 1] = (columns * 3 + rows) % 256
    picture[:, :, 2] = numpy.where(columns < width // 3, 0, 255)
    return picture


# height, width, keyword arguments
SIZES = [
    (130, 330, {"speed": 40}),
    (11, 37, {"speed": 37, "overdrive": 200}),
    (100, 200, {"speed": 200, "gray_gray": 12}),
    (1, 1, {"speed": 1}),
    (64, 1500, {"speed": 1000, "duty": 33.3}),
    (130, 33, {"speed": 40, "direction": "down", "overdrive": 100}),
    (37, 130, {"speed": 37, "direction": "up", "duty": 53.7}),
    (11, 37, {"speed": 20, "direction": "left"}),
]


@pytest.mark.parametrize("height, width, arguments", SIZES)
def test_simulate_at_any_size_gives_tftsim_render_s_native_pictures(tmp_path, height, width,
                                                                     arguments):
    picture = striped(height, width)
    (tmp_path / "in.bmp").write_bytes(big_bmp(picture))
    run_program("tftsim-render", *options_of(arguments), "--size", "native", "--quiet",
                "--displayed", tmp_path / "d.bmp", tmp_path / "in.bmp", tmp_path / "p.bmp")
    rendering = tftsim.simulate(picture, **arguments)
    assert rendering.perceived.shape == picture.shape
    numpy.testing.assert_array_equal(rendering.perceived,
                                     bmp_pixels((tmp_path / "p.bmp").read_bytes()))
    numpy.testing.assert_array_equal(rendering.displayed,
                                     bmp_pixels((tmp_path / "d.bmp").read_bytes()))
    tftsim.write_picture(tmp_path / "ours.bmp", rendering.perceived)
    assert (tmp_path / "ours.bmp").read_bytes() == (tmp_path / "p.bmp").read_bytes()


# The other directions by their definition: the right-moving run of the picture mirrored, or with
# rows and columns exchanged, turned back. direction, height, width, keyword arguments
TURNED = {
    "left": (lambda a: a[:, ::-1], lambda a: a[:, ::-1]),
    "down": (lambda a: a.transpose(1, 0, 2), lambda a: a.transpose(1, 0, 2)),
    "up": (lambda a: a[::-1].transpose(1, 0, 2), lambda a: a.transpose(1, 0, 2)[::-1]),
}
DIRECTIONS = [
    ("left", 23, 37, {"speed": 13, "overdrive": 100}),
    ("left", 100, 200, {"speed": 5, "duty": 53.7}),
    ("down", 37, 23, {"speed": 13}),
    ("down", 40, 11, {"speed": 40, "duty": 37.5, "overdrive": 200}),
    ("down", 100, 200, {"speed": 5}),
    ("up", 37, 23, {"speed": 1, "overdrive": 50}),
    ("up", 201, 5, {"speed": 150, "duty": 53.7}),
]


@pytest.mark.parametrize("direction, height, width, arguments", DIRECTIONS)
def test_simulate_in_a_direction_is_the_right_moving_run_turned_and_turned_back(
        direction, height, width, arguments):
    picture = striped(height, width)
    there, back = TURNED[direction]
    right = tftsim.simulate(numpy.ascontiguousarray(there(picture)), **arguments)
    moved = tftsim.simulate(picture, direction=direction, **arguments)
    numpy.testing.assert_array_equal(moved.perceived, back(right.perceived))
    numpy.testing.assert_array_equal(moved.displayed, back(right.displayed))
    assert tftsim.Setting(direction=direction).direction == direction


def test_a_setting_and_keywords_give_one_run(sample):
    setting = tftsim.Setting(speed=8, black_gray=2)
    by_setting = tftsim.simulate(sample(3), setting)
    by_keywords = tftsim.simulate(sample(3), speed=8, black_gray=2)
    # Keywords beside a setting replace its values.
    by_both = tftsim.simulate(sample(3), tftsim.Setting(speed=2), speed=8, black_gray=2)
    for other in (by_keywords, by_both):
        numpy.testing.assert_array_equal(by_setting.perceived, other.perceived)
    perceived, displayed = by_setting
    assert perceived is by_setting.perceived and displayed is by_setting.displayed


def test_simulate_reads_arrays_of_any_layout(sample):
    picture = sample(5)
    expected = tftsim.simulate(picture).perceived
    fortran = numpy.asfortranarray(picture)
    # Every other column of a picture twice as wide, and the channels of a four-channel one.
    wide = numpy.repeat(picture, 2, axis=1)[:, ::2]
    rgba = numpy.dstack([picture, numpy.zeros(picture.shape[:2], numpy.uint8)])[:, :, :3]
    for view in (fortran, wide, rgba):
        numpy.testing.assert_array_equal(tftsim.simulate(view).perceived, expected)
    # Views that run backwards, and one colour broadcast over every pixel.
    flipped = picture[::-1, ::-1, ::-1]
    numpy.testing.assert_array_equal(tftsim.simulate(flipped).perceived,
                                     tftsim.simulate(flipped.copy()).perceived)
    gray = numpy.broadcast_to(numpy.array([90, 90, 90], numpy.uint8), (100, 200, 3))
    assert (tftsim.simulate(gray).perceived == 90).all()


def test_simulate_writes_into_the_arrays_out_gives(sample):
    # Runs of two sizes in turn, so that kept planes of another size are never read back, and
    # arrays full of other levels, which every pixel written replaces.
    for number, speed in [(5, 7), (2, 13), (5, 7)]:
        picture = numpy.repeat(sample(number), 2, axis=0)[:, :200 - 10 * number]
        expected = tftsim.simulate(picture, speed=speed, overdrive=60)
        perceived = numpy.full(picture.shape, 77, numpy.uint8)
        displayed = numpy.full(picture.shape, 77, numpy.uint8)
        result = tftsim.simulate(picture, speed=speed, overdrive=60, out=(perceived, displayed))
        assert result.perceived is perceived and result.displayed is displayed
        numpy.testing.assert_array_equal(perceived, expected.perceived)
        numpy.testing.assert_array_equal(displayed, expected.displayed)


# Each kind of run that shares its work: bands of rows right and left, with overdrive's drives and
# a duty's fractional window, columns down, and a strobe's phased run.
@pytest.mark.parametrize("arguments", [
    {"speed": 16},
    {"speed": 9, "overdrive": 120, "duty": 53.7},
    {"speed": 5, "direction": "left", "gray_gray": 3},
    {"speed": 7, "direction": "down", "overdrive": 60},
    {"speed": 6, "strobe_phase": 40, "duty": 25},
])
def test_simulate_gives_the_same_bytes_at_any_thread_count(sample, arguments):
    # 300 x 397: more rows than one band and an odd width, so that every count cuts it otherwise.
    picture = numpy.tile(sample(3), (3, 2, 1))[:, :397]
    one = tftsim.simulate(picture, threads=1, **arguments)
    for count in (2, 5):
        other = tftsim.simulate(picture, threads=count, **arguments)
        numpy.testing.assert_array_equal(other.perceived, one.perceived)
        numpy.testing.assert_array_equal(other.displayed, one.displayed)


def test_the_model_values_of_the_documentation():
    # docs/model.md, values to check against: a row 0 in columns 0..99, 255 in 100..199.
    picture = numpy.zeros((100, 200, 3), numpy.uint8)
    picture[:, 100:] = 255
    perceived, displayed = tftsim.simulate(picture, speed=5)
    row = displayed[17, :, 1]
    assert list(row[84:101]) == [0] + [1] * 5 + [5] * 5 + [34] * 5 + [255]
    assert list(row[185:200]) == [235] * 5 + [196] * 5 + [77] * 5
    assert list(perceived[0, 95:101, 2]) == [34, 118, 163, 199, 229, 255]
    # The instant panel: one column of 255 at speed 4 is 128 in columns 7..10, the tie to even.
    column = numpy.zeros((100, 200, 3), numpy.uint8)
    column[:, 10] = 255
    instant = tftsim.simulate(column, speed=4, gray_gray=3, black_gray=2).perceived
    assert list(instant[50, 6:12, 0]) == [0, 128, 128, 128, 128, 0]


def test_threads_running_at_once_give_the_results_of_one_by_one(sample):
    jobs = [(sample(n), {"speed": s, "gray_gray": g, "overdrive": o})
            for n, s, g, o in [(1, 3, 7, 0), (3, 8, 12, 0), (4, 5, 5, 150), (7, 10, 9, 0)]] * 3
    expected = [tftsim.simulate(picture, **arguments).perceived for picture, arguments in jobs]
    results = [None] * len(jobs)

    def work(first):
        for i in range(first, len(jobs), 4):
            picture, arguments = jobs[i]
            results[i] = tftsim.simulate(picture, **arguments).perceived

    # Runs that share their work with helpers and runs that keep to their own thread.
    for count in (2, 1, 3, os.cpu_count() or 1, 2):
        tftsim.set_run_threads(count)
        results[:] = [None] * len(jobs)
        threads = [threading.Thread(target=work, args=(first,)) for first in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for result, wanted in zip(results, expected):
            numpy.testing.assert_array_equal(result, wanted)


@pytest.mark.parametrize("arguments", [{}, {"gray_gray": 12, "black_gray": 11},
                                       {"gray_gray": 3, "black_gray": 2}])
def test_transition_table_is_tftsim_render_s_table(tmp_path, arguments):
    run_program("tftsim-render", *options_of(arguments), "--table", tmp_path / "t.bin",
                PICTURES / "1.bmp", tmp_path / "p.bmp")
    table = tftsim.transition_table(**arguments)
    assert table.shape == (256, 256) and table.dtype == numpy.uint8
    assert table.tobytes() == (tmp_path / "t.bin").read_bytes()


def test_transition_table_is_target_major():
    # docs/model.md, the table at start-up: T[t][s].
    table = tftsim.transition_table()
    assert (table[0, 200], table[200, 0], table[20, 0], table[10, 200]) == (27, 61, 10, 48)
    assert (table[200, 10], table[3, 30], table[30, 3]) == (90, 7, 13)
    assert tftsim.transition_table(gray_gray=9)[100, 51] == 76
    assert tftsim.transition_table(gray_gray=12, black_gray=11)[0, 255] == 77


REPORTS = [
    ({}, []),
    ({"gray_gray": 12, "threshold": 3}, ["--gray-gray", 12, "--threshold", 3]),
    ({"overdrive": 100, "speed": 8}, ["--overdrive", 100, "--speed", 8]),
    ({"duty": 50, "refresh_rate": 144, "tolerance": 5},
     ["--duty", 50, "--refresh-rate", 144, "--tolerance", 5]),
    ({"all_settings": True, "speed": 3}, ["--all-settings", "--speed", 3]),
    ({"duty": 20, "scan_out": 90, "best_phase": True},
     ["--duty", 20, "--scan-out", 90, "--best-phase"]),
    ({"strobe_phase": 35, "overdrive": 60}, ["--strobe-phase", 35, "--overdrive", 60]),
    # Past the window's speeds, and in pixels per second at the report's rate.
    ({"speed": 16, "gray_gray": 10}, ["--speed", 16, "--gray-gray", 10]),
    ({"pixels_per_second": 1152, "refresh_rate": 144},
     ["--pixels-per-second", 1152, "--refresh-rate", 144]),
    ({"gamma": 2.2, "overdrive": 60}, ["--gamma", 2.2, "--overdrive", 60]),
    ({"gamma": "srgb", "tolerance": 5, "duty": 50}, ["--gamma", "srgb", "--tolerance", 5,
                                                     "--duty", 50]),
    ({"gamma": 1.8, "all_settings": True}, ["--gamma", 1.8, "--all-settings"]),
]


@pytest.mark.parametrize("arguments, gamma, threshold_of", [
    ({}, None, "levels"),
    ({"gamma": 2.2}, 2.2, "light"),
    ({"gamma": "srgb"}, "srgb", "light"),
    ({"gamma": 2.2, "tolerance": 5}, 2.2, "levels"),
])
def test_report_says_what_its_thresholds_are_of(arguments, gamma, threshold_of):
    report = tftsim.report(**arguments)
    assert (report["gamma"], report["threshold_of"]) == (gamma, threshold_of)
    assert list(report)[-2:] == ["gamma", "threshold_of"]


@pytest.mark.parametrize("arguments, options", REPORTS)
def test_report_is_tftsim_report_s_json(arguments, options):
    expected = json.loads(run_program("tftsim-report", *options, "--json", "-"))
    assert tftsim.report(**arguments) == expected


def test_report_by_refresh_rate_is_tftsim_report_s_table_and_each_row_the_report_alone(tmp_path):
    panel = panel_file(tmp_path, name="fast", gray_response=0.6, black_response=0.5,
                       overdrive_percent=100, refresh_rate_hz=144)
    expected = json.loads(run_program("tftsim-report", "--panel", panel, "--refresh-rate",
                                      "48,100,144", "--overdrive-mode", "both", "--json", "-"))
    loaded = tftsim.load_panel(panel)
    table = tftsim.report_by_refresh_rate(panel=loaded, refresh_rates=(48, 100, 144),
                                          overdrive_mode="both", tolerance=None)
    assert table == expected
    rows = table["by_refresh_rate"]
    assert [(row["refresh_rate_hz"], row["overdrive_mode"]) for row in rows] == [
        (48, "fixed"), (48, "variable"), (100, "fixed"), (100, "variable"), (144, "fixed"),
        (144, "variable")]
    for row in rows:
        alone = tftsim.report(panel=loaded, refresh_rate=row["refresh_rate_hz"],
                              overdrive_mode=row["overdrive_mode"])
        in_force = alone.get("overdrive_in_force_percent", alone["overdrive_percent"])
        assert row["overdrive_percent"] == in_force
        for name in ("mean_response_ms", "mean_perceived_response_ms", "worst_overshoot_percent",
                     "mean_cad_ms", "mean_refresh_compliance_percent"):
            assert row[name] == alone["summary"][name], name
    # One mode: that mode's rows alone.
    variable = tftsim.report_by_refresh_rate(panel=loaded, refresh_rates=[48],
                                             overdrive_mode="variable")
    assert variable["by_refresh_rate"] == [rows[1]]
    assert rows[1]["overdrive_percent"] == 10  # docs/model.md: 0.6 at 144 Hz run at 48 Hz


@pytest.mark.parametrize("arguments, error, message", [
    ({"refresh_rates": [60, 60]}, ValueError, "refresh_rates names 60 twice"),
    ({"refresh_rates": []}, ValueError, "at least one"),
    ({"refresh_rates": 60}, TypeError, "refresh_rates must be a sequence"),
    ({"refresh_rates": [0]}, ValueError, "refresh_rate"),
    ({"refresh_rates": [60], "refresh_rate": 144}, ValueError, "leave out refresh_rate"),
    ({"refresh_rates": [60], "overdrive_mode": "sometimes"}, ValueError, "overdrive_mode"),
    ({"refresh_rates": [60], "scan_out": 50}, ValueError, "crosstalk"),
])
def test_report_by_refresh_rate_refuses_in_one_line(arguments, error, message):
    with pytest.raises(error, match=message):
        tftsim.report_by_refresh_rate(**arguments)


@pytest.mark.parametrize("options, arguments", [
    ([], {}),
    (["--overdrive", 60, "--refresh-rate", 144], {}),
    (["--tolerance", 5], {"tolerance": 5, "name": "own"}),
])
def test_match_is_tftsim_report_s_match(tmp_path, options, arguments):
    # A report of a panel is a measurement as it stands; the match finds that panel again.
    measured = tmp_path / "measured.csv"
    measured.write_bytes(run_program("tftsim-report", *options, "--csv", "-"))
    expected = json.loads(run_program("tftsim-report", "--match", measured, "--json", "-",
                                      "--save-panel", tmp_path / "saved.json"))
    panel, figures = tftsim.match(measured, **arguments)
    assert figures == expected
    assert figures["cost_ms"] < 0.05
    saved = tftsim.load_panel(tmp_path / "saved.json")
    assert panel.name == arguments.get("name", "measured")
    assert (panel.gray_response, panel.black_response, panel.overdrive, panel.refresh_rate) == (
        saved.gray_response, saved.black_response, saved.overdrive, saved.refresh_rate)
    assert tftsim.report(panel=panel)["summary"] == tftsim.report(
        panel=saved, refresh_rate=saved.refresh_rate)["summary"]


def test_match_takes_osrtt_s_results_file_and_report_its_deviation(tmp_path):
    # A panel's report in OSRTT's layout, with a byte-order mark and CRLF as a spreadsheet saves it.
    measured = tmp_path / "FINAL-DATA-OSRTT.csv"
    written = run_program("tftsim-report", "--overdrive", 60, "--refresh-rate", 144,
                          "--tolerance", 5, "--osrtt", "-")
    measured.write_bytes(b"\xef\xbb\xbf" + written.replace(b"\n", b"\r\n"))
    expected = json.loads(run_program("tftsim-report", "--match", measured, "--json", "-"))
    panel, figures = tftsim.match(measured)
    assert figures == expected and figures["cost_ms"] < 0.05
    assert (panel.name, panel.refresh_rate) == ("Gray-Gray 7, Black-Gray 8", 144)
    # The run's settings give way to the arguments.
    other, _ = tftsim.match(measured, refresh_rate=60, threshold=10, name="mine")
    assert (other.name, other.refresh_rate) == ("mine", 60)
    summary = tftsim.report(panel=panel)["summary"]
    assert 0 <= summary["best_10_percent_cad_ms"] <= summary["mean_cad_ms"]
    assert summary["mean_cad_ms"] <= summary["worst_10_percent_cad_ms"]
    assert 0 < summary["mean_refresh_compliance_percent"] <= 100


def test_setting_mirrors_the_programs_defaults_and_round_trips():
    setting = tftsim.Setting()
    assert (setting.speed, setting.gray_gray, setting.black_gray, setting.overdrive,
            setting.duty) == (5, 7, 8, 0, 100.0)
    changed = setting.replace(speed=9, duty=50)
    assert (changed.speed, changed.duty, setting.speed) == (9, 50.0, 5)
    assert changed == tftsim.Setting(speed=9, duty=50.0) and changed != setting
    assert pickle.loads(pickle.dumps(changed)) == changed
    assert len({changed, tftsim.Setting(speed=9, duty=50), setting}) == 2
    assert eval(repr(changed), {"tftsim": tftsim}) == changed
    changed.overdrive = 250
    assert changed.overdrive == 250


def panel_file(folder, **fields):
    path = folder / f"{fields.get('name', 'panel')}.json"
    path.write_text(json.dumps(fields))
    return path


def test_a_panel_of_the_sliders_singles_is_the_sliders_panel(tmp_path, sample):
    # GrayResponse at Gray-Gray 9 is exactly 0.5, BlackResponse at Black-Gray 2 exactly 1.
    panel = tftsim.load_panel(panel_file(tmp_path, name="half", gray_response=0.5,
                                         black_response=1, overdrive_percent=50,
                                         refresh_rate_hz=144))
    assert (panel.name, panel.gray_response, panel.black_response, panel.overdrive,
            panel.refresh_rate) == ("half", 0.5, 1.0, 50, 144.0)
    sliders = {"gray_gray": 9, "black_gray": 2, "overdrive": 50}
    assert numpy.array_equal(tftsim.transition_table(panel=panel),
                             tftsim.transition_table(**sliders))
    numpy.testing.assert_array_equal(tftsim.simulate(sample(4), panel=panel, speed=6).perceived,
                                     tftsim.simulate(sample(4), speed=6, **sliders).perceived)
    described = tftsim.report(panel=panel)
    assert described == json.loads(run_program("tftsim-report", "--panel", tmp_path / "half.json",
                                               "--json", "-"))
    assert (described["panel_name"], described["gray_response"], described["black_response"],
            described["gray_gray"], described["black_gray"]) == ("half", 0.5, 1, None, None)
    sliders_report = tftsim.report(refresh_rate=144, **sliders)
    assert described["transitions"] == sliders_report["transitions"]
    assert described["summary"] == sliders_report["summary"]
    setting = tftsim.Setting(panel=panel, overdrive=0)
    assert (setting.panel_name, setting.gray_response, setting.overdrive) == ("half", 0.5, 0)
    assert pickle.loads(pickle.dumps(setting)) == setting
    assert pickle.loads(pickle.dumps(panel)) == panel
    # A position given replaces the panel's response, and the panel's name with it.
    moved = setting.replace(gray_gray=5)
    assert (moved.panel_name, moved.gray_response, moved.black_response) == ("", None, 1.0)
    with pytest.raises(ValueError, match="leave out gray_gray"):
        tftsim.Setting(panel=panel, gray_gray=5)


def test_a_panel_of_its_own_responses_is_a_panel_no_slider_makes(tmp_path):
    panel = tftsim.load_panel(panel_file(tmp_path, name="office", gray_response=0.955,
                                         black_response=0.7))
    table = tftsim.transition_table(panel=panel)
    assert all(not numpy.array_equal(table, tftsim.transition_table(gray_gray=g, black_gray=b))
               for g in range(3, 13) for b in range(2, 12))
    # docs/model.md: T[t][0] from target 31 up is round(t * FB), FB = G * B stored as a single.
    fb = numpy.float32(numpy.float32(0.955) * numpy.float32(0.7))
    assert table[200, 0] == round(200 * float(fb))


def test_pictures_read_and_written_are_tftsim_render_s(tmp_path, sample):
    assert numpy.array_equal(tftsim.read_picture(PICTURES / "3.bmp"), sample(3))
    picture = tftsim.simulate(sample(3)).perceived
    tftsim.write_picture(tmp_path / "p.bmp", picture)
    tftsim.write_picture(str(tmp_path / "p.png"), picture)
    run_program("tftsim-render", PICTURES / "3.bmp", tmp_path / "render.bmp")
    run_program("tftsim-render", PICTURES / "3.bmp", tmp_path / "render.png")
    assert (tmp_path / "p.bmp").read_bytes() == (tmp_path / "render.bmp").read_bytes()
    assert (tmp_path / "p.png").read_bytes() == (tmp_path / "render.png").read_bytes()
    assert tftsim.picture_bytes(picture, "bmp") == (tmp_path / "p.bmp").read_bytes()
    numpy.testing.assert_array_equal(tftsim.read_picture(tmp_path / "p.png"), picture)
    # The fast writer's file is another, of the same pixels.
    fast = tftsim.picture_bytes(picture, compression="fast")
    assert fast != (tmp_path / "p.png").read_bytes()
    (tmp_path / "fast.png").write_bytes(fast)
    numpy.testing.assert_array_equal(tftsim.read_picture(tmp_path / "fast.png"), picture)


@pytest.mark.parametrize("fit, size", [
    ("top-left", None), ("cover", None), ("contain", None), (None, (400, 90)),
    ("cover", (64, 64)), ("contain", (500, 300)),
])
def test_read_picture_fits_as_tftsim_render_does(tmp_path, fit, size):
    picture = striped(130, 330)
    (tmp_path / "big.bmp").write_bytes(big_bmp(picture))
    options = [] if fit in ("top-left", None) else ["--fit", fit]
    if size:
        options += ["--size", f"{size[0]}x{size[1]}"]
    run_program("tftsim-render", *options, "--quiet", "--source", tmp_path / "s.bmp",
                tmp_path / "big.bmp", tmp_path / "p.bmp")
    fitted = tftsim.read_picture(tmp_path / "big.bmp", fit=fit, size=size)
    numpy.testing.assert_array_equal(fitted, bmp_pixels((tmp_path / "s.bmp").read_bytes()))
    numpy.testing.assert_array_equal(tftsim.read_picture(tmp_path / "big.bmp"), picture)


def big_bmp(picture):
    """A 24-bit BMP of any size, written literally."""
    height, width, _ = picture.shape
    stride = (width * 3 + 3) // 4 * 4
    rows = numpy.zeros((height, stride), numpy.uint8)
    rows[:, : width * 3] = picture[::-1, :, ::-1].reshape(height, width * 3)
    size = 54 + rows.size
    header = (b"BM" + size.to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little") +
              (40).to_bytes(4, "little") + width.to_bytes(4, "little") +
              height.to_bytes(4, "little") + (1).to_bytes(2, "little") +
              (24).to_bytes(2, "little") + bytes(4) + rows.size.to_bytes(4, "little") +
              bytes(16))
    return header + rows.tobytes()


def test_a_damaged_picture_warns_or_fails_with_its_name(tmp_path):
    good = (PICTURES / "1.bmp").read_bytes()
    (tmp_path / "short.bmp").write_bytes(good[:3000])
    (tmp_path / "text.png").write_bytes(b"not a picture at all")
    for name in ("short.bmp", "text.png"):
        with pytest.raises(tftsim.PictureError, match=f"cannot read .*{name}: "):
            tftsim.read_picture(tmp_path / name)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        tftsim.read_picture(PICTURES / "1.bmp")


def figures_of_sums(a, b):
    """The mean absolute difference and the PSNR from NumPy's integer sums, as the sweep made them
    before the library did."""
    difference = a.astype(numpy.int64) - b.astype(numpy.int64)
    absolute, squares = int(numpy.abs(difference).sum()), int((difference * difference).sum())
    count = difference.size
    return absolute / count, (math.inf if squares == 0
                              else 10 * math.log10(255 * 255 / (squares / count)))


def random_picture(seed, height, width):
    return numpy.random.default_rng(seed).integers(0, 256, (height, width, 3), dtype=numpy.uint8)


@pytest.mark.parametrize("a, b", [
    (random_picture(1, 100, 200), random_picture(2, 100, 200)),
    (random_picture(3, 361, 641), random_picture(4, 361, 641)),  # many blocks of the sums
    (random_picture(5, 1, 1), random_picture(6, 1, 1)),
    (random_picture(7, 100, 400)[:, ::2], random_picture(8, 100, 200)),  # a view
    (numpy.asfortranarray(random_picture(9, 30, 20)), random_picture(10, 30, 20)),
    (numpy.full((4, 5, 3), 9, numpy.uint8), numpy.full((4, 5, 3), 9, numpy.uint8)),
    (numpy.zeros((4, 5, 3), numpy.uint8), numpy.full((4, 5, 3), 255, numpy.uint8)),
], ids=["window size", "large", "one pixel", "view", "fortran order", "equal", "black and white"])
def test_the_picture_figures_are_the_quotients_of_exact_sums(a, b):
    mad, psnr = figures_of_sums(a, b)
    assert tftsim.mean_absolute_difference(a, b) == mad
    assert tftsim.psnr(a, b) == psnr
    assert (tftsim.mean_absolute_difference(b, a), tftsim.psnr(b, a)) == (mad, psnr)


# The source as the window shows it beside the perceived picture: column x from (x + speed // 2)
# mod width, literally.
def aligned_source(source, speed):
    width = source.shape[1]
    return source[:, [(x + speed // 2) % width for x in range(width)]]


@pytest.mark.parametrize("source, perceived, speed", [
    (random_picture(11, 100, 200), random_picture(12, 100, 200), 16),
    (random_picture(13, 37, 53), random_picture(14, 37, 53), 7),  # odd sizes and speed
    (random_picture(15, 12, 13), random_picture(16, 12, 13), 13),  # the width: a whole turn
    (random_picture(17, 20, 50)[:, ::2], random_picture(18, 20, 25), 1),  # a view, no shift
    (random_picture(19, 11, 11), random_picture(19, 11, 11), 4),  # equal, but shifted
], ids=["window size", "odd", "speed of the width", "view", "equal"])
def test_the_aligned_figures_compare_the_source_as_the_window_shows_it(source, perceived, speed):
    shown = aligned_source(source, speed)
    mad, psnr = figures_of_sums(shown, perceived)
    assert tftsim.mad_source_aligned(source, perceived, speed) == mad
    assert tftsim.psnr_source_aligned(source, perceived, speed) == psnr
    skimage = pytest.importorskip("skimage.metrics")
    expected = skimage.structural_similarity(
        shown, perceived, gaussian_weights=True, sigma=1.5, use_sample_covariance=False,
        data_range=255, channel_axis=2)
    assert tftsim.ssim_source_aligned(source, perceived, speed) == expected
    assert tftsim.ssim(shown, perceived) == expected
    # The mean of the three channels' own.
    assert tftsim.ssim(shown, perceived) == pytest.approx(numpy.mean([
        skimage.structural_similarity(shown[:, :, c], perceived[:, :, c], gaussian_weights=True,
                                      sigma=1.5, use_sample_covariance=False, data_range=255)
        for c in range(3)]), rel=1e-12)


def test_the_aligned_figures_take_out_the_shift_of_the_integration():
    # A bright bar perceived on the instant panel: each edge a ramp of speed columns that ends
    # at the edge; the source moved by speed // 2 has its edges in the ramps' middles.
    source = numpy.zeros((20, 40, 3), numpy.uint8)
    source[:, 10:30] = 255
    perceived = tftsim.simulate(source, speed=8, gray_gray=3, black_gray=2).perceived
    assert tftsim.mad_source_aligned(source, perceived, 8) < (
        tftsim.mean_absolute_difference(source, perceived))
    assert tftsim.ssim_source_aligned(source, perceived, 8) > tftsim.ssim(source, perceived)


def rgb_of_grey(grey):
    return numpy.repeat(grey[:, :, None], 3, axis=2)


@pytest.mark.parametrize("grey, options", [
    (random_picture(21, 100, 200)[:, :, 0], {"speed": 8}),
    (random_picture(22, 37, 53)[:, :, 1], {"speed": 53, "overdrive": 60, "duty": 35.5}),
    (random_picture(23, 30, 80)[::2, ::3, 2], {"speed": 4, "gray_gray": 12}),  # a view
], ids=["window size", "odd, wrapping, overdrive and duty", "view"])
def test_a_grey_picture_gives_grey_results_equal_to_its_rgb_one_s(grey, options, tmp_path):
    rgb = tftsim.simulate(rgb_of_grey(grey), **options)
    for channel in range(3):  # the model keeps the three alike
        numpy.testing.assert_array_equal(rgb.perceived[:, :, channel], rgb.perceived[:, :, 0])
    rendering = tftsim.simulate(grey, **options)
    assert rendering.perceived.shape == rendering.displayed.shape == grey.shape
    numpy.testing.assert_array_equal(rendering.perceived, rgb.perceived[:, :, 0])
    numpy.testing.assert_array_equal(rendering.displayed, rgb.displayed[:, :, 0])
    out = (numpy.empty_like(grey, order="C"), numpy.empty_like(grey, order="C"))
    assert tftsim.simulate(grey, **options, out=out).perceived is out[0]
    numpy.testing.assert_array_equal(out[0], rgb.perceived[:, :, 0])
    tftsim.write_picture(tmp_path / "grey.png", grey)
    assert tftsim.picture_bytes(grey) == tftsim.picture_bytes(rgb_of_grey(grey))
    numpy.testing.assert_array_equal(tftsim.read_picture(tmp_path / "grey.png"),
                                     rgb_of_grey(grey))


def literal_levels(values, alphas=None, maximum=65535):
    """Python's round() of the exact fractions, which rounds ties to even: v / 257, or the
    channel composed over white, (c * a + M * (M - a)) / M, in eight bits."""
    from fractions import Fraction

    to_eight = Fraction(255, maximum)
    if alphas is None:
        return numpy.vectorize(lambda v: round(Fraction(int(v)) * to_eight))(values).astype(
            numpy.uint8)
    return numpy.vectorize(lambda c, a: round(
        Fraction(int(c) * int(a) + maximum * (maximum - int(a)), maximum) * to_eight))(
        values, alphas).astype(numpy.uint8)


LEVELS16 = numpy.array([0, 1, 128, 129, 385, 386, 32767, 32896, 65407, 65535] * 6,
                       numpy.uint16).reshape(12, 5)


@pytest.mark.parametrize("case", ["uint16 grey", "uint16 rgb", "uint8 rgba", "uint16 rgba"])
def test_sixteen_bit_and_transparent_arrays_are_the_levels_a_picture_file_gives(case):
    random = numpy.random.default_rng(31)
    if case == "uint16 grey":
        picture = numpy.tile(LEVELS16, (2, 3))
        expected = literal_levels(picture)
    elif case == "uint16 rgb":
        picture = numpy.stack([LEVELS16, LEVELS16[::-1], LEVELS16.T.reshape(12, 5)], axis=2)
        expected = literal_levels(picture)
    else:
        maximum = 255 if case == "uint8 rgba" else 65535
        picture = random.integers(0, maximum + 1, (12, 13, 4)).astype(
            numpy.uint8 if maximum == 255 else numpy.uint16)
        picture[0, :, 3] = 0  # clear: white
        picture[1, :, 3] = maximum  # opaque: the colour
        expected = literal_levels(picture[:, :, :3], picture[:, :, 3:], maximum)
        assert (expected[0] == 255).all()
    assert tftsim.picture_bytes(picture, "bmp") == tftsim.picture_bytes(expected, "bmp")
    for given, literal in zip(tftsim.simulate(picture, speed=3),
                              tftsim.simulate(expected, speed=3)):
        numpy.testing.assert_array_equal(given, literal)


def test_a_transparent_array_is_composed_as_the_picture_reader_composes_a_file(tmp_path):
    image = pytest.importorskip("PIL.Image")
    rgba = numpy.random.default_rng(32).integers(0, 256, (20, 30, 4), dtype=numpy.uint8)
    image.fromarray(rgba, "RGBA").save(tmp_path / "rgba.png")
    tftsim.write_picture(tmp_path / "composed.png", rgba)
    numpy.testing.assert_array_equal(tftsim.read_picture(tmp_path / "composed.png"),
                                     tftsim.read_picture(tmp_path / "rgba.png"))


def test_write_file_replaces_a_file_whole_keeping_its_mode(tmp_path):
    new = tmp_path / "new.csv"
    tftsim.write_file(new, b"a,b\n")
    assert new.read_bytes() == b"a,b\n"
    umask = os.umask(0)
    os.umask(umask)
    assert new.stat().st_mode & 0o777 == 0o666 & ~umask
    kept = tmp_path / "kept.csv"
    kept.write_bytes(b"earlier")
    kept.chmod(0o640)
    tftsim.write_file(str(kept), bytearray(b"later"))
    assert (kept.read_bytes(), kept.stat().st_mode & 0o777) == (b"later", 0o640)
    tftsim.write_file(kept, memoryview(b"last of all"))
    assert kept.read_bytes() == b"last of all"
    with pytest.raises(IsADirectoryError, match=f"cannot write {tmp_path}: .*it is a folder"):
        tftsim.write_file(tmp_path, b"")
    # Nothing else is left in the folder: no temporary file.
    assert sorted(os.listdir(tmp_path)) == ["kept.csv", "new.csv"]


PICTURE = numpy.zeros((100, 200, 3), numpy.uint8)
# A measurement that states its refresh rate (60 Hz) and threshold (10 %), as the report's CSV does.
MEASURED = Path(__file__).with_name("measured.csv")

OUT = numpy.zeros((100, 200, 3), numpy.uint8)
READ_ONLY = numpy.zeros((100, 200, 3), numpy.uint8)
READ_ONLY.flags.writeable = False
TWO_PICTURES = numpy.zeros((200, 200, 3), numpy.uint8)

ERRORS = [
    # what is called, the exception, what its message says
    (lambda: tftsim.simulate(PICTURE, out=OUT), TypeError, "tuple \\(perceived, displayed\\)"),
    (lambda: tftsim.simulate(PICTURE, out=(OUT,)), TypeError, "tuple \\(perceived, displayed\\)"),
    (lambda: tftsim.simulate(PICTURE, out=(OUT, [0])), TypeError, "displayed must be a numpy"),
    (lambda: tftsim.simulate(PICTURE, out=(OUT.astype(float), OUT.copy())), TypeError,
     "perceived must be an array of uint8, not of float64"),
    (lambda: tftsim.simulate(PICTURE, out=(OUT[:50], OUT.copy())), ValueError,
     r"picture's shape \(100, 200, 3\), not \(50, 200, 3\)"),
    (lambda: tftsim.simulate(PICTURE, out=(OUT.copy(), numpy.asfortranarray(OUT))), ValueError,
     "displayed must be C-contiguous"),
    (lambda: tftsim.simulate(PICTURE, out=(READ_ONLY, OUT.copy())), ValueError,
     "perceived must be writable"),
    (lambda: tftsim.simulate(PICTURE, out=(OUT, OUT)), ValueError, "do not overlap"),
    (lambda: tftsim.simulate(PICTURE, out=(TWO_PICTURES[:100], TWO_PICTURES[50:150])), ValueError,
     "do not overlap"),
    (lambda: tftsim.simulate([[0, 0, 0]]), TypeError, "numpy array of uint8 .*not list"),
    (lambda: tftsim.simulate(PICTURE.astype(float)), TypeError, "not an array of float64"),
    (lambda: tftsim.simulate(PICTURE[:, :, :2]), ValueError, r"shape \(height, width, 3\)"),
    (lambda: tftsim.simulate(numpy.zeros((100, 200, 5), numpy.uint8)), ValueError, "5"),
    (lambda: tftsim.simulate(PICTURE[0, :, 0]), ValueError,
     r"\(height, width\) for grey, \(height, width, 3\) or \(height, width, 4\), not of shape"),
    (lambda: tftsim.simulate(PICTURE[:, :, 0].astype(numpy.int16)), TypeError,
     "not an array of int16"),
    (lambda: tftsim.simulate(PICTURE[:, :, 0], out=(OUT, OUT.copy())), ValueError,
     r"picture's shape \(100, 200\), not \(100, 200, 3\)"),
    (lambda: tftsim.write_picture("out.png", numpy.zeros((4, 5, 4), numpy.uint32)), TypeError,
     "uint32"),
    (lambda: tftsim.simulate(numpy.zeros((0, 200, 3), numpy.uint8)), ValueError, "no pixels"),
    (lambda: tftsim.simulate(PICTURE, speed=0), ValueError, "speed must be a whole number 1..10"),
    (lambda: tftsim.simulate(PICTURE, speed=1001), ValueError, "1..1000, not 1001"),
    (lambda: tftsim.simulate(PICTURE, speed=201), ValueError, "at most the picture's width, 200"),
    (lambda: tftsim.simulate(PICTURE, speed=2**70), ValueError, "speed"),
    (lambda: tftsim.simulate(numpy.zeros((16385, 1, 3), numpy.uint8)), ValueError, "16384"),
    (lambda: tftsim.report(speed=1001), ValueError, "1..1000, not 1001"),
    (lambda: tftsim.report(direction="down"), ValueError, "edges move right.*leave out direction"),
    (lambda: tftsim.simulate(PICTURE, speed=5.0), TypeError, "not float"),
    (lambda: tftsim.simulate(PICTURE, speed=True), TypeError, "not bool"),
    (lambda: tftsim.simulate(PICTURE, speed="5"), TypeError, "not str"),
    (lambda: tftsim.simulate(PICTURE, gray_gray=2), ValueError, "gray_gray .* 3..12"),
    (lambda: tftsim.simulate(PICTURE, black_gray=12), ValueError, "black_gray .* 2..11"),
    (lambda: tftsim.simulate(PICTURE, overdrive=401), ValueError, "overdrive .* 0..400"),
    (lambda: tftsim.simulate(PICTURE, duty=0.5), ValueError, "duty must be a percentage 1..100"),
    (lambda: tftsim.simulate(PICTURE, duty=float("nan")), ValueError, "duty"),
    (lambda: tftsim.simulate(PICTURE, duty="50"), TypeError, "duty .* not str"),
    (lambda: tftsim.simulate(PICTURE, gamma=0.5), ValueError, r"gamma .* 1\.\.3, srgb or none"),
    (lambda: tftsim.simulate(PICTURE, gamma="sRGB"), ValueError, "not 'sRGB'"),
    (lambda: tftsim.simulate(PICTURE, "fast"), TypeError, "tftsim.Setting or None"),
    (lambda: tftsim.Setting(speed=0), ValueError, "speed"),
    (lambda: tftsim.simulate(PICTURE, direction="sideways"), ValueError,
     "direction must be 'right', 'left', 'down' or 'up', not 'sideways'"),
    (lambda: tftsim.simulate(PICTURE, direction=2), TypeError, "direction .* not int"),
    (lambda: tftsim.simulate(PICTURE, speed=101, direction="down"), ValueError,
     "speed must be at most the picture's height, 100, when it moves down, not 101"),
    (lambda: tftsim.simulate(PICTURE, direction="left", strobe_phase=50), ValueError,
     "the strobe phase needs the picture moving right"),
    (lambda: tftsim.simulate(PICTURE, direction="down", gamma=2.2), ValueError,
     "the gamma needs the picture moving right"),
    (lambda: tftsim.simulate(PICTURE, gamma="srgb", strobe_phase=50), ValueError,
     "the gamma and the strobe phase cannot be given together"),
    (lambda: tftsim.report(gamma=2.2, strobe_phase=50), ValueError,
     "the gamma and the strobe phase cannot be given together"),
    (lambda: tftsim.Setting(5), TypeError, "incompatible"),
    (lambda: setattr(tftsim.Setting(), "duty", 101), ValueError, "duty"),
    (lambda: tftsim.transition_table(gray_gray=13), ValueError, "gray_gray"),
    (lambda: tftsim.report(threshold=50), ValueError, "threshold .* under 50"),
    (lambda: tftsim.report(threshold=0), ValueError, "threshold"),
    (lambda: tftsim.report(tolerance=26), ValueError, "tolerance .* 1..25"),
    (lambda: tftsim.report(threshold=5, tolerance=5), ValueError, "cannot be used together"),
    (lambda: tftsim.report(refresh_rate=0), ValueError, "refresh_rate"),
    # Below 1 Hz a frame's milliseconds outgrow what JSON holds.
    (lambda: tftsim.report(refresh_rate=5e-324), ValueError,
     r"refresh_rate must be a frequency in Hz, 1\.\.1000, not 5e-324"),
    (lambda: tftsim.report(refresh_rate=0.999), ValueError, r"1\.\.1000, not 0\.999"),
    (lambda: tftsim.match(MEASURED, refresh_rate=0.5), ValueError, r"1\.\.1000, not 0\.5"),
    (lambda: tftsim.report(all_settings=True, gray_gray=5), ValueError, "leave out gray_gray"),
    (lambda: tftsim.read_picture(PICTURES / "none.bmp"), FileNotFoundError, "File not found"),
    (lambda: tftsim.read_picture(PICTURES), IsADirectoryError, "it is a folder"),
    (lambda: tftsim.read_picture(3), TypeError, "str or os.PathLike"),
    (lambda: tftsim.load_panel(PICTURES / "none.json"), FileNotFoundError, "none.json"),
    (lambda: tftsim.load_panel(PICTURES / "1.bmp"), tftsim.PanelError, "1.bmp"),
    (lambda: tftsim.Setting(panel="office.json"), TypeError, "tftsim.Panel"),
    (lambda: tftsim.match(PICTURES / "none.csv"), FileNotFoundError, "none.csv"),
    (lambda: tftsim.match(PICTURES / "1.bmp"), tftsim.MeasurementError, "1.bmp"),
    (lambda: tftsim.match(3), TypeError, "measured must be a str or os.PathLike"),
    (lambda: tftsim.match(MEASURED, threshold=5, tolerance=5), ValueError, "together"),
    (lambda: tftsim.match(MEASURED, refresh_rate=120), ValueError, "disagrees .* 60"),
    (lambda: tftsim.match(MEASURED, threshold=3), ValueError, "threshold disagrees"),
    (lambda: tftsim.match(MEASURED, name=5), TypeError, "name must be a str"),
    (lambda: tftsim.simulate(PICTURE, panel=3), TypeError, "panel must be a tftsim.Panel"),
    (lambda: tftsim.read_picture(PICTURES / "1.bmp", fit="stretch"), ValueError, "'cover'"),
    (lambda: tftsim.read_picture(PICTURES / "1.bmp", size=(0, 10)), ValueError, "width in size"),
    (lambda: tftsim.read_picture(PICTURES / "1.bmp", size=(9000, 9000)), ValueError, "large"),
    (lambda: tftsim.read_picture(PICTURES / "1.bmp", size="200x100"), TypeError, "size"),
    (lambda: tftsim.write_picture("out.jpg", PICTURE), ValueError, r"\.bmp or \.png"),
    (lambda: tftsim.write_picture("/nonexistent/out.png", PICTURE), OSError, "Invalid filename"),
    (lambda: tftsim.write_picture("out.png", PICTURE[:, :, :2]), ValueError, r"\(height, width"),
    (lambda: tftsim.picture_bytes(PICTURE, "gif"), ValueError, "'png' or 'bmp'"),
    (lambda: tftsim.picture_bytes(PICTURE, compression="best"), ValueError, "'default' or 'fast'"),
    (lambda: tftsim.picture_bytes(PICTURE, compression=9), TypeError, "'default' or 'fast'"),
    (lambda: tftsim.set_run_threads(0), ValueError, "count must be a whole number 1..4096"),
    (lambda: tftsim.simulate(PICTURE, threads=0), ValueError,
     "threads must be a whole number 1..4096, not 0"),
    (lambda: tftsim.simulate(PICTURE, threads=2.0), TypeError, "threads must be a whole number"),
    (lambda: tftsim.psnr(PICTURE, PICTURE[:, :100]), ValueError,
     r"b must be of a's shape, \(100, 200, 3\), not \(100, 100, 3\)"),
    (lambda: tftsim.mean_absolute_difference(PICTURE.astype(float), PICTURE), TypeError,
     "a must be a numpy array of uint8 .* float64"),
    (lambda: tftsim.mean_absolute_difference(PICTURE, [[0, 0, 0]]), TypeError,
     "b must be a numpy array of uint8 .*not list"),
    (lambda: tftsim.mad_source_aligned(PICTURE, PICTURE, 201), ValueError,
     "speed must be a whole number 1..200, not 201"),
    (lambda: tftsim.psnr_source_aligned(PICTURE, PICTURE[:50], 3), ValueError,
     r"perceived must be of source's shape"),
    (lambda: tftsim.ssim_source_aligned(PICTURE, PICTURE, 2.0), TypeError, "speed must be"),
    (lambda: tftsim.ssim(PICTURE[:10, :30], PICTURE[:10, :30]), ValueError,
     "at least 11 x 11 pixels, its window, not 30 x 10"),
    (lambda: tftsim.ssim(PICTURE, PICTURE.astype(float)), TypeError, "b must be a numpy array"),
    (lambda: tftsim.write_file("/nonexistent/out.csv", b""), OSError, "Invalid filename"),
    (lambda: tftsim.write_file("out.csv", "text"), TypeError, "data must be bytes .* not str"),
    (lambda: tftsim.write_file(3, b""), TypeError, "file must be a str or os.PathLike"),
    (lambda: tftsim.write_file("out.csv\0x", b""), ValueError, "file must be .* without NUL"),
    # The C library would open the name up to the NUL.
    # Refused before any file is opened, so a short name shows the whole message.
    (lambda: tftsim.read_picture("3.bmp\0junk"), ValueError,
     r"file must be a path without NUL characters, not '3\.bmp\\x00junk'"),
    (lambda: tftsim.write_picture("out.png\0.bmp", PICTURE), ValueError, "without NUL"),
    (lambda: tftsim.load_panel(Path("office.json\0x")), ValueError, "file must be .* without NUL"),
    (lambda: tftsim.match(f"{MEASURED}\0"), ValueError, "measured must be .* without NUL"),
]


@pytest.mark.parametrize("call, error, message", ERRORS,
                         ids=[f"{error.__name__} {message}" for _, error, message in ERRORS])
def test_bad_arguments_raise_errors_that_say_what_was_expected(call, error, message):
    with pytest.raises(error, match=message):
        call()


# A panel file is JSON to its end, and a message shows what it quotes escaped, whole and on one
# line, as the programs show it.
@pytest.mark.parametrize("text, message", [
    (b'{"gray_response":0.9,"black_response":0.7}\0garbage',
     "the file is not valid JSON (line 1, column 43)"),
    (b'{"gray_gray":7,"black_gray":8,"a\\u0000b\\nc":1}',
     r"unknown field 'a\x00b\nc'; a panel has"),
])
def test_a_panel_file_with_control_characters_is_refused_in_one_whole_line(tmp_path, text,
                                                                            message):
    path = tmp_path / "odd.json"
    path.write_bytes(text)
    with pytest.raises(tftsim.PanelError) as refused:
        tftsim.load_panel(path)
    assert str(refused.value).startswith(f"cannot read panel {path}: {message}")
    assert not any(ord(c) < 0x20 for c in str(refused.value))


# The interpreter's own SIGINT handler, which raises KeyboardInterrupt, stays after a write.
def test_a_write_leaves_the_interpreter_s_interrupt_to_it(tmp_path):
    tftsim.write_picture(tmp_path / "out.png", PICTURE)
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out.png"]


def test_every_name_is_documented_and_in_the_stubs():
    stubs = ast.parse((Path(tftsim.__file__).parent / "__init__.pyi").read_text())
    stubbed = {node.name for node in stubs.body if isinstance(node, (ast.FunctionDef,
                                                                       ast.ClassDef))}
    assert set(tftsim.__all__) <= stubbed
    for name in tftsim.__all__:
        assert len(getattr(tftsim, name).__doc__ or "") > 40, name


# A call of a function or a method with a keyword it does not take, and what it says.
UNKNOWN_KEYWORDS = [
    (lambda: tftsim.simulate(PICTURE, bogus=1), "simulate() got an unexpected keyword argument "
     "'bogus'; its keywords are picture, setting, speed, gray_gray, black_gray, overdrive, duty, "
     "refresh_rate, direction, scan_out, strobe_phase, gamma, overdrive_mode, panel"),
    (lambda: tftsim.report(treshold=5, speed=3), "report() got an unexpected keyword argument "
     "'treshold'; its keywords are setting, speed, "),
    (lambda: tftsim.Setting(speed=3, bogus=1, spead=2), "tftsim.Setting() got unexpected keyword "
     "arguments 'bogus', 'spead'; its keywords are speed, gray_gray, black_gray, overdrive, duty, "
     "refresh_rate, direction, scan_out, strobe_phase, gamma, overdrive_mode, panel"),
    (lambda: tftsim.Setting().replace(dutty=50), "Setting.replace() got an unexpected keyword "
     "argument 'dutty'; its keywords are speed, "),
    (lambda: tftsim.match(MEASURED, rate=60), "match() got an unexpected keyword argument 'rate'; "
     "its keywords are measured, refresh_rate, threshold, tolerance, name"),
    (lambda: tftsim.picture_bytes(PICTURE, fast=True), "picture_bytes() got an unexpected "
     "keyword argument 'fast'; its keywords are picture, format, compression"),
    (lambda: tftsim.Setting() == tftsim.Setting().__eq__(x=1), "Setting.__eq__() got an "
     "unexpected keyword argument 'x'; it takes no keywords"),
]


@pytest.mark.parametrize("call, message", UNKNOWN_KEYWORDS,
                         ids=[message.split("(")[0] for _, message in UNKNOWN_KEYWORDS])
def test_an_unknown_keyword_is_named_with_the_known_ones(call, message):
    with pytest.raises(TypeError) as raised:
        call()
    assert str(raised.value).startswith(message)
    assert "\n" not in str(raised.value)


def test_arguments_that_fit_no_binding_are_shown_by_their_types_not_their_values():
    with pytest.raises(TypeError) as raised:
        tftsim.simulate(PICTURE, None, 5)  # a whole picture, not 30 lines of its values
    assert str(raised.value) == "simulate() takes from 1 to 2 positional arguments but 3 were given"
    with pytest.raises(TypeError) as raised:
        tftsim._tftsim.simulate(PICTURE, None, 5)
    assert "simulate(): incompatible function arguments" in str(raised.value)
    assert str(raised.value).endswith("\nInvoked with: numpy.ndarray, NoneType, int")
    with pytest.raises(TypeError, match=r"Invoked with: int$"):
        tftsim.Setting(5)


def empty_uses(cls):
    """Each way of using an object of the class: its properties, read and (where they may be)
    written, and its methods, called with nothing and with one more object of its kind."""
    uses = [("repr", repr), ("str", str)]
    for name, member in vars(cls).items():
        if isinstance(member, property):
            uses.append((name, lambda o, name=name: getattr(o, name)))
            if member.fset is not None:
                uses.append((f"{name}=", lambda o, name=name: setattr(o, name, 1)))
        elif callable(member) and name not in ("__new__", "__init__", "__setstate__"):
            uses.append((name, lambda o, name=name: getattr(o, name)()))
            uses.append((f"{name}(o)", lambda o, name=name: getattr(o, name)(o)))
    return uses


CLASSES = [value for value in vars(tftsim._tftsim).values()
           if isinstance(value, type) and not issubclass(value, BaseException)]


@pytest.mark.parametrize("cls", CLASSES, ids=[cls.__name__ for cls in CLASSES])
def test_an_object_made_by_new_alone_refuses_every_use(cls):
    empty = cls.__new__(cls)
    refused = []
    for name, use in empty_uses(cls):
        with pytest.raises(TypeError) as raised:
            use(empty)
        refused.append(name) if "made by __new__ without __init__" in str(raised.value) else None
    assert {"repr", *(name for name, member in vars(cls).items() if isinstance(member, property))
            } <= set(refused)
    assert str(pytest.raises(TypeError, repr, empty).value) == (
        f"this tftsim.{cls.__name__} was made by __new__ without __init__ and holds nothing: "
        f"make one as help(tftsim.{cls.__name__}) says")
    # Where it is given as an argument too.
    if cls is tftsim.Setting:
        pytest.raises(TypeError, tftsim.simulate, PICTURE, empty)
    if cls is tftsim.Panel:
        pytest.raises(TypeError, tftsim.Setting, panel=empty)


def test_pickles_still_go_through_new_and_a_state_that_is_not_one_is_a_value_error(tmp_path):
    panel = tftsim.load_panel(panel_file(tmp_path, name="Own", gray_response=0.9,
                                         black_response=0.7))
    setting = tftsim.Setting(speed=3, panel=panel)
    assert pickle.loads(pickle.dumps(panel)) == panel
    assert pickle.loads(pickle.dumps(setting)) == setting
    for cls, state in [(tftsim.Panel, 5), (tftsim.Panel, ()), (tftsim.Panel, (5,)),
                       (tftsim.Panel, ("garbage",)), (tftsim.Panel, ('{"gray_response": 2}',)),
                       (tftsim.Setting, 5), (tftsim.Setting, (1, 2)),
                       (tftsim.Setting, ("5", 7, 8, 0, 100.0, None, None, "")),
                       (tftsim.Setting, (5, 7, 8, 0, 100.0, "0.9", None, "")),
                       (tftsim.Setting, (5, 2, 8, 0, 100.0, None, None, ""))]:
        with pytest.raises(ValueError, match=f"pickled|{cls.__name__}|gray"):
            cls.__new__(cls).__setstate__(state)


def test_a_measurement_that_is_not_utf8_says_what_the_command_line_says(tmp_path):
    measured = tmp_path / "measured.csv"
    measured.write_bytes(b"from,to,response_ms\n0,255,12\n\xff,51,3\n")
    result = subprocess.run([program("tftsim-report"), "--match", measured], capture_output=True)
    assert result.returncode != 0
    line = result.stderr.decode("utf-8", "backslashreplace").rstrip("\n")
    with pytest.raises(tftsim.MeasurementError) as raised:
        tftsim.match(measured)
    assert str(raised.value) and line == f"tftsim-report: {raised.value}"
    assert str(raised.value).endswith("line 3: from must be a level 0..255, not '\\xff'")


def test_ctrl_c_stops_a_long_match_at_once(tmp_path):
    # 800 transitions: a search of several seconds, which Ctrl-C stopped only at its end.
    measured = tmp_path / "measured.csv"
    pairs = [(a, b) for a in range(0, 256, 5) for b in range(0, 256, 5) if a != b][:800]
    measured.write_text("from,to,response_ms\n" + "".join(
        f"{a},{b},{5 + abs(a - b) / 10}\n" for a, b in pairs))
    script = ("import sys, tftsim\nprint('matching', flush=True)\ntry:\n"
              "    tftsim.match(sys.argv[1])\nexcept KeyboardInterrupt:\n    sys.exit(130)\n")
    process = subprocess.Popen([sys.executable, "-c", script, measured], stdout=subprocess.PIPE,
                               preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    assert process.stdout.readline() == b"matching\n"
    time.sleep(0.3)  # well into the search
    process.send_signal(signal.SIGINT)
    sent = time.monotonic()
    assert process.wait(timeout=120) == 130
    assert time.monotonic() - sent < 2


# --- the table of settings: every row a keyword, a property, a line of help and of the stubs ---

ROWS = tftsim.setting_table()
# The functions and methods that take a setting's keywords.
TAKING_SETTINGS = [tftsim.simulate, tftsim.transition_table, tftsim.report, tftsim.Setting,
                   tftsim.Setting.replace]


def default_text(row):
    if row.default is None:  # a setting that is off unless given
        return "none"
    return str(row.default) if row.type in (int, str) or words(row) else f"{row.default:.15g}"


def words(row):
    """Whether a row of numbers takes words too, as the gamma's srgb and none."""
    return row.type is not str and isinstance(row.default, str)


def value_type(row):
    return row.type | str if words(row) else row.type


def taken_text(row):
    """What a row's messages and docstrings say it takes: its range, or a choice's names."""
    if row.type is not str:
        return row.range
    names = [f"'{name}'" for name in row.range.split("|")]
    return ", ".join(names[:-1]) + " or " + names[-1]


def documents(doc, row):
    """Whether a docstring gives the row's line: its keyword, its help (a property's with a
    capital), its range and its default."""
    words = " ".join(doc.split())
    expected = ("a whole number " if row.type is int else "" if row.type is str
                else "a (percentage|number) ")
    return re.search(rf"(^| ){row.keyword} {re.escape(row.help)}; {expected}"
                     rf"{re.escape(taken_text(row))}.*?\(default {re.escape(default_text(row))}\b",
                     words, re.IGNORECASE) is not None


def test_the_table_of_settings_is_the_programs_options():
    # The table is tftsim-render's: its help gives each option with its range.
    render_help = " ".join(run_program("tftsim-render", "--help").decode().split())
    for row in ROWS:
        if row.type is str:
            names = row.range.split("|")
            assert (names[0], names[-1]) == (row.lowest, row.highest) and row.default in names
        else:
            bounds = (row.lowest, row.highest) if row.type is int else (
                f"{row.lowest:.15g}", f"{row.highest:.15g}")
            assert row.range == "..".join(map(str, bounds)) + (
                ", srgb or none" if words(row) else "")
        assert type(row.lowest) is type(row.highest) is row.type
        # A default is in range, or None for a setting that is off unless given.
        if row.default is not None:
            assert words(row) or type(row.default) is row.type
            assert words(row) or row.type is str or row.lowest <= row.default <= row.highest
        assert f"{row.option} " in render_help and f"{row.help}, {row.range}" in render_help


@pytest.mark.parametrize("row", ROWS, ids=[row.keyword for row in ROWS])
def test_every_setting_is_a_keyword_a_property_and_a_line_of_every_docstring(row):
    for function in TAKING_SETTINGS:
        parameter = inspect.signature(function).parameters[row.keyword]
        assert (parameter.kind, parameter.default) == (inspect.Parameter.KEYWORD_ONLY, None)
        assert parameter.annotation == (value_type(row) | None)
        assert documents(function.__doc__, row), function.__name__
        assert "panel" in inspect.signature(function).parameters
    grid = inspect.signature(tftsim.setting_grid).parameters
    assert (row.keyword in grid) == row.listable
    if row.listable:
        assert grid[row.keyword].annotation == (Iterable[value_type(row)] | None)
        assert row.keyword in " ".join(tftsim.setting_grid.__doc__.split())
    # The property: the default, the type, a docstring with the range, a check on setting.
    setting = tftsim.Setting()
    assert getattr(setting, row.keyword) == row.default
    # A setting off unless given reads None until it is given.
    assert type(getattr(setting, row.keyword)) is type(row.default)
    doc = getattr(tftsim.Setting, row.keyword).__doc__
    assert documents(f"{row.keyword} {doc}", row)
    setattr(setting, row.keyword, row.highest)
    assert setting == tftsim.Setting(**{row.keyword: row.highest})
    below = row.lowest + "s" if row.type is str else row.lowest - 1
    taken = re.escape(taken_text(row))
    with pytest.raises(ValueError, match=f"^{row.keyword} must be .*{taken}, not "):
        setattr(setting, row.keyword, below)
    for function in (tftsim.Setting, tftsim.transition_table):
        with pytest.raises(ValueError, match=f"^{row.keyword} must be .*{taken}"):
            function(**{row.keyword: below})
    if not words(row):
        wrong, wrong_type = (0, "int") if row.type is str else (str(row.default), "str")
        with pytest.raises(TypeError, match=f"^{row.keyword} must be .*, not {wrong_type}"):
            tftsim.Setting(**{row.keyword: wrong})
    # Every value survives repr, pickle and replace.
    changed = tftsim.Setting().replace(**{row.keyword: row.highest})
    assert getattr(eval(repr(changed), {"tftsim": tftsim}), row.keyword) == row.highest
    assert pickle.loads(pickle.dumps(changed)) == changed
    assert f"{row.keyword}={row.highest!r}" in repr(changed)


def test_help_shows_real_signatures_with_the_ranges():
    for function in (*TAKING_SETTINGS, tftsim.setting_grid):
        text = pydoc.render_doc(function, renderer=pydoc.plaintext)
        assert "PyCapsule" not in text and ": object" not in text
        rows = [row for row in ROWS if row.listable or function is not tftsim.setting_grid]
        assert all(taken_text(row) in " ".join(text.split()) for row in rows)
    assert "panel: tftsim._tftsim.Panel | None = None" in str(inspect.signature(tftsim.simulate))
    # Every public function has a signature that inspect reads, with its types.
    for name in tftsim.__all__:
        value = getattr(tftsim, name)
        if inspect.isfunction(value):
            signature = inspect.signature(value)
            assert signature.return_annotation is not inspect.Signature.empty, name
            assert all(p.annotation is not inspect.Parameter.empty
                       for p in signature.parameters.values()), name
            assert value.__doc__ == getattr(tftsim._tftsim, name).__doc__, name
    assert "1..25" in tftsim.report.__doc__ and "under 50" in tftsim.report.__doc__


def stub_functions():
    """The stubs' functions and methods by name, with their keyword-only arguments' annotations."""
    stubs = ast.parse((Path(tftsim.__file__).parent / "__init__.pyi").read_text())
    functions, fields = {}, {}
    for node in stubs.body:
        body = node.body if isinstance(node, ast.ClassDef) else [node]
        prefix = node.name + "." if isinstance(node, ast.ClassDef) else ""
        for item in body:
            if isinstance(item, ast.FunctionDef):
                functions.setdefault(prefix + item.name, []).append(
                    {a.arg: ast.unparse(a.annotation) for a in item.args.kwonlyargs})
            elif isinstance(item, ast.AnnAssign) and prefix == "Setting.":
                fields[item.target.id] = ast.unparse(item.annotation)
    return functions, fields


def stub_type(row):
    """A row's type as the stubs name it: a setting whose values include words takes str too."""
    return row.type.__name__ + (" | str" if words(row) else "")


def test_the_stubs_name_every_setting_where_the_module_takes_it():
    functions, fields = stub_functions()
    for name in ("simulate", "transition_table", "report", "Setting.__init__", "Setting.replace"):
        for keywords in functions[name]:  # report has two overloads
            assert list(keywords)[:len(ROWS) + 1] == [row.keyword for row in ROWS] + ["panel"]
            for row in ROWS:
                assert keywords[row.keyword] == f"{stub_type(row)} | None", (name, row.keyword)
    for row in ROWS:
        assert fields[row.keyword] == stub_type(row) + (" | None" if row.default is None
                                                        else "")
        assert (functions["setting_grid"][0].get(row.keyword) ==
                (f"Iterable[{stub_type(row)}] | None" if row.listable else None))


# Pickled by the module before the table of settings: (speed, gray_gray, black_gray, overdrive,
# duty, gray_response, black_response, panel name), at protocol 4. A setting the table gains is
# at its default in them, and they keep their bytes.
EARLIER_PICKLES = [
    (b"\x80\x04\x95;\x00\x00\x00\x00\x00\x00\x00\x8c\x0etftsim._tftsim\x94\x8c\x07Setting\x94"
     b"\x93\x94)\x81\x94(K\tK\x0cK\x02K\x96G@B\xc0\x00\x00\x00\x00\x00NN\x8c\x00\x94t\x94b.",
     {"speed": 9, "gray_gray": 12, "black_gray": 2, "overdrive": 150, "duty": 37.5,
      "gray_response": None, "black_response": None, "panel_name": ""}),
    (b"\x80\x04\x95T\x00\x00\x00\x00\x00\x00\x00\x8c\x0etftsim._tftsim\x94\x8c\x07Setting\x94"
     b"\x93\x94)\x81\x94(K\x03K\x07K\x08K#G@Y\x00\x00\x00\x00\x00\x00G?\xee\x8f\\ \x00\x00\x00G"
     b"?\xe6ff`\x00\x00\x00\x8c\tOffice 27\x94t\x94b.",
     {"speed": 3, "gray_gray": 7, "black_gray": 8, "overdrive": 35, "duty": 100.0,
      "gray_response": float(numpy.float32(0.955)),
      "black_response": float(numpy.float32(0.7)), "panel_name": "Office 27"}),
]


@pytest.mark.parametrize("pickled, fields", EARLIER_PICKLES)
def test_earlier_pickles_read_and_pickles_keep_their_bytes(pickled, fields):
    setting = pickle.loads(pickled)
    assert {name: getattr(setting, name) for name in fields} == fields
    # A setting the table has gained since is at its default.
    assert all(getattr(setting, row.keyword) == row.default for row in ROWS
               if row.keyword not in fields)
    assert pickle.dumps(setting, protocol=4) == pickled
    with pytest.raises(ValueError, match="holds 8 values, or 9 .*, not 3"):
        tftsim.Setting.__new__(tftsim.Setting).__setstate__((5, 7, 8))
    with pytest.raises(ValueError, match="unknown here: brightness"):
        tftsim.Setting.__new__(tftsim.Setting).__setstate__(
            (5, 7, 8, 0, 100.0, None, None, "", {"brightness": 3}))


def office_panel(folder):
    return tftsim.load_panel(panel_file(folder, name="office", gray_response=0.955,
                                        black_response=0.7, overdrive_percent=35))


# base, panels, lists: the grid is the product of the lists in the table's order, whatever the
# order of the keywords.
GRIDS = [
    (None, False, {"duty": [100, 50], "speed": [2, 5], "black_gray": [8, 2]}),
    (None, False, {"speed": [1], "gray_gray": range(3, 6), "black_gray": (11, 2),
                   "overdrive": [0, 400], "duty": [1, 33.3]}),
    (tftsim.Setting(speed=9, gray_gray=4, duty=20), False, {"overdrive": [0, 100, 50]}),
    (None, False, {}),
    (None, True, {"overdrive": [0, 50], "speed": [1, 3]}),
    (None, True, {"speed": [4, 2]}),
]


@pytest.mark.parametrize("base, with_panels, lists", GRIDS)
def test_the_grid_is_the_product_of_the_lists_in_the_table_s_order(tmp_path, base, with_panels,
                                                                     lists):
    panels = [office_panel(tmp_path), tftsim.load_panel(panel_file(tmp_path, name="slow",
                                                                   gray_gray=12, black_gray=11))]
    axes = []  # (keyword, values) in the table's order, the panels where gray_gray stands
    for row in ROWS:
        if with_panels and row.replaced_by_panel:
            if not any(key == "panel" for key, _ in axes):
                axes.append(("panel", panels))
        elif row.keyword in lists:
            axes.append((row.keyword, list(lists[row.keyword])))
    expected = []
    for combination in itertools.product(*(values for _, values in axes)):
        given = dict(zip((key for key, _ in axes), combination))
        panel = given.pop("panel", None)
        setting = (base or tftsim.Setting()).replace(panel=panel) if panel else base
        expected.append((setting or tftsim.Setting()).replace(**given))
    grid = tftsim.setting_grid(base, panels if with_panels else None, **lists)
    assert grid == expected and len(grid) == math.prod(len(values) for _, values in axes)
    if with_panels and "overdrive" not in lists:
        assert {s.overdrive for s in grid} == {35, 0}  # each panel's own


def test_the_grid_refuses_what_a_keyword_refuses(tmp_path):
    panel = office_panel(tmp_path)
    for lists, error, message in [
        ({"speed": [5, 0]}, ValueError, "speed must be a whole number 1..1000, not 0"),
        ({"duty": [50, 101]}, ValueError, "duty must be a percentage 1..100, not 101"),
        ({"speed": [5.0]}, TypeError, "speed must be a whole number 1..1000, not float"),
        ({"speed": 5}, TypeError, "speed must be a list of values"),
        ({"speed": "5"}, TypeError, "speed must be a list of values"),
        ({"speed": []}, ValueError, "speed must be a list of at least one value"),
        ({"sped": [5]}, TypeError, "unexpected keyword argument 'sped'"),
        ({"panel": [panel]}, TypeError, "unexpected keyword argument 'panel'"),
    ]:
        with pytest.raises(error, match=message):
            tftsim.setting_grid(**lists)
    with pytest.raises(ValueError, match="leave out black_gray, or the panels"):
        tftsim.setting_grid(panels=[panel], black_gray=[2])
    with pytest.raises(ValueError, match="at least one tftsim.Panel"):
        tftsim.setting_grid(panels=[])
    with pytest.raises(TypeError, match="list of tftsim.Panel, not a list holding str"):
        tftsim.setting_grid(panels=["office.json"])
    with pytest.raises(TypeError, match="tftsim.Setting or None"):
        tftsim.setting_grid("fast")


def test_a_position_set_on_a_panel_s_setting_replaces_its_response(tmp_path):
    # As replace() does: the property and the keyword are one row of the table.
    setting = tftsim.Setting(panel=office_panel(tmp_path))
    setting.black_gray = 2
    assert (setting.panel_name, setting.gray_response, setting.black_response) == (
        "", float(numpy.float32(0.955)), None)
    assert setting == tftsim.Setting(panel=office_panel(tmp_path)).replace(black_gray=2)


def test_an_unknown_keyword_is_a_type_error_naming_it():
    for call in (lambda: tftsim.simulate(PICTURE, sped=3), lambda: tftsim.Setting(sped=3),
                 lambda: tftsim.Setting().replace(sped=3), lambda: tftsim.report(sped=3),
                 lambda: tftsim.transition_table(sped=3)):
        with pytest.raises(TypeError, match="'sped'"):
            call()


# The speed in pixels per second, in place of speed=: keywords with it, the same with the speed
# it resolves to at the run's rate (the refresh rate given, else a panel's own, else 60).
PER_SECOND = [
    ({"pixels_per_second": 300}, {"speed": 5}),
    ({"pixels_per_second": 960, "refresh_rate": 120}, {"speed": 8, "refresh_rate": 120}),
    # 16 x 59.94 is 959.04 though the quotient's last bit may differ.
    ({"pixels_per_second": 959.04, "refresh_rate": 59.94}, {"speed": 16, "refresh_rate": 59.94}),
    ({"pixels_per_second": 1152, "panel": "office144"}, {"speed": 8, "panel": "office144"}),
    ({"pixels_per_second": 480, "panel": "office144", "refresh_rate": 60},
     {"speed": 8, "panel": "office144", "refresh_rate": 60}),
    ({"pixels_per_second": 180, "gray_gray": 11, "duty": 50}, {"speed": 3, "gray_gray": 11,
                                                               "duty": 50}),
]


def office144(folder):
    return tftsim.load_panel(panel_file(folder, name="office144", gray_response=0.955,
                                        black_response=0.7, refresh_rate_hz=144))


def with_panel(keywords, folder):
    return {key: office144(folder) if value == "office144" else value
            for key, value in keywords.items()}


@pytest.mark.parametrize("per_second, by_speed", PER_SECOND)
def test_pixels_per_second_is_the_speed_at_the_run_s_rate(tmp_path, sample, per_second,
                                                         by_speed):
    per_second, by_speed = with_panel(per_second, tmp_path), with_panel(by_speed, tmp_path)
    assert tftsim.Setting(**per_second) == tftsim.Setting(**by_speed)
    assert tftsim.Setting().replace(**per_second) == tftsim.Setting(**by_speed)
    for run, expected in zip(tftsim.simulate(sample(3), **per_second),
                             tftsim.simulate(sample(3), **by_speed)):
        numpy.testing.assert_array_equal(run, expected)
    assert tftsim.report(**per_second) == tftsim.report(**by_speed)
    numpy.testing.assert_array_equal(tftsim.transition_table(**per_second),
                                     tftsim.transition_table(**by_speed))
    # The property gives it back, and sets the speed alike.
    setting = tftsim.Setting(**by_speed)
    assert setting.pixels_per_second == pytest.approx(per_second["pixels_per_second"])
    setting.speed = 1
    setting.pixels_per_second = per_second["pixels_per_second"]
    assert setting == tftsim.Setting(**by_speed)


def test_pixels_per_second_gives_tftsim_render_s_picture(tmp_path, sample):
    run_program("tftsim-render", "--pixels-per-second", 1008, "--refresh-rate", 144,
                PICTURES / "6.bmp", tmp_path / "p.bmp")
    perceived = tftsim.simulate(sample(6), pixels_per_second=1008, refresh_rate=144).perceived
    numpy.testing.assert_array_equal(perceived, bmp_pixels((tmp_path / "p.bmp").read_bytes()))
    assert (perceived != tftsim.simulate(sample(6), speed=6, refresh_rate=144).perceived).any()


# What a speed in pixels per second that is not whole pixels per frame says: the same as the
# command line, naming the two nearest whole speeds and their pixels per second.
PER_SECOND_ERRORS = [
    ({"pixels_per_second": 960, "refresh_rate": 144}, ValueError,
     "960 pixels per second is 6.67 pixels per frame at 144 Hz; the model moves whole pixels: "
     "--speed 6 (864 px/s) or --speed 7 (1008 px/s)"),
    ({"pixels_per_second": 960, "panel": "office144"}, ValueError,
     "960 pixels per second is 6.67 pixels per frame at 144 Hz; the model moves whole pixels: "
     "--speed 6 (864 px/s) or --speed 7 (1008 px/s)"),
    ({"pixels_per_second": 1000, "refresh_rate": 59.94}, ValueError,
     "1000 pixels per second is 16.68 pixels per frame at 59.94 Hz; the model moves whole "
     "pixels: --speed 16 (959.04 px/s) or --speed 17 (1018.98 px/s)"),
    ({"pixels_per_second": 30}, ValueError,
     "30 pixels per second is 0.5 pixels per frame at 60 Hz; the model moves whole pixels: "
     "--speed 1 (60 px/s) at the least"),
    ({"pixels_per_second": 120000}, ValueError,
     "pixels_per_second 120000 is 2000 pixels per frame at 60 Hz; the speed must be 1..1000"),
    ({"pixels_per_second": 300, "speed": 5}, ValueError,
     "pixels_per_second gives the speed; leave out speed"),
    ({"pixels_per_second": 0}, ValueError,
     "pixels_per_second must be a number of pixels per second over 0, not 0"),
    ({"pixels_per_second": "960"}, TypeError,
     "pixels_per_second must be a number of pixels per second over 0, not str"),
]


@pytest.mark.parametrize("keywords, error, message", PER_SECOND_ERRORS,
                         ids=[message.split(";")[0] for _, _, message in PER_SECOND_ERRORS])
def test_pixels_per_second_that_is_no_whole_speed_names_the_nearest(tmp_path, keywords, error,
                                                                    message):
    keywords = with_panel(keywords, tmp_path)
    for call in (tftsim.Setting, tftsim.Setting().replace, tftsim.transition_table,
                 tftsim.report, lambda **k: tftsim.simulate(PICTURE, **k)):
        with pytest.raises(error) as raised:
            call(**keywords)
        assert str(raised.value) == message, call
    if "speed" not in keywords:
        # The property refuses it alike, at the setting's rate.
        setting = tftsim.Setting(**{k: v for k, v in keywords.items() if k != "pixels_per_second"})
        with pytest.raises(error) as raised:
            setting.pixels_per_second = keywords["pixels_per_second"]
        assert str(raised.value) == message


# Lists of pixels per second: each combination's speed at its own rate, in the grid's order.
GRIDS_PER_SECOND = [
    ({"pixels_per_second": [480, 960], "refresh_rate": [60, 120]},
     [(8, 60), (4, 120), (16, 60), (8, 120)]),
    ({"pixels_per_second": [1440], "duty": [100, 50]}, [(24, 60), (24, 60)]),
]


@pytest.mark.parametrize("lists, speeds_and_rates", GRIDS_PER_SECOND)
def test_the_grid_takes_pixels_per_second_at_each_combination_s_rate(lists, speeds_and_rates):
    grid = tftsim.setting_grid(**lists)
    assert [(s.speed, s.refresh_rate) for s in grid] == speeds_and_rates
    by_speed = {**lists, "speed": sorted({speed for speed, _ in speeds_and_rates})}
    del by_speed["pixels_per_second"]
    assert set(grid) <= set(tftsim.setting_grid(**by_speed))
    assert [s.pixels_per_second for s in grid] == [
        float(pps) for pps in lists["pixels_per_second"]
        for _ in range(len(grid) // len(lists["pixels_per_second"]))]


def test_the_grid_takes_pixels_per_second_at_each_panel_s_rate(tmp_path):
    panels = [office144(tmp_path), office_panel(tmp_path)]  # at 144 Hz, and at 60 Hz
    grid = tftsim.setting_grid(panels=panels, pixels_per_second=[720, 1440])
    assert [(s.speed, s.panel_name) for s in grid] == [
        (5, "office144"), (12, "office"), (10, "office144"), (24, "office")]
    for lists, error, message in [
        ({"pixels_per_second": [960], "refresh_rate": [60, 144]}, ValueError,
         "960 pixels per second is 6.67 pixels per frame at 144 Hz"),
        ({"pixels_per_second": [960], "speed": [5]}, ValueError,
         "pixels_per_second gives the speeds; leave out speed"),
        ({"pixels_per_second": []}, ValueError, "pixels_per_second must be a list of at least one"),
        ({"pixels_per_second": 960}, TypeError, "pixels_per_second must be a list of values"),
        ({"pixels_per_second": [960, -1]}, ValueError,
         "pixels_per_second must be a number of pixels per second over 0, not -1"),
    ]:
        with pytest.raises(error, match=re.escape(message)):
            tftsim.setting_grid(**lists)


def test_pixels_per_second_is_a_keyword_of_every_signature_docstring_and_stub():
    functions, fields = stub_functions()
    for function in (*TAKING_SETTINGS, tftsim.setting_grid):
        parameter = inspect.signature(function).parameters["pixels_per_second"]
        assert (parameter.kind, parameter.default) == (inspect.Parameter.KEYWORD_ONLY, None)
        listed = function is tftsim.setting_grid
        assert parameter.annotation == ((Iterable[float] if listed else float) | None)
        words = " ".join(function.__doc__.split())
        assert re.search(r"(^| )pixels_per_second the speed in pixels per second, in place of "
                         r"speed: .*two nearest whole speeds", words), function.__name__
    for name in ("simulate", "transition_table", "report", "Setting.__init__", "Setting.replace"):
        for keywords in functions[name]:
            assert keywords["pixels_per_second"] == "float | None", name
    assert functions["setting_grid"][0]["pixels_per_second"] == "Iterable[float] | None"
    assert fields["pixels_per_second"] == "float"
    assert "speed x refresh_rate" in tftsim.Setting.pixels_per_second.__doc__
