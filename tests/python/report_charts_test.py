"""tftsim-report's charts for print: an SVG and a PDF that open and hold their text, told by the
file's name, and --figure-scale."""

import re
import xml.etree.ElementTree as ElementTree
import zlib

import pytest

import tftsim
from conftest import run_program

SVG = "{http://www.w3.org/2000/svg}"


def pdf_objects(data):
    """{number: (dictionary, stream)} of a PDF, each stream inflated where it says FlateDecode."""
    assert data.startswith(b"%PDF-1.") and data.rstrip().endswith(b"%%EOF")
    objects = {}
    for match in re.finditer(rb"(\d+) 0 obj(.*?)endobj", data, re.S):
        body, stream = match.group(2), None
        found = re.search(rb"stream\r?\n(.*)endstream", body, re.S)
        if found:
            stream = found.group(1)
            if b"/FlateDecode" in body[:found.start()]:
                stream = zlib.decompress(stream)
            body = body[:found.start()]
        objects[int(match.group(1))] = (body, stream)
    return objects


def unicode_map(cmap):
    """A ToUnicode CMap's codes and their text: its bfchar and bfrange entries."""
    codes = {}
    for block in re.findall(rb"beginbfchar(.*?)endbfchar", cmap, re.S):
        for code, text in re.findall(rb"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>", block):
            codes[int(code, 16)] = bytes.fromhex(text.decode()).decode("utf-16-be")
    for block in re.findall(rb"beginbfrange(.*?)endbfrange", cmap, re.S):
        for first, last, target in re.findall(
                rb"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(\[[^\]]*\]|<[0-9A-Fa-f]+>)", block):
            first, last = int(first, 16), int(last, 16)
            if target.startswith(b"["):
                texts = re.findall(rb"<([0-9A-Fa-f]+)>", target)
                for offset, text in enumerate(texts):
                    codes[first + offset] = bytes.fromhex(text.decode()).decode("utf-16-be")
            else:
                start = int(target[1:-1], 16)
                for code in range(first, last + 1):
                    codes[code] = chr(start + code - first)
    return codes


def pdf_text(data):
    """The text a PDF's pages show, glyph by glyph through each font's ToUnicode map."""
    objects = pdf_objects(data)
    fonts = {}  # a resource name: its codes
    for body, _ in objects.values():
        for block in re.findall(rb"/Font\s*<<(.*?)>>", body, re.S):
            for name, number in re.findall(rb"/(\w+)\s+(\d+) 0 R", block):
                font = objects[int(number)][0]
                mapping = re.search(rb"/ToUnicode (\d+) 0 R", font)
                if mapping:
                    fonts[name] = unicode_map(objects[int(mapping.group(1))][1])
    text, font = [], {}
    for body, stream in objects.values():
        if stream is None or b"Tj" not in stream:
            continue
        for name, glyphs in re.findall(rb"/(\w+) [\d.]+ Tf|<([0-9A-Fa-f]+)> Tj", stream):
            if name:
                font = fonts.get(name, {})
                continue
            text.extend(font.get(int(glyphs[i:i + 4], 16), "?") for i in range(0, len(glyphs), 4))
    return "".join(text)


def words(text):
    return re.sub(r"\s+", "", text)


@pytest.mark.parametrize("option, title", [
    ("--heatmap", "Panel response at Gray-Gray 7, Black-Gray 8, overdrive 50 %"),
    ("--edges", "Perceived moving edges at 5 px/frame"),
    ("--cad-heatmap", "Cumulative deviation (ms) at 60 Hz"),
])
def test_a_chart_for_print_is_an_svg_and_a_pdf_that_hold_its_text(tmp_path, option, title):
    run_program("tftsim-report", option, tmp_path / "chart.png", "--overdrive", "50")
    run_program("tftsim-report", option, tmp_path / "chart.SVG", "--overdrive", "50")
    run_program("tftsim-report", option, tmp_path / "chart.pdf", "--overdrive", "50",
                "--figure-scale", "2")
    picture = tftsim.read_picture(tmp_path / "chart.png")
    height, width = picture.shape[:2]

    svg = ElementTree.parse(tmp_path / "chart.SVG").getroot()
    assert svg.tag == f"{SVG}svg"
    assert svg.get("viewBox") == f"0 0 {width} {height}"
    shown = " ".join("".join(node.itertext()) for node in svg.iter(f"{SVG}text"))
    assert title in shown

    pdf = (tmp_path / "chart.pdf").read_bytes()
    # A pixel is 1/96 inch, so 3/4 of a point, here twice as large.
    box = re.search(rb"/MediaBox \[0 0 ([\d.]+) ([\d.]+)\]", pdf)
    assert (float(box.group(1)), float(box.group(2))) == (width * 1.5, height * 1.5)
    assert words(title) in words(pdf_text(pdf))


def test_the_figure_scale_draws_the_same_chart_larger(tmp_path):
    run_program("tftsim-report", "--heatmap", tmp_path / "one.png")
    run_program("tftsim-report", "--heatmap", tmp_path / "two.png", "--figure-scale", "2")
    one = tftsim.read_picture(tmp_path / "one.png")
    two = tftsim.read_picture(tmp_path / "two.png")
    assert two.shape == (2 * one.shape[0], 2 * one.shape[1], 3)
    # Each pixel the mean of its four: the same drawing, a little sharper.
    halved = two.reshape(one.shape[0], 2, one.shape[1], 2, 3).mean(axis=(1, 3))
    assert abs(halved - one).mean() < 4


def svg_texts(path):
    return ["".join(node.itertext()) for node in
            ElementTree.parse(path).getroot().iter(f"{SVG}text")]


@pytest.mark.parametrize("options, arguments, measured", [
    ([], {}, "of levels"),
    (["--gamma", "2.2", "--refresh-rate", "144", "--overdrive", "60"],
     {"gamma": 2.2, "refresh_rate": 144, "overdrive": 60},
     "of levels, with the eye adding light by gamma 2.2"),
    (["--gamma", "srgb", "--gray-gray", "11"], {"gamma": "srgb", "gray_gray": 11},
     "of levels, with the eye adding light by sRGB"),
])
def test_the_cad_heatmap_shows_each_transition_s_cad_titled_with_its_rate(tmp_path, options,
                                                                         arguments, measured):
    run_program("tftsim-report", "--cad-heatmap", tmp_path / "cad.svg", *options)
    report = tftsim.report(**arguments)
    texts = svg_texts(tmp_path / "cad.svg")
    assert f"Cumulative deviation (ms) at {report['refresh_rate_hz']:g} Hz" in texts
    assert any(measured in text for text in texts), texts
    # Every cell's value, as many times as the transitions have it, among the picture's texts.
    for transition in report["transitions"]:
        value = f"{transition['cad_ms']:.1f}"
        wanted = sum(f"{t['cad_ms']:.1f}" == value for t in report["transitions"])
        assert texts.count(value) >= wanted, (transition, value)
    summary = report["summary"]
    assert any(f"mean {summary['mean_cad_ms']:.1f} ms, best 10 % "
               f"{summary['best_10_percent_cad_ms']:.1f} ms" in text for text in texts)
