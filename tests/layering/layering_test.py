#!/usr/bin/python3
"""The layering of the sources, checked against the targets the build declares.

    layering_test.py --source DIR --targets FILE    checks the tree DIR against the build's targets
    layering_test.py --self-test                    checks that each kind of fault is found

FILE is what tests/layering/CMakeLists.txt writes at configure time: every target with its type,
folder, sources and what it links (LINK_LIBRARIES and INTERFACE_LINK_LIBRARIES). The layers are
folders, bottom up (LAYERS below); a file may include headers of its own layer and of those below
it only. Beyond that:

- a header of another target's folder is included only through a link: the including file's
  target names the header's library itself, PUBLIC where a header of its own that other targets
  include needs it, PRIVATE otherwise; a header of a program's folder is that program's alone;
- every project library and every Qt module a target names is used: some file of it includes a
  header of it, and a PUBLIC one is needed by its headers that other targets include; a Qt header
  is covered by a linked module that brings its module (QtWidgets brings QtGui and QtCore, as
  Qt's own QtWidgetsDepends says);
- the layers marked without Qt include and link none, not even through a library they link;
- a CMake file changes only the targets it defines (properties, links, options, sources).

A header belongs to the targets that list it among their sources, else to those that list the
.cpp file of its name, else to the one library of its folder, else to the programs of its folder.
"""

import argparse
import os
import re
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

# Bottom up: each folder, and whether its files may use Qt.
LAYERS = [
    ("src/core", False),
    ("src/analysis", False),
    ("src/pictures", True),
    ("src/cli", True),
    ("src/figures", True),
    ("src/platform", True),
    ("src/display", True),
    ("src/app", True),
    ("tools", True),
    ("python", True),
    ("tests", True),
    ("bench", True),
]
# Where a quoted include is looked for after the including file's own folder, as the targets'
# include folders give them.
INCLUDE_ROOTS = ["src", "tests", "tools", "bench"]
CODE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
HEADER_SUFFIXES = {".h", ".hpp"}
LINKABLE = {"STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY"}
# The CMake commands that change a target, and how each names the targets it changes.
FIRST_ARGUMENT = {
    "target_link_libraries", "target_include_directories", "target_compile_definitions",
    "target_compile_options", "target_compile_features", "target_link_options",
    "target_link_directories", "target_sources", "target_precompile_headers",
    "add_dependencies", "tftsim_optimise_fully",
}
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


@dataclass
class Target:
    name: str
    type: str
    source_dir: Path
    binary_dir: Path
    sources: list = field(default_factory=list)
    links: list = field(default_factory=list)
    interface: list = field(default_factory=list)


@dataclass(frozen=True)
class Dependency:
    name: str
    visibility: str  # PUBLIC, PRIVATE or INTERFACE


def read_targets(path):
    """The targets of the file the CMake code writes, and the folders of Qt's headers."""
    targets, qt_dirs = {}, []
    for number, line in enumerate(Path(path).read_text().splitlines(), 1):
        fields = line.split("\t")
        kind = fields[0]
        if kind == "qt-headers" and len(fields) == 2:
            qt_dirs.append(Path(fields[1]))
        elif kind == "target" and len(fields) == 5:
            targets[fields[1]] = Target(fields[1], fields[2], Path(fields[3]), Path(fields[4]))
        elif kind in ("source", "links", "interface") and len(fields) == 3 and fields[1] in targets:
            value = Path(fields[2]) if kind == "source" else fields[2]
            getattr(targets[fields[1]], kind + ("s" if kind == "source" else "")).append(value)
        else:
            raise SystemExit(f"{path}:{number}: cannot read '{line}'")
    return targets, qt_dirs


