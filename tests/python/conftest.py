"""What the Python tests share: the sample pictures, the programs of this build and a literal
reader of the 24-bit BMP that tftsim-render writes, independent of the module under test."""

import os
import subprocess
from pathlib import Path

import numpy
import pytest

SOURCE = Path(os.environ.get("TFTSIM_SOURCE_DIR", Path(__file__).resolve().parents[2]))
PICTURES = SOURCE / "pictures"


def program(name):
    """A program of this build, as ctest names it in the environment."""
    path = os.environ.get(name.upper().replace("-", "_"))
    if not path:
        pytest.skip(f"the test needs {name}: ctest gives its path")
    return path


def run_program(name, *arguments, cwd=None):
    result = subprocess.run([program(name), *map(str, arguments)], cwd=cwd, capture_output=True,
                            env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
    assert result.returncode == 0, result.stderr.decode()
    return result.stdout


def bmp_pixels(data):
    """The pixels of an uncompressed 24-bit BMP, rows bottom-up and padded to 4 bytes, as an
    array of rows x columns x (red, green, blue)."""
    assert data[:2] == b"BM"
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    assert int.from_bytes(data[28:30], "little") == 24
    stride = (width * 3 + 3) // 4 * 4
    rows = numpy.frombuffer(data, numpy.uint8, stride * height, offset).reshape(height, stride)
    return rows[::-1, : width * 3].reshape(height, width, 3)[:, :, ::-1].copy()


@pytest.fixture(scope="session")
def sample():
    """Sample picture N as an array, read literally."""
    return lambda number: bmp_pixels((PICTURES / f"{number}.bmp").read_bytes())
