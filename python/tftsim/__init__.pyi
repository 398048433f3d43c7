# Type stubs of the tftsim module, for editors and type checkers.
import os
from typing import Any, Iterator, Literal, overload

import numpy
import numpy.typing

__version__: str

Picture = numpy.typing.NDArray[numpy.uint8]
_Path = str | os.PathLike[str]

class PictureError(ValueError): ...
class PanelError(ValueError): ...
class MeasurementError(ValueError): ...

class Panel:
    @property
    def name(self) -> str: ...
    @property
    def gray_response(self) -> float | None: ...
    @property
    def black_response(self) -> float | None: ...
    @property
    def gray_gray(self) -> int: ...
    @property
    def black_gray(self) -> int: ...
    @property
    def overdrive(self) -> int: ...
    @property
    def refresh_rate(self) -> float: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

def load_panel(file: _Path) -> Panel: ...
def match(
    measured: _Path,
    *,
    refresh_rate: float | None = ...,
    threshold: float | None = ...,
    tolerance: int | None = ...,
    name: str | None = ...,
) -> tuple[Panel, dict[str, Any]]: ...

class Setting:
    speed: int
    gray_gray: int
    black_gray: int
    overdrive: int
    duty: float
    @property
    def gray_response(self) -> float | None: ...
    @property
    def black_response(self) -> float | None: ...
    @property
    def panel_name(self) -> str: ...
    def __init__(
        self,
        *,
        speed: int | None = None,
        gray_gray: int | None = None,
        black_gray: int | None = None,
        overdrive: int | None = None,
        duty: float | None = None,
        panel: Panel | None = None,
    ) -> None: ...
    def replace(
        self,
        *,
        speed: int | None = None,
        gray_gray: int | None = None,
        black_gray: int | None = None,
        overdrive: int | None = None,
        duty: float | None = None,
        panel: Panel | None = None,
    ) -> Setting: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class Rendering:
    @property
    def perceived(self) -> Picture: ...
    @property
    def displayed(self) -> Picture: ...
    def __iter__(self) -> Iterator[Picture]: ...

def simulate(
    picture: Picture,
    setting: Setting | None = None,
    *,
    speed: int | None = None,
    gray_gray: int | None = None,
    black_gray: int | None = None,
    overdrive: int | None = None,
    duty: float | None = None,
    panel: Panel | None = None,
) -> Rendering: ...
def transition_table(
    setting: Setting | None = None,
    *,
    speed: int | None = None,
    gray_gray: int | None = None,
    black_gray: int | None = None,
    overdrive: int | None = None,
    duty: float | None = None,
    panel: Panel | None = None,
) -> Picture: ...
@overload
def report(
    setting: Setting | None = None,
    *,
    speed: int | None = None,
    gray_gray: int | None = None,
    black_gray: int | None = None,
    overdrive: int | None = None,
    duty: float | None = None,
    panel: Panel | None = None,
    refresh_rate: float | None = None,
    threshold: float | None = None,
    tolerance: int | None = None,
    all_settings: Literal[False] = False,
) -> dict[str, Any]: ...
@overload
def report(
    setting: Setting | None = None,
    *,
    speed: int | None = None,
    gray_gray: int | None = None,
    black_gray: int | None = None,
    overdrive: int | None = None,
    duty: float | None = None,
    panel: Panel | None = None,
    refresh_rate: float | None = None,
    threshold: float | None = None,
    tolerance: int | None = None,
    all_settings: Literal[True],
) -> list[dict[str, Any]]: ...
def read_picture(
    file: _Path,
    fit: Literal["top-left", "cover", "contain"] | None = None,
    size: tuple[int, int] | None = None,
) -> Picture: ...
def write_picture(file: _Path, picture: Picture) -> None: ...
def set_run_threads(count: Literal[1, 2]) -> None: ...
def picture_bytes(
    picture: Picture,
    format: Literal["png", "bmp"] = "png",
    *,
    compression: Literal["default", "fast"] = "default",
) -> bytes: ...
def mean_absolute_difference(a: Picture, b: Picture) -> float: ...
def psnr(a: Picture, b: Picture) -> float: ...
def write_file(file: _Path, data: bytes | bytearray | memoryview) -> None: ...