class Qt:
    """Qt's module folders: which module a header such as <QImage> is of, and what each brings."""

    def __init__(self, dirs):
        self.modules = {}  # QtGui -> its folder
        for base in dirs:
            if base.is_dir():
                for entry in sorted(base.iterdir()):
                    if entry.name.startswith("Qt") and entry.is_dir():
                        self.modules.setdefault(entry.name, entry)

    def modules_of(self, header):
        """The modules of <QImage> or <QtGui/QImage>: those whose folder holds it."""
        if "/" in header:
            module, _, name = header.partition("/")
            found = module in self.modules and (self.modules[module] / name).is_file()
            return {module} if found else set()
        return {module for module, folder in self.modules.items() if (folder / header).is_file()}

    def brought_by(self, modules):
        """The modules these bring, themselves included, by their QtXDepends headers."""
        seen, waiting = set(), list(modules)
        while waiting:
            module = waiting.pop()
            if module in seen:
                continue
            seen.add(module)
            depends = self.modules.get(module, Path("/nonexistent")) / f"{module}Depends"
            if depends.is_file():
                waiting.extend(re.findall(r"#\s*include\s*<(Qt\w+)/", depends.read_text()))
        return seen


def qt_module_of_target(name):
    """Qt6::Gui -> QtGui; None for anything else."""
    return "Qt" + name[len("Qt6::"):] if name.startswith("Qt6::") else None


