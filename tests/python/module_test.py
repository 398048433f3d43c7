"""The module against the programs: simulate gives tftsim-render's bytes, transition_table its
--table, report tftsim-report's --json; the picture files; the errors every entry point raises."""

import ast
import json
import os
import pickle
import threading
import warnings
from pathlib import Path

import numpy
import pytest

import tftsim
from conftest import PICTURES, bmp_pixels, run_program

# picture, keyword arguments, and the same as tftsim-render's options
RUNS = [
    (1, {}),
    (3, {"speed": 8, "black_gray": 2}),
    (2, {"speed": 1, "gray_gray": 12, "black_gray": 11}),
    (4, {"speed": 5, "overdrive": 100}),
    (6, {"speed": 7, "duty": 37.5, "gray_gray": 4}),
    (9, {"speed": 10, "overdrive": 400, "duty": 20}),
]


def options_of(arguments):
    names = {"speed": "--speed", "gray_gray": "--gray-gray", "black_gray": "--black-gray",
             "overdrive": "--overdrive", "duty": "--duty"}
    return [text for key, value in arguments.items() for text in (names[key], value)]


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
]


@pytest.mark.parametrize("arguments, options", REPORTS)
def test_report_is_tftsim_report_s_json(arguments, options):
    expected = json.loads(run_program("tftsim-report", *options, "--json", "-"))
    assert tftsim.report(**arguments) == expected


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
    (lambda: tftsim.simulate(PICTURE[:, :, 0]), ValueError, r"shape \(height, width, 3\)"),
    (lambda: tftsim.simulate(numpy.zeros((100, 200, 4), numpy.uint8)), ValueError, "4"),
    (lambda: tftsim.simulate(numpy.zeros((0, 200, 3), numpy.uint8)), ValueError, "no pixels"),
    (lambda: tftsim.simulate(PICTURE, speed=0), ValueError, "speed must be a whole number 1..10"),
    (lambda: tftsim.simulate(PICTURE, speed=1001), ValueError, "1..1000, not 1001"),
    (lambda: tftsim.simulate(PICTURE, speed=201), ValueError, "at most the picture's width, 200"),
    (lambda: tftsim.simulate(PICTURE, speed=2**70), ValueError, "speed"),
    (lambda: tftsim.simulate(numpy.zeros((16385, 1, 3), numpy.uint8)), ValueError, "16384"),
    (lambda: tftsim.report(speed=11), ValueError, "1..10 for the report"),
    (lambda: tftsim.simulate(PICTURE, speed=5.0), TypeError, "not float"),
    (lambda: tftsim.simulate(PICTURE, speed=True), TypeError, "not bool"),
    (lambda: tftsim.simulate(PICTURE, speed="5"), TypeError, "not str"),
    (lambda: tftsim.simulate(PICTURE, gray_gray=2), ValueError, "gray_gray .* 3..12"),
    (lambda: tftsim.simulate(PICTURE, black_gray=12), ValueError, "black_gray .* 2..11"),
    (lambda: tftsim.simulate(PICTURE, overdrive=401), ValueError, "overdrive .* 0..400"),
    (lambda: tftsim.simulate(PICTURE, duty=0.5), ValueError, "duty must be a percentage 1..100"),
    (lambda: tftsim.simulate(PICTURE, duty=float("nan")), ValueError, "duty"),
    (lambda: tftsim.simulate(PICTURE, duty="50"), TypeError, "duty .* not str"),
    (lambda: tftsim.simulate(PICTURE, "fast"), TypeError, "tftsim.Setting or None"),
    (lambda: tftsim.Setting(speed=0), ValueError, "speed"),
    (lambda: tftsim.Setting(5), TypeError, "incompatible"),
    (lambda: setattr(tftsim.Setting(), "duty", 101), ValueError, "duty"),
    (lambda: tftsim.transition_table(gray_gray=13), ValueError, "gray_gray"),
    (lambda: tftsim.report(threshold=50), ValueError, "threshold .* under 50"),
    (lambda: tftsim.report(threshold=0), ValueError, "threshold"),
    (lambda: tftsim.report(tolerance=26), ValueError, "tolerance .* 1..25"),
    (lambda: tftsim.report(threshold=5, tolerance=5), ValueError, "cannot be used together"),
    (lambda: tftsim.report(refresh_rate=0), ValueError, "refresh_rate"),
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
]


@pytest.mark.parametrize("call, error, message", ERRORS,
                         ids=[f"{error.__name__} {message}" for _, error, message in ERRORS])
def test_bad_arguments_raise_errors_that_say_what_was_expected(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_every_name_is_documented_and_in_the_stubs():
    stubs = ast.parse((Path(tftsim.__file__).parent / "__init__.pyi").read_text())
    stubbed = {node.name for node in stubs.body if isinstance(node, (ast.FunctionDef,
                                                                       ast.ClassDef))}
    assert set(tftsim.__all__) <= stubbed
    for name in tftsim.__all__:
        assert len(getattr(tftsim, name).__doc__ or "") > 40, name
