"""tftsim on NumPy arrays: the slow-panel model, its report and its picture files.

Pictures are numpy arrays of uint8 of shape (height, width, 3), rows by columns by red, green
and blue, as imaging libraries give them. Settings are a Setting or keyword arguments with the
command-line programs' defaults (speed=5, gray_gray=7, black_gray=8, overdrive=0, duty=100):

    >>> import tftsim
    >>> picture = tftsim.read_picture("pictures/3.bmp")
    >>> tftsim.simulate(picture, speed=8, black_gray=2).perceived.shape
    (100, 200, 3)

simulate        the perceived and the displayed pictures, as tftsim-render writes them
transition_table the panel's 256 x 256 table, target-major
report          the figures of tftsim-report --json, as a dict
report_by_refresh_rate
                the figures at each of a list of refresh rates, as --refresh-rate LIST gives them
read_picture, write_picture, picture_bytes
                picture files in the formats, sizes and fits of tftsim-render
mean_absolute_difference, psnr, ssim
                how far one picture is from another, as the sweep's CSV gives it
mad_source_aligned, psnr_source_aligned, ssim_source_aligned
                the same of the perceived picture against the source as the window shows it
write_file      bytes to a file, replaced atomically as the programs replace theirs
Setting         one setting, as every function takes it
setting_grid    every combination of lists of settings, in the order of the sheets and sweeps
setting_table   the table of settings: each one's keyword, option, range, default and help
load_panel      a panel file, as Panel, for panel=... wherever a setting is taken
match           the panel that best follows a measured one, as tftsim-report --match finds it
set_run_threads how many threads a run takes: every core by default, or any count from 1
tftsim.sweep    many pictures and settings as Dask tasks: python3 -m tftsim.sweep --help

docs/python.md in the source tells the rest.
"""

# The compiled module _tftsim holds everything; the functions here give its functions Python
# signatures (inspect.signature, help), with the settings' keywords, types and docstrings read
# from its table of settings, so that a setting added to the table is a keyword everywhere.

import functools
import inspect
import os
from collections.abc import Iterable
from typing import Any

import numpy

from . import _tftsim
from ._tftsim import (
    MeasurementError,
    Panel,
    PanelError,
    PictureError,
    Rendering,
    Setting,
    SettingRow,
    __version__,
)

__all__ = [
    "MeasurementError",
    "Panel",
    "PanelError",
    "PictureError",
    "Rendering",
    "Setting",
    "SettingRow",
    "load_panel",
    "mad_source_aligned",
    "match",
    "match_mean",
    "mean_absolute_difference",
    "picture_bytes",
    "psnr",
    "psnr_source_aligned",
    "read_picture",
    "report",
    "report_by_refresh_rate",
    "set_run_threads",
    "setting_grid",
    "setting_table",
    "simulate",
    "ssim",
    "ssim_source_aligned",
    "transition_table",
    "write_file",
    "write_picture",
]

_Path = str | os.PathLike


def _value_type(row):
    """What a row's values are: its type, and str too where its values include words."""
    return row.type | str if isinstance(row.default, str) else row.type


def _setting_parameters(lists=False):
    """The settings as keyword-only parameters in the table's order, each None unless given:
    every row, the panel and pixels_per_second, or for lists the rows that may be lists and
    pixels_per_second."""
    parameters = [
        inspect.Parameter(row.keyword, inspect.Parameter.KEYWORD_ONLY, default=None,
                          annotation=(Iterable[_value_type(row)] if lists else _value_type(row))
                          | None)
        for row in _tftsim.setting_table() if row.listable or not lists
    ]
    if not lists:
        parameters.append(inspect.Parameter("panel", inspect.Parameter.KEYWORD_ONLY,
                                            default=None, annotation=Panel | None))
    # The speed in pixels per second, in its place; after the table's, which keep their places.
    parameters.append(inspect.Parameter("pixels_per_second", inspect.Parameter.KEYWORD_ONLY,
                                        default=None,
                                        annotation=(Iterable[float] if lists else float) | None))
    return parameters


def _unknown_keywords(name, unknown, known):
    """The TypeError of a call with keywords the function does not take, naming the known."""
    quoted = ", ".join(f"'{keyword}'" for keyword in unknown)
    said = (f"unexpected keyword arguments {quoted}" if len(unknown) > 1
            else f"an unexpected keyword argument {quoted}")
    return TypeError(f"{name}() got {said}; "
                     + (f"its keywords are {', '.join(known)}" if known else "it takes no keywords"))