class Layering:
    """The checks of one tree against its build's targets; check() gives the faults found."""

    def __init__(self, source, targets, qt_dirs):
        self.source = Path(source).resolve()
        self.qt = Qt(qt_dirs)
        self.faults = []
        self.targets = {name: target for name, target in targets.items()
                        if self.inside(target.source_dir)}
        self.all_targets = targets
        self.includes = {}  # file -> [(kind, included, resolved file or Qt modules)]
        self.owners = {}

    # --- paths ---

    def inside(self, path):
        try:
            Path(path).resolve().relative_to(self.source)
            return True
        except ValueError:
            return False

    def shown(self, path):
        """A file as a message names it: from the tree's root, a generated one as its folder's."""
        where = self.in_source(path)
        text = str(where.resolve().relative_to(self.source)) if self.inside(where) else str(where)
        return text if where == Path(path) else text + " (made by the build)"

    @staticmethod
    def is_below(path, folder):
        try:
            Path(path).relative_to(folder)
            return True
        except ValueError:
            return False

    def in_source(self, path):
        """A generated file as the file of the folder whose build made it."""
        path = Path(path)
        for target in self.all_targets.values():
            if target.binary_dir != target.source_dir and self.is_below(path, target.binary_dir):
                return target.source_dir / path.relative_to(target.binary_dir)
        return path

    def layer_of(self, path):
        """The index in LAYERS of the folder a file is in, or None outside them."""
        path = self.in_source(path)
        if not self.inside(path):
            return None
        relative = path.resolve().relative_to(self.source).as_posix()
        for index, (folder, _) in enumerate(LAYERS):
            if relative == folder or relative.startswith(folder + "/"):
                return index
        return None

    # --- includes ---

    def includes_of(self, path):
        if path not in self.includes:
            found = []
            text = path.read_text(errors="replace")
            for bracket, included in INCLUDE_LINE.findall(text):
                found.append(self.resolve(path, bracket, included))
            self.includes[path] = found
        return self.includes[path]

    def resolve(self, path, bracket, included):
        """("project", included, file), ("qt", included, modules), ("other", included, None) or
        ("missing", included, None) for a quoted include found nowhere."""
        candidates = [self.source / root / included for root in INCLUDE_ROOTS]
        if bracket == '"':
            candidates.insert(0, path.parent / included)
            candidates += [target.binary_dir / included for target in self.all_targets.values()]
        for candidate in candidates:
            if candidate.is_file():
                return ("project", included, candidate.resolve())
        if bracket == '"':
            return ("missing", included, None)
        modules = self.qt.modules_of(included) if included.startswith("Q") else set()
        if modules:
            return ("qt", included, modules)
        return ("other", included, None)

    # --- who owns what ---

    def owners_of(self, path):
        """The targets a file is part of: see the module's docstring."""
        path = Path(path).resolve()
        if path in self.owners:
            return self.owners[path]
        owners = {name for name, target in self.targets.items() if path in target.sources}
        where = self.in_source(path)
        if not owners:
            for suffix in (".cpp", ".cc"):
                twin = where.with_suffix(suffix)
                owners |= {name for name, target in self.targets.items() if twin in target.sources}
        if not owners:
            here = {name for name, target in self.targets.items()
                    if any(source.parent == where.parent for source in target.sources)}
            libraries = {name for name in here if self.targets[name].type in LINKABLE}
            if len(libraries) > 1:
                self.fault(path, "cannot tell which of " + ", ".join(sorted(libraries)) +
                           " it is part of: list it among one's sources")
            owners = libraries or here
        self.owners[path] = owners
        return owners

    # --- the declared links ---

    def dependencies_of(self, target):
        """The targets and libraries a target links, with their visibility."""
        dependencies = {}
        linked = set()
        for item in target.links:
            if item.startswith("::@"):
                self.fault_cmake(target, "is linked from the CMake file of another folder")
                continue
            if "$<" in item:
                self.fault_cmake(target, f"links '{item}', which this test cannot read")
                continue
            linked.add(item)
        interface = set()
        for item in target.interface:
            if item.startswith("::@") or item.startswith("$<LINK_ONLY:"):
                continue
            if "$<" in item:
                self.fault_cmake(target, f"links '{item}', which this test cannot read")
                continue
            interface.add(item)
        for item in linked | interface:
            visibility = ("PUBLIC" if item in linked and item in interface
                          else "PRIVATE" if item in linked else "INTERFACE")
            dependencies[item] = Dependency(item, visibility)
        return dependencies

    def all_links_of(self, name, seen=None):
        """Every library a target's program links, through the libraries it links."""
        seen = set() if seen is None else seen
        target = self.all_targets.get(name)
        if target is None:
            return seen
        for item in target.links + target.interface:
            item = re.sub(r"^\$<LINK_ONLY:(.*)>$", r"\1", item)
            if item not in seen and not item.startswith("::@") and "$<" not in item:
                seen.add(item)
                self.all_links_of(item, seen)
        return seen

    # --- faults ---

    def fault(self, path, message):
        self.faults.append(f"{self.shown(path)}: {message}")

    def fault_cmake(self, target, message):
        self.faults.append(f"{self.shown(target.source_dir / 'CMakeLists.txt')}: "
                           f"{target.name} {message}")

    # --- the checks ---

    def check(self):
        self.check_layers_of_files()
        files = {name: self.files_of(target) for name, target in self.targets.items()
                 if target.type != "UTILITY"}
        interface_headers = self.interface_headers(files)
        for name, own in files.items():
            self.check_target(self.targets[name], own, interface_headers.get(name, set()))
        self.check_cmake_files()
        return sorted(set(self.faults))

    def layer_folders(self):
        for folder, _ in LAYERS:
            base = self.source / folder
            if base.is_dir():
                for path in sorted(base.rglob("*")):
                    if path.suffix in CODE_SUFFIXES and path.is_file():
                        yield path.resolve()

    def check_layers_of_files(self):
        """No file includes a header of a layer above its own, whether it is built or not."""
        for path in self.layer_folders():
            own = self.layer_of(path)
            for kind, included, found in self.includes_of(path):
                if kind == "project":
                    theirs = self.layer_of(found)
                    if theirs is not None and theirs > own:
                        self.fault(path, f'includes "{included}" of {LAYERS[theirs][0]}, a layer '
                                         f"above {LAYERS[own][0]}")
                elif kind == "qt" and not LAYERS[own][1]:
                    self.fault(path, f"includes <{included}>: {LAYERS[own][0]} uses no Qt")
                elif kind == "missing":
                    self.fault(path, f'includes "{included}", which is not in the tree')

    def files_of(self, target):
        """A target's sources and the files of its own that they include."""
        own, waiting = set(), [path.resolve() for path in target.sources
                               if path.suffix in CODE_SUFFIXES]
        while waiting:
            path = waiting.pop()
            if path in own or not path.is_file():
                continue
            own.add(path)
            for kind, _, found in self.includes_of(path):
                if kind == "project" and target.name in self.owners_of(found):
                    waiting.append(found)
        return own

    def interface_headers(self, files):
        """Each library's headers that other targets' files include, and the headers of its own
        that those include."""
        reached = {}
        for name, own in files.items():
            for path in own:
                for kind, _, found in self.includes_of(path):
                    if kind != "project":
                        continue
                    for owner in self.owners_of(found) - {name}:
                        reached.setdefault(owner, set()).add(found)
        for name, headers in reached.items():
            waiting = list(headers)
            while waiting:
                path = waiting.pop()
                for kind, _, found in self.includes_of(path):
                    if (kind == "project" and name in self.owners_of(found)
                            and found not in headers):
                        headers.add(found)
                        waiting.append(found)
        return reached

    def check_target(self, target, own, interface):
        dependencies = self.dependencies_of(target)
        library = target.type in LINKABLE
        used, used_publicly = {}, {}  # dependency -> a file of this target that needs it
        qt_needs = []  # (file, included, modules, public)
        for path in sorted(own):
            public = library and path in interface
            for kind, included, found in self.includes_of(path):
                if kind == "qt":
                    qt_needs.append((path, included, found, public))
                    continue
                if kind != "project":
                    continue
                owners = self.owners_of(found)
                if target.name in owners:
                    continue
                libraries = [name for name in owners if self.targets[name].type in LINKABLE]
                if len(libraries) != 1:
                    if owners:
                        self.fault(path, f'includes "{included}", a file of '
                                         f"{', '.join(sorted(owners))}, which no target links")
                    continue
                (owner,) = libraries
                if owner not in dependencies:
                    self.fault(path, f'includes "{included}" of {owner}, which {target.name} does '
                                     "not link")
                    continue
                used.setdefault(owner, path)
                if public:
                    used_publicly.setdefault(owner, path)

        qt_links = {qt_module_of_target(name): dependency
                    for name, dependency in dependencies.items() if qt_module_of_target(name)}
        brought = self.qt.brought_by(qt_links)
        brought_publicly = self.qt.brought_by(
            [module for module, dependency in qt_links.items()
             if dependency.visibility != "PRIVATE"])
        for path, included, modules, public in qt_needs:
            if not modules & brought:
                self.fault(path, f"includes <{included}> of Qt6::{min(modules)[2:]}, which "
                                 f"{target.name} does not link")
            elif public and not modules & brought_publicly:
                self.fault(path, f"includes <{included}>, and other targets include it: "
                                 f"{target.name} links Qt6::{min(modules)[2:]} PUBLIC")
            for module in modules & set(qt_links):
                used.setdefault(f"Qt6::{module[2:]}", path)
                if public:
                    used_publicly.setdefault(f"Qt6::{module[2:]}", path)

        for name, dependency in sorted(dependencies.items()):
            project = name in self.targets
            if not project and not qt_module_of_target(name):
                continue  # outside the project and Qt: not checked
            if project:
                theirs = self.layer_of(self.targets[name].source_dir / "CMakeLists.txt")
                mine = self.layer_of(target.source_dir / "CMakeLists.txt")
                if theirs is not None and mine is not None and theirs > mine:
                    self.fault_cmake(target, f"links {name} of {LAYERS[theirs][0]}, a layer "
                                             f"above {LAYERS[mine][0]}")
            if name not in used:
                self.fault_cmake(target, f"links {name} but includes none of its headers")
            elif dependency.visibility != "PRIVATE" and not library:
                self.fault_cmake(target, f"links {name} {dependency.visibility}, but a program "
                                         "has no headers for others: PRIVATE")
            elif dependency.visibility != "PRIVATE" and name not in used_publicly:
                self.fault_cmake(target, f"links {name} {dependency.visibility}, but only its "
                                         f"own files need it ({self.shown(used[name])}): "
                                         "PRIVATE")
            elif dependency.visibility == "PRIVATE" and name in used_publicly:
                self.fault_cmake(target, f"links {name} PRIVATE, but "
                                         f"{self.shown(used_publicly[name])}, which other "
                                         "targets include, needs it: PUBLIC")

        layer = self.layer_of(target.source_dir / "CMakeLists.txt")
        if layer is not None and not LAYERS[layer][1]:
            qt = sorted(item for item in self.all_links_of(target.name)
                        if item.startswith("Qt6::"))
            if qt:
                self.fault_cmake(target, f"links {', '.join(qt)}: {LAYERS[layer][0]} uses no Qt")

    def check_cmake_files(self):
        """Each CMake file changes only targets it defines."""
        for path in self.cmake_files():
            folder = path.parent.resolve()
            for command, arguments in cmake_commands(path.read_text()):
                for name in changed_targets(command, arguments):
                    target = self.targets.get(name)
                    if target is not None and target.source_dir.resolve() != folder:
                        self.fault(path, f"{command} changes {name}, a target of "
                                         f"{self.shown(target.source_dir)}")


    def cmake_files(self):
        """The tree's CMake files, not those of build folders within it."""
        for folder, subfolders, names in os.walk(self.source):
            if "CMakeCache.txt" in names:
                subfolders[:] = []
                continue
            subfolders[:] = sorted(name for name in subfolders if not name.startswith("."))
            if "CMakeLists.txt" in names:
                yield Path(folder) / "CMakeLists.txt"


