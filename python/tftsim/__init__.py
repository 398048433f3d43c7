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
read_picture, write_picture, picture_bytes
                picture files in the formats, sizes and fits of tftsim-render
Setting         one setting, as every function takes it
load_panel      a panel file, as Panel, for panel=... wherever a setting is taken
match           the panel that best follows a measured one, as tftsim-report --match finds it
set_run_threads how many threads a run takes: every core by default, or 1..
tftsim.sweep    many pictures and settings as Dask tasks: python3 -m tftsim.sweep --help

docs/python.md in the source tells the rest.
"""

from ._tftsim import (
    MeasurementError,
    Panel,
    PanelError,
    PictureError,
    Rendering,
    Setting,
    __version__,
    load_panel,
    match,
    picture_bytes,
    read_picture,
    report,
    set_run_threads,
    simulate,
    transition_table,
    write_picture,
)

__all__ = [
    "MeasurementError",
    "Panel",
    "PanelError",
    "PictureError",
    "Rendering",
    "Setting",
    "load_panel",
    "match",
    "picture_bytes",
    "read_picture",
    "report",
    "set_run_threads",
    "simulate",
    "transition_table",
    "write_picture",
]