def _documented(function):
    """The function with the docstring of the compiled function of its name, refusing a keyword
    it does not take by naming the ones it does."""
    name = function.__name__
    known = []

    @functools.wraps(function)
    def checked(*arguments, **keywords):
        if not known:
            known.extend(p.name for p in inspect.signature(checked).parameters.values()
                         if p.kind not in (p.VAR_POSITIONAL, p.VAR_KEYWORD))
        unknown = [keyword for keyword in keywords if keyword not in known]
        if unknown:
            raise _unknown_keywords(name, unknown, known)
        return function(*arguments, **keywords)

    checked.__doc__ = getattr(_tftsim, name).__doc__
    return checked


def _taking_settings(lists=False):
    """The function's **settings shown as the settings' keywords: after its positional
    parameters, before its own keyword-only ones."""

    def decorate(function):
        signature = inspect.signature(function)
        own = [p for p in signature.parameters.values() if p.kind is not p.VAR_KEYWORD]
        positional = [p for p in own if p.kind is not p.KEYWORD_ONLY]
        keyword_only = [p for p in own if p.kind is p.KEYWORD_ONLY]
        function.__signature__ = signature.replace(
            parameters=positional + _setting_parameters(lists) + keyword_only)
        return _documented(function)

    return decorate


# The class takes the settings' keywords alone; replace() is given a Python signature in place.
Setting.__signature__ = inspect.Signature(_setting_parameters())
_compiled_replace = Setting.replace


def _replace(self, **settings) -> Setting:
    return _compiled_replace(self, **settings)


_replace.__name__ = "replace"
_replace.__qualname__ = "Setting.replace"
_replace.__doc__ = _compiled_replace.__doc__
_replace.__signature__ = inspect.signature(_replace).replace(parameters=[
    inspect.signature(_replace).parameters["self"], *_setting_parameters()])
Setting.replace = _replace


_MAX8, _MAX16 = 255, 65535