def cmake_commands(text):
    """The commands of a CMake file: (name, [arguments]), quotes and comments taken out."""
    commands = []
    tokens = re.finditer(r'#\[\[.*?\]\]|#[^\n]*|"(?:\\.|[^"\\])*"|\(|\)|[^\s()"#]+', text, re.S)
    name, arguments, depth, previous = None, None, 0, None
    for match in tokens:
        token = match.group(0)
        if token.startswith("#"):
            continue
        if arguments is None:
            if token == "(" and previous is not None:
                name, arguments, depth = previous.lower(), [], 1
            previous = token
            continue
        if token == "(":
            depth += 1
        elif token == ")":
            depth -= 1
            if depth == 0:
                commands.append((name, arguments))
                name, arguments, previous = None, None, None
        else:
            arguments.append(token[1:-1] if token.startswith('"') else token)
    return commands


def changed_targets(command, arguments):
    """The literal target names a CMake command changes; a name in a variable is not known here."""
    if command in FIRST_ARGUMENT:
        names = arguments[:1]
    elif command == "set_target_properties":
        names = arguments[:arguments.index("PROPERTIES")] if "PROPERTIES" in arguments else []
    elif command == "set_property" and arguments[:1] == ["TARGET"]:
        names = []
        for argument in arguments[1:]:
            if argument in ("PROPERTY", "APPEND", "APPEND_STRING"):
                break
            names.append(argument)
    else:
        names = []
    return [name for name in names if "${" not in name and "$<" not in name]


