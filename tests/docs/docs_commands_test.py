#!/usr/bin/python3
"""Runs every command that README.md and docs/*.md show, so that none of them goes stale.

How a document marks its commands (fenced code blocks in the Markdown source):

  ```sh       Every line is a command, run with bash; a line ending in a backslash goes on in
              the next, and a line starting with # is a comment. It must exit with status 0;
              what it writes is not compared.
  ```console  A line starting with "$ " is a command; the lines after it, up to the next "$ "
              line or the end of the block, are what it writes, standard output then standard
              error, compared line by line. A line "..." stands for any number of lines. It must
              exit with status 0 as well.
  others      ```text, a bare ``` and indented blocks are not run (output shown alone, file
              layouts). A line in one of them that starts with a program's name fails the test:
              a command belongs in a sh or console block.

The commands of one document run in order, in one temporary folder of their own, which holds:
  pictures/   a copy of the sample pictures (only those the repository holds: not a ~N.bmp that
              a Save wrote beside them)
  docs/       a copy of the pictures and files that the repository holds there, which a
              document may read, and shows and makes again
  src/app/desktop/
              empty, for the icons that a document makes again
  bin/, build/release/bin/, build/test/bin/
              the programs of this build, so that "tftsim-render" and
              "build/release/bin/tftsim-render" both run the program under test
  build/release/python/, build/test/python/
              the Python module of this build (--python-path), for commands that run python3
              with it on PYTHONPATH
  bench/python_bench.py
              the Python benchmark, which a document runs by hand
Nothing else is there: a document that uses a file of its own, such as a photograph, makes it
first, as a reader would. A command that writes a file the repository holds (docs/sheet.png,
pictures/3.bmp) writes it in the temporary folder, never over the committed file, and the test
compares the two: pixels for a PNG, bytes for anything else. What the repository holds is what git
lists in a checkout; results that the README's commands leave in the source folder (perceived.png,
report.json) are not among them. A tree that is not a checkout holds the files in its folders,
not those of its top level, nor a ~N.bmp that a Save wrote.

Not run here, each for the reason NOT_RUN gives: ./scripts/run and ./scripts/test (they install
packages and build everything, and ctest runs inside them), scripts/fuzz, the cmake, install and
cpack commands (the package is checked by debian_package_holds_what_it_should), the window and
tests/app/xvfb_test.sh (tftsim_on_x_display runs them under Xvfb), tftsim-pacing-check but for
its --help and --version (a real window for ten seconds) and the commands of a Dask cluster of
several machines. A command that is neither run nor listed there fails the test.

Links: every relative link in the documents, and every docs/NAME.md#anchor that a source file
names, must lead to a file that exists and a heading it has.

  docs_commands_test.py --source DIR --program NAME=PATH... [--not-built NAME...]
      [--python-path DIR]
  docs_commands_test.py --self-test --program NAME=PATH...
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

# Every program of the project, built or not: a line that starts with one is a command.
PROGRAM_NAMES = {
    "tftsim", "tftsim-start", "tftsim-render", "tftsim-report", "tftsim-bench",
    "tftsim-pacing-check", "tftsim-make-pictures", "python3",
}

NOT_RUN = [
    (r"^\./scripts/(run|test)\b",
     "installs packages, builds everything and runs the tests: ctest runs inside it"),
    (r"^scripts/fuzz\b", "a fuzz run, which CI makes after the tests"),
    (r"^(sudo )?cmake\b", "configures, builds or installs: this test runs inside a build"),
    (r"^cd \S+ && cpack\b|^(sudo )?apt install\b",
     "packaging: debian_package_holds_what_it_should makes and checks the package"),
    (r"^tests/app/xvfb_test\.sh\b", "ctest runs it as tftsim_on_x_display"),
    (r"(^|&& )(\w+=\S* )*(\S*/)?(tftsim|tftsim-start)(\s|$)",
     "the window: tftsim_on_x_display runs it under Xvfb"),
    (r"^(\S*/)?tftsim-pacing-check\b(?!.*\s--(help|version)\b)",
     "shows a real window for ten seconds: needs a display"),
    (r"^(\w+=\S* )*dask-(scheduler|worker)\b|--scheduler tcp://HOST\b",
     "a Dask cluster of several machines: the sweep's test runs one on loopback"),
]

DOCUMENT_GLOBS = ["README.md", "docs/*.md"]
# Source files that may link a document's heading, as code comments do.
SOURCE_GLOBS = ["src/**/*", "tools/**/*", "tests/**/*", "bench/**/*", "CMakeLists.txt"]
SOURCE_SUFFIXES = {".h", ".cpp", ".txt", ".sh", ".py", ".in", ".md"}
THIS_FILE = Path(__file__).name


class RepositoryFiles:
    """The files the repository holds in a source tree, by their paths relative to it."""

    def __init__(self, source):
        self.source = Path(source).resolve()
        self.listed = self.git_files()

    def git_files(self):
        """What git lists in a checkout whose top is the tree; None elsewhere, or without git."""
        try:
            top = subprocess.run(["git", "-C", str(self.source), "rev-parse", "--show-toplevel"],
                                 capture_output=True, text=True)
            if top.returncode != 0 or Path(top.stdout.strip()).resolve() != self.source:
                return None
            listed = subprocess.run(["git", "-C", str(self.source), "ls-files", "-z"],
                                    capture_output=True, check=True).stdout
        except (OSError, subprocess.CalledProcessError):
            return None
        return {name for name in os.fsdecode(listed).split("\0") if name}

    def holds(self, relative):
        if not (self.source / relative).is_file():
            return False
        if self.listed is not None:
            return relative in self.listed
        # Outside a checkout: the top level is where the README's commands leave their results,
        # and a Save's ~N.bmp is the user's.
        parts = Path(relative).parts
        return len(parts) > 1 and not parts[-1].startswith("~")

    def under(self, folder):
        """The files it holds in FOLDER, relative to the tree."""
        found = []
        for path in sorted((self.source / folder).rglob("*")):
            relative = path.relative_to(self.source).as_posix()
            if self.holds(relative):
                found.append(relative)
        return found

    def copy(self, folder, destination, leave_out=()):
        """Copies the files it holds in FOLDER into DESTINATION/FOLDER, but for those whose names
        end in one of LEAVE_OUT."""
        (destination / folder).mkdir(parents=True, exist_ok=True)
        for relative in self.under(folder):
            if not relative.endswith(tuple(leave_out)):
                (destination / relative).parent.mkdir(parents=True, exist_ok=True)
                shutil.copy2(self.source / relative, destination / relative)


def program_of(command):
    """The program a command line starts with, after NAME=VALUE assignments, or None."""
    for word in command.split():
        if re.fullmatch(r"\w+=\S*", word):
            continue
        name = word.rsplit("/", 1)[-1]
        return name if name in PROGRAM_NAMES else None
    return None


class Block:
    def __init__(self, kind, lines, line_number):
        self.kind = kind  # "sh", "console", or the info string of a block that is not run
        self.lines = lines
        self.line_number = line_number


def code_blocks(text):
    """Fenced blocks, and indented lines outside fences as blocks of kind "indented"."""
    blocks = []
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        fence = re.match(r"^(\s*)```\s*(\S*)\s*$", lines[i])
        if fence:
            indent, kind = len(fence.group(1)), fence.group(2) or "plain"
            start = i + 1
            i += 1
            body = []
            while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
                body.append(lines[i][indent:] if lines[i][:indent].isspace() else lines[i])
                i += 1
            blocks.append(Block(kind, body, start + 1))
        elif lines[i].startswith("    ") and lines[i].strip():
            blocks.append(Block("indented", [lines[i].strip()], i + 1))
        i += 1
    return blocks


def sh_commands(block):
    """The commands of a sh block: (line number, command)."""
    commands = []
    pending, start = "", None
    for offset, line in enumerate(block.lines):
        stripped = line.strip()
        if not pending and (not stripped or stripped.startswith("#")):
            continue
        if start is None:
            start = block.line_number + offset
        if stripped.endswith("\\"):
            pending += stripped[:-1].rstrip() + " "
            continue
        commands.append((start, pending + stripped))
        pending, start = "", None
    if pending:
        commands.append((start, pending.strip()))
    return commands


def console_commands(block):
    """The commands of a console block: (line number, command, expected lines)."""
    commands = []
    for offset, line in enumerate(block.lines):
        if line.startswith("$ "):
            commands.append((block.line_number + offset, line[2:].strip(), []))
        elif commands:
            commands[-1][2].append(line)
        elif line.strip():
            commands.append((block.line_number + offset, None, [line]))
    return commands


def lines_match(expected, actual):
    """Whether the actual lines are the expected ones, "..." standing for any number of lines."""
    # reachable[j]: the expected lines so far can account for the first j actual lines.
    reachable = [True] + [False] * len(actual)
    for line in expected:
        if line == "...":
            for j in range(1, len(actual) + 1):
                reachable[j] = reachable[j] or reachable[j - 1]
        else:
            reachable = [False] + [reachable[j - 1] and actual[j - 1] == line
                                   for j in range(1, len(actual) + 1)]
    return reachable[-1]


def trimmed(lines):
    lines = list(lines)
    while lines and not lines[-1].strip():
        lines.pop()
    return lines


def heading_anchor(heading):
    """The anchor GitHub gives a heading: lower case, punctuation dropped, spaces to hyphens."""
    text = re.sub(r"`", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors_of(path):
    anchors = set()
    in_fence = False
    for line in path.read_text(encoding="utf-8").splitlines():
        if re.match(r"^\s*```", line):
            in_fence = not in_fence
        elif not in_fence and re.match(r"^#{1,6} ", line):
            anchors.add(heading_anchor(line.lstrip("#")))
    return anchors


class Checker:
    def __init__(self, source, programs, not_built, log=print, python_path=None):
        self.source = Path(source).resolve()
        self.repository = RepositoryFiles(self.source)
        self.python_path = python_path
        self.programs = programs
        self.not_built = set(not_built)
        self.failures = []
        self.log = log
        self.counts = {"run": 0, "compared": 0, "files": 0, "links": 0}
        self.not_run = {}

    def fail(self, where, message):
        self.failures.append(f"{where}: {message}")

    # --- documents ---

    def documents(self):
        found = []
        for pattern in DOCUMENT_GLOBS:
            found.extend(sorted(self.source.glob(pattern)))
        return found

    def check_all(self):
        documents = self.documents()
        if not documents:
            self.fail(str(self.source), "no documents found")
        for document in documents:
            self.check_document(document)
        self.check_links(documents)
        if self.counts["run"] == 0:
            self.fail(str(self.source), "no command was run: are the blocks marked sh or console?")
        return self.failures

    def check_document(self, document):
        name = document.relative_to(self.source).as_posix()
        with tempfile.TemporaryDirectory(prefix="docs-commands-") as folder:
            work = Path(folder)
            self.make_folder(work)
            before = self.snapshot(work)
            for block in code_blocks(document.read_text(encoding="utf-8")):
                if block.kind == "sh":
                    for line, command in sh_commands(block):
                        self.run(f"{name}:{line}", command, None, work)
                elif block.kind == "console":
                    for line, command, expected in console_commands(block):
                        if command is None:
                            self.fail(f"{name}:{line}", "output before the first '$ ' command")
                        else:
                            self.run(f"{name}:{line}", command, expected, work)
                else:
                    for offset, text in enumerate(block.lines):
                        if program_of(text):
                            self.fail(f"{name}:{block.line_number + offset}",
                                      f"a command in a block that is not run ({block.kind}): "
                                      f"mark the block sh or console: {text}")
            self.compare_committed(name, work, before)

    # --- the temporary folder ---

    def make_folder(self, work):
        bin_folder = work / "bin"
        bin_folder.mkdir()
        for program, path in self.programs.items():
            (bin_folder / program).symlink_to(path)
        for build in ("release", "test"):
            (work / "build" / build).mkdir(parents=True)
            (work / "build" / build / "bin").symlink_to(bin_folder)
            if self.python_path is not None:
                (work / "build" / build / "python").symlink_to(self.python_path)
        self.repository.copy("pictures", work)
        benchmark = self.source / "bench" / "python_bench.py"
        if benchmark.is_file():
            (work / "bench").mkdir()
            (work / "bench" / benchmark.name).symlink_to(benchmark)
        self.repository.copy("docs", work, leave_out=[".md"])
        (work / "src" / "app" / "desktop").mkdir(parents=True)
        (work / "home").mkdir()
        (work / "runtime").mkdir(mode=0o700)

    def environment(self, work):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env.update({
            "PATH": f"{work / 'bin'}{os.pathsep}{env.get('PATH', '/usr/bin:/bin')}",
            "HOME": str(work / "home"),
            "XDG_RUNTIME_DIR": str(work / "runtime"),
            "QT_QPA_PLATFORM": "offscreen",
            # The documents show the C locale's numbers.
            "LC_ALL": "C.UTF-8",
            # Benchmarks run only to show that the command works; their timings are not read.
            "BENCHMARK_MIN_TIME": "0.01",
        })
        return env

    def snapshot(self, work):
        files = {}
        for path in work.rglob("*"):
            relative = path.relative_to(work)
            if relative.parts[0] in ("bin", "build", "home", "runtime") or not path.is_file():
                continue
            status = path.stat()
            files[relative.as_posix()] = (status.st_ino, status.st_mtime_ns, status.st_size)
        return files

    # --- running ---

    def reason_not_run(self, command):
        for pattern, reason in NOT_RUN:
            if re.search(pattern, command):
                return reason
        program = program_of(command)
        if program in self.not_built:
            return f"{program} is not built in this build"
        return None

    def run(self, where, command, expected, work):
        reason = self.reason_not_run(command)
        if reason is not None:
            # A program this build leaves out shows its output in the builds that have it.
            if (expected is not None and trimmed(expected)
                    and program_of(command) not in self.not_built):
                self.fail(where, f"shows output of a command that is not run ({reason}): {command}")
            self.not_run.setdefault(reason, []).append(command)
            return
        if program_of(command) not in self.programs:
            self.fail(where, "a command that is neither run here nor listed as not run "
                             f"(NOT_RUN in {Path(__file__).name}): {command}")
            return
        self.log(f"{where}: $ {command}")
        try:
            result = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=work,
                                    env=self.environment(work), stdin=subprocess.DEVNULL,
                                    capture_output=True, text=True, timeout=600)
        except subprocess.TimeoutExpired:
            self.fail(where, f"did not finish within 600 seconds: {command}")
            return
        self.counts["run"] += 1
        output = result.stdout + result.stderr
        if result.returncode != 0:
            # 141 is 128 + SIGPIPE: a reader such as head closed the pipe before the end.
            hint = (" (a pipe closed early: write to a file and show that instead)"
                    if result.returncode == 141 else "")
            self.fail(where, f"exit status {result.returncode}{hint}: {command}\n{output}")
            return
        if expected is None:
            return
        self.counts["compared"] += 1
        if not lines_match(trimmed(expected), trimmed(output.splitlines())):
            self.fail(where, f"the output differs from what the document shows: {command}\n"
                             "--- shown\n" + "\n".join(trimmed(expected)) +
                      "\n--- written\n" + output)

    # --- committed files ---

    def compare_committed(self, name, work, before):
        after = self.snapshot(work)
        for relative, status in sorted(after.items()):
            if before.get(relative) == status:
                continue
            if not self.repository.holds(relative):
                continue
            committed = self.source / relative
            self.counts["files"] += 1
            made = work / relative
            if relative.endswith(".png"):
                same = self.same_pixels(made, committed)
            else:
                same = made.read_bytes() == committed.read_bytes()
            if not same:
                self.fail(name, f"{relative} as its command makes it differs from the committed "
                                f"one: run the command in the source folder to make it again")

    @staticmethod
    def same_pixels(first, second):
        compare = shutil.which("compare")
        if compare is None:
            raise SystemExit("ImageMagick's compare is needed to compare pictures")
        result = subprocess.run([compare, "-metric", "AE", str(first), str(second), "null:"],
                                capture_output=True, text=True)
        return result.returncode == 0

    # --- links ---

    def check_links(self, documents):
        anchors = {}

        def anchors_for(path):
            if path not in anchors:
                anchors[path] = anchors_of(path) if path.suffix == ".md" else set()
            return anchors[path]

        def check(where, base, target):
            self.counts["links"] += 1
            file_part, _, anchor = target.partition("#")
            path = (base / file_part).resolve() if file_part else current
            if not path.exists():
                self.fail(where, f"the link {target} leads to no file")
            elif anchor and anchor not in anchors_for(path):
                self.fail(where, f"the link {target}: {path.name} has no heading #{anchor}")

        for document in documents:
            name = document.relative_to(self.source).as_posix()
            current = document
            in_fence = False
            for number, line in enumerate(document.read_text(encoding="utf-8").splitlines(), 1):
                if re.match(r"^\s*```", line):
                    in_fence = not in_fence
                if in_fence:
                    continue
                for target in re.findall(r"\]\(([^)\s]+)\)", line):
                    if not re.match(r"^[a-z]+:", target):
                        check(f"{name}:{number}", document.parent, target)
        for pattern in SOURCE_GLOBS:
            for path in sorted(self.source.glob(pattern)):
                if not path.is_file() or path.suffix not in SOURCE_SUFFIXES:
                    continue
                # Build folders, and this test, whose own cases name headings that are gone.
                if "build" in path.relative_to(self.source).parts or path.name == THIS_FILE:
                    continue
                text = path.read_text(encoding="utf-8", errors="replace")
                for match in re.finditer(r"\bdocs/[\w-]+\.md#[\w-]+", text):
                    current = path
                    line = text.count("\n", 0, match.start()) + 1
                    check(f"{path.relative_to(self.source)}:{line}", self.source, match.group(0))


# --- the test's own test: each fault must be found, and sound documents pass ---

SELF_TEST_CASES = [
    # name, README text, files the repository holds, files left in the source folder that it does
    # not hold, the words a failure must hold (None: must pass). A file is its text, or
    # (PICTURE, OUTPUT): what tftsim-render makes of the picture as OUTPUT.
    ("sound documents pass",
     "# Title\n\n## A heading\n\n```sh\n# a comment\ntftsim-render --speed 3 \\\n"
     "  pictures/1.bmp out.png\n```\n\n```console\n$ tftsim-render --help | cut -c 1-20\n"
     "Usage: tftsim-render\n...\n$ tftsim-report --help | head -n 1 | cut -c 1-20\n"
     "Usage: tftsim-report\n```\n\n"
     "```text\nfrom \\ to 0 51\n```\n\n"
     "See [the heading](#a-heading) and [a picture](pictures/1.bmp).\n",
     {}, {}, None),
    ("a command that fails",
     "```sh\ntftsim-render --speed 1001 pictures/1.bmp out.png\n```\n", {}, {}, "exit status 2"),
    ("output that differs from the one shown",
     "```console\n$ tftsim-report --version\ntftsim-report (tftsim) 0.0.0\n```\n", {}, {},
     "the output differs"),
    ("a command nobody runs",
     "```sh\nrm -rf pictures\n```\n", {}, {}, "neither run here nor listed"),
    ("a command in a block that is not run",
     "```text\ntftsim-report --speed 3\n```\n", {}, {}, "a command in a block that is not run"),
    ("a committed picture that its command no longer makes",
     "```sh\ntftsim-render pictures/2.bmp docs/shown.png\n```\n",
     {"docs/shown.png": ("pictures/1.bmp", "perceived.png")}, {}, "differs from the committed"),
    ("results that following the README left in the source folder",
     "```sh\ntftsim-render pictures/3.bmp perceived.png\n"
     "tftsim-render --version >/dev/null && test ! -e 'pictures/~1.bmp'\n```\n",
     {}, {"perceived.png": ("pictures/1.bmp", "perceived.png"),
          "pictures/~1.bmp": ("pictures/1.bmp", "saved.bmp")}, None),
    ("a file that no command made and the repository does not hold",
     "```sh\ntftsim-render photo.jpg perceived.png\n```\n", {}, {}, "exit status 1"),
    ("a link to a heading that is gone",
     "# Title\n\nSee [the model](docs/model.md#the-transition-table).\n",
     {"docs/model.md": "# The model\n\n## The table\n"}, {},
     "has no heading #the-transition-table"),
    ("a source comment that links a heading that is gone",
     "# Title\n\n```sh\ntftsim-report --version\n```\n",
     {"docs/model.md": "# The model\n\n## The table\n",
      "src/core/table.h": "// docs/model.md#the-transition-table\n"}, {},
     "has no heading #the-transition-table"),
]


def write_files(programs, source, files):
    for relative, content in files.items():
        path = source / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, tuple):
            picture, output = content
            subprocess.run([programs["tftsim-render"], str(source / picture),
                            str(source / output)], check=True,
                           env={**os.environ, "QT_QPA_PLATFORM": "offscreen"},
                           capture_output=True)
            shutil.move(str(source / output), str(path))
        else:
            path.write_text(content, encoding="utf-8")


def self_test(programs, real_source):
    """Each case in a tree that is a checkout, where git says what the repository holds, and in
    one that is not."""
    failed = []
    kinds = ["a tree that is not a checkout"]
    if shutil.which("git"):
        kinds.insert(0, "a checkout")
    else:
        print("git is missing: the cases run only in a tree that is not a checkout")
    runs = 0
    for kind in kinds:
        for name, readme, files, left, expected in SELF_TEST_CASES:
            with tempfile.TemporaryDirectory(prefix="docs-self-test-") as folder:
                source = Path(folder)
                RepositoryFiles(real_source).copy("pictures", source)
                (source / "README.md").write_text(readme, encoding="utf-8")
                write_files(programs, source, files)
                if kind == "a checkout":
                    for command in (["init", "-q"], ["add", "--all"]):
                        subprocess.run(["git", "-C", str(source), *command], check=True,
                                       capture_output=True)
                write_files(programs, source, left)
                failures = Checker(source, programs, [], log=lambda _: None).check_all()
                runs += 1
                if expected is None and failures:
                    failed.append(f"{name}, in {kind}: reported {failures}")
                elif expected is not None and not any(expected in f for f in failures):
                    failed.append(f"{name}, in {kind}: no failure saying '{expected}' among "
                                  f"{failures}")
    for line in failed:
        print(f"FAIL: {line}", file=sys.stderr)
    if not failed:
        print(f"PASS: {runs} cases ({len(SELF_TEST_CASES)} in {' and in '.join(kinds)}), every "
              "fault found and sound documents pass")
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=Path(__file__).resolve().parents[2], type=Path)
    parser.add_argument("--program", action="append", default=[], metavar="NAME=PATH")
    parser.add_argument("--not-built", action="append", default=[], metavar="NAME")
    parser.add_argument("--python-path", type=Path, metavar="DIR",
                        help="the folder that holds this build's Python module")
    parser.add_argument("--self-test", action="store_true")
    arguments = parser.parse_args()
    programs = {}
    for entry in arguments.program:
        name, _, path = entry.partition("=")
        programs[name] = str(Path(path).resolve())
    if arguments.self_test:
        return self_test(programs, arguments.source.resolve())

    python_path = arguments.python_path.resolve() if arguments.python_path else None
    checker = Checker(arguments.source, programs, arguments.not_built, python_path=python_path)
    failures = checker.check_all()
    for reason, commands in checker.not_run.items():
        print(f"not run ({reason}):")
        for command in commands:
            print(f"  {command}")
    counts = checker.counts
    print(f"{counts['run']} commands run, {counts['compared']} of them with their output "
          f"compared; {counts['files']} committed files made again and compared; "
          f"{counts['links']} links followed")
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