def _model_picture(picture):
    """The picture as the compiled functions take it, uint8 of (height, width) or
    (height, width, 3): a uint16 level v becomes round(v / 257), and (height, width, 4) is
    composed over white as read_picture composes a file's transparency, in one rounding:
    round((c * a + M * (M - a)) / (M * D)), M the channel maximum and D 257 for uint16, else 1.
    No exact half occurs, for the divisors are odd. Anything else is left to the compiled
    function's TypeError or ValueError."""
    if not isinstance(picture, numpy.ndarray) or picture.dtype not in (numpy.uint8, numpy.uint16):
        return picture
    wide = picture.dtype == numpy.uint16
    maximum, divisor = (_MAX16, 257) if wide else (_MAX8, 1)
    if picture.ndim == 3 and picture.shape[2] == 4:
        channels = picture[:, :, :3].astype(numpy.uint64)
        alpha = picture[:, :, 3:].astype(numpy.uint64)
        numerator = channels * alpha + maximum * (maximum - alpha)
        denominator = maximum * divisor
        return ((2 * numerator + denominator) // (2 * denominator)).astype(numpy.uint8)
    if wide:
        return ((2 * picture.astype(numpy.uint32) + 257) // 514).astype(numpy.uint8)
    return picture


@_taking_settings()
def simulate(picture: numpy.ndarray, setting: Setting | None = None, *,
             out: tuple[numpy.ndarray, numpy.ndarray] | None = None, threads: int | None = None,
             **settings) -> Rendering:
    return _tftsim.simulate(_model_picture(picture), setting, out=out, threads=threads,
                            **settings)


@_taking_settings()
def transition_table(setting: Setting | None = None, **settings) -> numpy.ndarray:
    return _tftsim.transition_table(setting, **settings)


@_taking_settings()
def report(setting: Setting | None = None, *, threshold: float | None = None,
           tolerance: int | None = None, all_settings: bool = False, best_phase: bool = False,
           **settings) -> dict[str, Any] | list[dict[str, Any]]:
    # refresh_rate is one of the settings, which the report's ms are at.
    return _tftsim.report(setting, threshold=threshold, tolerance=tolerance,
                          all_settings=all_settings, best_phase=best_phase, **settings)


@_taking_settings()
def report_by_refresh_rate(setting: Setting | None = None, *, refresh_rates: Iterable[float],
                           threshold: float | None = None, tolerance: int | None = None,
                           **settings) -> dict[str, Any]:
    # overdrive_mode may also be 'both', the rows of each mode.
    rates = (list(refresh_rates)
             if isinstance(refresh_rates, Iterable) and not isinstance(refresh_rates, (str, bytes))
             else refresh_rates)
    return _tftsim.report_by_refresh_rate(setting, refresh_rates=rates, threshold=threshold,
                                          tolerance=tolerance, **settings)


@_taking_settings(lists=True)
def setting_grid(base: Setting | None = None, panels: Iterable[Panel] | None = None,
                 **lists) -> list[Setting]:
    return _tftsim.setting_grid(base, panels, **lists)


@_documented
def setting_table() -> tuple[SettingRow, ...]:
    return _tftsim.setting_table()


@_documented
def load_panel(file: _Path) -> Panel:
    return _tftsim.load_panel(file)


@_documented
def match(measured: _Path, *, refresh_rate: float | None = None, threshold: float | None = None,
          tolerance: int | None = None, name: str | None = None) -> tuple[Panel, dict[str, Any]]:
    return _tftsim.match(measured, refresh_rate=refresh_rate, threshold=threshold,
                         tolerance=tolerance, name=name)


@_documented
def match_mean(ms: float, *, refresh_rate: float | None = None, threshold: float | None = None,
               tolerance: int | None = None) -> Panel:
    return _tftsim.match_mean(ms, refresh_rate=refresh_rate, threshold=threshold,
                              tolerance=tolerance)


@_documented
def read_picture(file: _Path, fit: str | None = None,
                 size: tuple[int, int] | None = None) -> numpy.ndarray:
    return _tftsim.read_picture(file, fit, size)


@_documented
def write_picture(file: _Path, picture: numpy.ndarray) -> None:
    return _tftsim.write_picture(file, _model_picture(picture))


@_documented
def picture_bytes(picture: numpy.ndarray, format: str = "png", *,
                  compression: str = "default") -> bytes:
    return _tftsim.picture_bytes(_model_picture(picture), format, compression=compression)


@_documented
def mean_absolute_difference(a: numpy.ndarray, b: numpy.ndarray) -> float:
    return _tftsim.mean_absolute_difference(a, b)


@_documented
def psnr(a: numpy.ndarray, b: numpy.ndarray) -> float:
    return _tftsim.psnr(a, b)


def _moving_right(source, perceived, direction):
    """The two pictures of a run in another direction as those of the right-moving run it is
    defined by: mirrored left to right (left), rows and columns exchanged (down), both (up)."""
    if direction == "right":
        return source, perceived
    if direction not in ("left", "down", "up"):
        raise ValueError(f"direction must be one of right, left, down, up, not {direction!r}")

    def turned(picture):
        picture = numpy.asarray(picture)
        if picture.ndim not in (2, 3):
            return picture  # the compiled function names what it takes
        if direction == "left":
            return numpy.ascontiguousarray(picture[:, ::-1])
        if direction == "up":
            picture = picture[::-1]
        return numpy.ascontiguousarray(picture.swapaxes(0, 1))

    return turned(source), turned(perceived)


@_documented
def mad_source_aligned(source: numpy.ndarray, perceived: numpy.ndarray, speed: int,
                       direction: str = "right") -> float:
    return _tftsim.mad_source_aligned(*_moving_right(source, perceived, direction), speed)


@_documented
def psnr_source_aligned(source: numpy.ndarray, perceived: numpy.ndarray, speed: int,
                        direction: str = "right") -> float:
    return _tftsim.psnr_source_aligned(*_moving_right(source, perceived, direction), speed)


@_documented
def ssim(a: numpy.ndarray, b: numpy.ndarray) -> float:
    return _tftsim.ssim(a, b)


@_documented
def ssim_source_aligned(source: numpy.ndarray, perceived: numpy.ndarray, speed: int,
                        direction: str = "right") -> float:
    return _tftsim.ssim_source_aligned(*_moving_right(source, perceived, direction), speed)


@_documented
def write_file(file: _Path, data: bytes) -> None:
    return _tftsim.write_file(file, data)


@_documented
def set_run_threads(count: int) -> None:
    return _tftsim.set_run_threads(count)