# --- the test's own test ---

BASE_FILES = {
    "src/core/level.h": "#pragma once\n",
    "src/core/level.cpp": '#include "level.h"\n',
    "src/analysis/figure.h": '#pragma once\n#include "core/level.h"\n',
    "src/analysis/figure.cpp": '#include "figure.h"\n#include "helper.h"\n',
    "src/analysis/helper.h": "#pragma once\n#include <vector>\n",
    "src/pictures/canvas.h": "#pragma once\n#include <QImage>\n",
    "src/pictures/canvas.cpp": '#include "canvas.h"\n#include "analysis/figure.h"\n'
                               "#include <QString>\n",
    "tools/render/main.cpp": '#include "pictures/canvas.h"\n#include "core/level.h"\n',
    "tools/render/CMakeLists.txt": "add_executable(render main.cpp)\n"
                                   "target_link_libraries(render PRIVATE pictures core)\n",
    "src/pictures/CMakeLists.txt": "add_library(pictures STATIC canvas.cpp)\n"
                                   "set_target_properties(pictures PROPERTIES AUTOMOC OFF)\n",
    "qt/QtCore/QString": "", "qt/QtCore/QtCoreDepends": "",
    "qt/QtGui/QImage": "", "qt/QtGui/QtGuiDepends": "#include <QtCore/QtCore>\n",
    "qt/QtWidgets/QWidget": "", "qt/QtWidgets/QtWidgetsDepends": "#include <QtGui/QtGui>\n",
}
BASE_TARGETS = {
    "core": ("STATIC_LIBRARY", "src/core", ["level.cpp"], {}),
    "analysis": ("STATIC_LIBRARY", "src/analysis", ["figure.cpp"], {"core": "PUBLIC"}),
    "pictures": ("STATIC_LIBRARY", "src/pictures", ["canvas.cpp"],
                 {"Qt6::Gui": "PUBLIC", "analysis": "PRIVATE"}),
    "render": ("EXECUTABLE", "tools/render", ["main.cpp"], {"pictures": "PRIVATE",
                                                            "core": "PRIVATE"}),
}

# (what the case does, files changed, targets changed, every fault it must report and no other)
SELF_TEST_CASES = [
    ("a header of a layer above", {"src/core/level.cpp": '#include "analysis/figure.h"\n'}, {},
     ['src/core/level.cpp: includes "analysis/figure.h" of analysis, which core does not link',
      'src/core/level.cpp: includes "analysis/figure.h" of src/analysis, a layer above '
      "src/core"]),
    ("a sibling not linked", {"tools/render/main.cpp": '#include "analysis/figure.h"\n'
                                                       '#include "pictures/canvas.h"\n'
                                                       '#include "core/level.h"\n'}, {},
     ['tools/render/main.cpp: includes "analysis/figure.h" of analysis, which render does not '
      "link"]),
    ("a library linked and not used",
     {}, {"render": ("EXECUTABLE", "tools/render", ["main.cpp"],
                     {"pictures": "PRIVATE", "core": "PRIVATE", "analysis": "PRIVATE"})},
     ["tools/render/CMakeLists.txt: render links analysis but includes none of its headers"]),
    ("PUBLIC that only the sources need",
     {}, {"pictures": ("STATIC_LIBRARY", "src/pictures", ["canvas.cpp"],
                       {"Qt6::Gui": "PUBLIC", "analysis": "PUBLIC"})},
     ["src/pictures/CMakeLists.txt: pictures links analysis PUBLIC, but only its own files need "
      "it (src/pictures/canvas.cpp): PRIVATE"]),
    ("PRIVATE that a header needs",
     {}, {"analysis": ("STATIC_LIBRARY", "src/analysis", ["figure.cpp"], {"core": "PRIVATE"})},
     ["src/analysis/CMakeLists.txt: analysis links core PRIVATE, but src/analysis/figure.h, "
      "which other targets include, needs it: PUBLIC"]),
    ("a header that only its own library includes may need a PRIVATE link only",
     {"src/pictures/canvas.cpp": '#include "canvas.h"\n#include "inside.h"\n',
      "src/pictures/inside.h": '#pragma once\n#include "analysis/figure.h"\n'}, {}, []),
    ("PUBLIC in a program",
     {}, {"render": ("EXECUTABLE", "tools/render", ["main.cpp"],
                     {"pictures": "PUBLIC", "core": "PRIVATE"})},
     ["tools/render/CMakeLists.txt: render links pictures PUBLIC, but a program has no headers "
      "for others: PRIVATE"]),
    ("a Qt module not linked", {"src/pictures/canvas.cpp": '#include "canvas.h"\n'
                                                           '#include "analysis/figure.h"\n'
                                                           "#include <QWidget>\n"}, {},
     ["src/pictures/canvas.cpp: includes <QWidget> of Qt6::Widgets, which pictures does not "
      "link"]),
    ("a Qt module linked and not used",
     {}, {"pictures": ("STATIC_LIBRARY", "src/pictures", ["canvas.cpp"],
                       {"Qt6::Gui": "PUBLIC", "Qt6::Widgets": "PRIVATE", "analysis": "PRIVATE"})},
     ["src/pictures/CMakeLists.txt: pictures links Qt6::Widgets but includes none of its "
      "headers"]),
    ("a Qt header that a PUBLIC module brings",
     {"src/pictures/canvas.h": "#pragma once\n#include <QImage>\n#include <QWidget>\n"},
     {"pictures": ("STATIC_LIBRARY", "src/pictures", ["canvas.cpp"],
                   {"Qt6::Widgets": "PUBLIC", "analysis": "PRIVATE"})}, []),
    ("a Qt header that only a PRIVATE module brings",
     {}, {"pictures": ("STATIC_LIBRARY", "src/pictures", ["canvas.cpp"],
                       {"Qt6::Gui": "PRIVATE", "analysis": "PRIVATE"})},
     ["src/pictures/CMakeLists.txt: pictures links Qt6::Gui PRIVATE, but src/pictures/canvas.h, "
      "which other targets include, needs it: PUBLIC",
      "src/pictures/canvas.h: includes <QImage>, and other targets include it: pictures links "
      "Qt6::Gui PUBLIC"]),
    ("Qt in a layer without it", {"src/analysis/helper.h": "#pragma once\n#include <QString>\n"},
     {}, ["src/analysis/helper.h: includes <QString> of Qt6::Core, which analysis does not link",
          "src/analysis/helper.h: includes <QString>: src/analysis uses no Qt"]),
    ("Qt linked by a layer without it through a library",
     {}, {"core": ("STATIC_LIBRARY", "src/core", ["level.cpp"], {"Qt6::Core": "PRIVATE"})},
     ["src/analysis/CMakeLists.txt: analysis links Qt6::Core: src/analysis uses no Qt",
      "src/core/CMakeLists.txt: core links Qt6::Core but includes none of its headers",
      "src/core/CMakeLists.txt: core links Qt6::Core: src/core uses no Qt"]),
    ("a library of a layer above linked",
     {"src/analysis/figure.cpp": '#include "figure.h"\n#include "pictures/canvas.h"\n'},
     {"analysis": ("STATIC_LIBRARY", "src/analysis", ["figure.cpp"],
                   {"core": "PUBLIC", "pictures": "PRIVATE"})},
     ["src/analysis/CMakeLists.txt: analysis links Qt6::Gui: src/analysis uses no Qt",
      "src/analysis/CMakeLists.txt: analysis links pictures of src/pictures, a layer above "
      "src/analysis",
      'src/analysis/figure.cpp: includes "pictures/canvas.h" of src/pictures, a layer above '
      "src/analysis"]),
    ("a program's own header", {"tools/render/options.h": "#pragma once\n",
                                "src/app/main.cpp": '#include "render/options.h"\n'},
     {"app": ("EXECUTABLE", "src/app", ["main.cpp"], {})},
     ['src/app/main.cpp: includes "render/options.h" of tools, a layer above src/app',
      'src/app/main.cpp: includes "render/options.h", a file of render, which no target links']),
    ("another program's header", {"tools/render/options.h": "#pragma once\n",
                                  "tools/report/main.cpp": '#include "render/options.h"\n'},
     {"report": ("EXECUTABLE", "tools/report", ["main.cpp"], {})},
     ['tools/report/main.cpp: includes "render/options.h", a file of render, which no target '
      "links"]),
    ("a header of a program's folder in a library of its own",
     {"tools/render/options.h": "#pragma once\n",
      "tools/report/main.cpp": '#include "render/options.h"\n'},
     {"report": ("EXECUTABLE", "tools/report", ["main.cpp"], {"options": "PRIVATE"}),
      "options": ("INTERFACE_LIBRARY", "tools/render", ["options.h"], {})}, []),
    ("an include that is nowhere",
     {"src/core/level.cpp": '#include "level.h"\n#include "gone.h"\n'}, {},
     ['src/core/level.cpp: includes "gone.h", which is not in the tree']),
    ("a CMake file that changes another folder's target",
     {"python/CMakeLists.txt": "set_target_properties(core analysis PROPERTIES\n"
                               "  POSITION_INDEPENDENT_CODE ON)  # (for the module\n"
                               "target_link_libraries(module PRIVATE analysis)\n"},
     {}, ["python/CMakeLists.txt: set_target_properties changes analysis, a target of "
          "src/analysis",
          "python/CMakeLists.txt: set_target_properties changes core, a target of src/core"]),
    ("a link added from another folder",
     {}, {"core": ("STATIC_LIBRARY", "src/core", ["level.cpp"], {"::@(0x1)": "PRIVATE"})},
     ["src/core/CMakeLists.txt: core is linked from the CMake file of another folder"]),
]


def write_fixture(root, files, targets):
    for name, text in files.items():
        path = root / name
        if text is None:
            path.unlink(missing_ok=True)
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    lines = [f"qt-headers\t{root / 'qt'}"]
    for name, (type_, folder, sources, links) in targets.items():
        lines.append(f"target\t{name}\t{type_}\t{root / folder}\t{root / 'build' / folder}")
        lines += [f"source\t{name}\t{root / folder / source}" for source in sources]
        for item, visibility in links.items():
            if visibility != "INTERFACE":
                lines.append(f"links\t{name}\t{item}")
            if visibility == "PUBLIC" or visibility == "INTERFACE":
                lines.append(f"interface\t{name}\t{item}")
            elif type_ == "STATIC_LIBRARY":
                lines.append(f"interface\t{name}\t$<LINK_ONLY:{item}>")
    (root / "targets.txt").write_text("\n".join(lines) + "\n")
    return root / "targets.txt"


def faults_of_fixture(files, targets):
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder).resolve()
        manifest = write_fixture(root, {**BASE_FILES, **files}, {**BASE_TARGETS, **targets})
        return Layering(root, *read_targets(manifest)).check()


def self_test():
    failures = []
    clean = faults_of_fixture({}, {})
    if clean:
        failures.append("the sound fixture gave faults:\n  " + "\n  ".join(clean))
    for what, files, targets, expected in SELF_TEST_CASES:
        faults = faults_of_fixture(files, targets)
        if faults != sorted(expected):
            failures.append(f"{what}: expected\n  " + "\n  ".join(sorted(expected)) +
                            "\nfound\n  " + "\n  ".join(faults))
    for failure in failures:
        print(failure)
    print(f"{len(SELF_TEST_CASES) - len(failures)} of {len(SELF_TEST_CASES)} cases as expected"
          + ("" if not clean else "; the sound fixture is not clean"))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", help="the source tree")
    parser.add_argument("--targets", help="the targets file the build wrote")
    parser.add_argument("--self-test", action="store_true")
    arguments = parser.parse_args()
    if arguments.self_test:
        return self_test()
    if not arguments.source or not arguments.targets:
        parser.error("--source and --targets are needed")
    faults = Layering(arguments.source, *read_targets(arguments.targets)).check()
    for fault in faults:
        print(fault)
    print(f"{len(faults)} faults of the layering" if faults else "the layering holds")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
