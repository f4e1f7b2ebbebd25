#!/usr/bin/env python3
"""tools/check_layers.py on a small tree of its own: three targets in three
layers, their layer table, and the ways the table and the includes can
disagree with the build files.

    python3 tests/tools/check_layers_test.py PATH/TO/check_layers.py
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None

TABLE = """# Architecture

<!-- layer table: checked by tools/check_layers.py -->
| target | folder | holds | links |
|---|---|---|---|
| `low` | `low/` | the lowest layer | `Ext::ext` |
| `high` | `high/` | the layer above | `low`, `Threads::Threads` |
| `prog` | `./` | the program | `high` |
<!-- end of layer table -->

Text after the table.
"""

FILES = {
    "CMakeLists.txt": "add_subdirectory(low)\nadd_subdirectory(high)\n"
                      "add_executable(prog main.cpp)\ntarget_link_libraries(prog PRIVATE high)\n",
    "main.cpp": '#include "high/high.h"\n',
    "low/CMakeLists.txt": "add_library(low STATIC low.cpp)\ntarget_link_libraries(low PUBLIC Ext::ext)\n",
    "low/low.h": "",
    "low/low.cpp": '#include "low/low.h"\n',
    "high/CMakeLists.txt": "add_library(high STATIC high.cpp)\n"
                           "target_link_libraries(high PUBLIC low Threads::Threads)\n",
    "high/high.h": "",
    "high/high.cpp": '#include "high/high.h"\n#include "low/low.h"\n',
    "docs/architecture.md": TABLE,
}


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = self.scratch.name
        for path, text in FILES.items():
            self.write(path, text)

    def tearDown(self):
        self.scratch.cleanup()

    def write(self, path, text):
        os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
        with open(os.path.join(self.root, path), "w", encoding="utf-8") as f:
            f.write(text)

    def read(self, path):
        with open(os.path.join(self.root, path), encoding="utf-8") as f:
            return f.read()

    def run_check(self, *args):
        r = subprocess.run([sys.executable, SCRIPT, "--root", self.root, *args], capture_output=True, text=True)
        return r.returncode, r.stdout

    def test_a_table_that_agrees_passes(self):
        code, out = self.run_check()
        self.assertEqual(code, 0, out)
        self.assertIn("OK", out)

    def test_each_disagreement_is_reported(self):
        cases = [
            ("a target without a row", "| `high` |", "| `gone` |", ["no row", "target gone, which no build file"]),
            ("a link the build lacks", "`low`, `Threads::Threads`", "`low`, `Threads::Threads`, `prog`",
             ["says high links prog"]),
            ("a link the table lacks", "| `Ext::ext` |", "| nothing |", ["low links Ext::ext, which the table"]),
            ("another folder", "| `low` | `low/` |", "| `low` | `lower/` |", ["lives in `low/`"]),
            ("nothing said of what it holds", "| the program |", "|  |", ["say what target prog holds"]),
            ("a second row", "| `prog` | `./` | the program | `high` |",
             "| `prog` | `./` | the program | `high` |\n| `prog` | `./` | again | `high` |", ["second row"]),
        ]
        for name, old, new, messages in cases:
            with self.subTest(name):
                self.assertIn(old, TABLE)
                self.write("docs/architecture.md", TABLE.replace(old, new))
                code, out = self.run_check()
                self.assertEqual(code, 1, out)
                for message in messages:
                    self.assertIn(message, out)

    def test_missing_table_is_reported(self):
        self.write("docs/architecture.md", "# Architecture\n")
        code, out = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn("no layer table", out)

    def test_an_include_that_climbs_is_reported(self):
        self.write("low/low.cpp", '#include "high/high.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn("low/low.cpp:1: includes high/high.h (target high) but target low does not link it", out)

    def test_write_adds_new_targets_beside_their_folder_or_above_their_users(self):
        self.write("high/CMakeLists.txt", FILES["high/CMakeLists.txt"]
                   + "add_library(high_extra STATIC extra.cpp)\ntarget_link_libraries(high_extra PUBLIC low)\n")
        self.write("high/extra.cpp", "")
        self.write("mid/CMakeLists.txt", "add_library(mid STATIC mid.cpp)\ntarget_link_libraries(mid PUBLIC low)\n")
        self.write("mid/mid.cpp", "")
        self.write("CMakeLists.txt", FILES["CMakeLists.txt"].replace("PRIVATE high", "PRIVATE high mid"))
        self.write("docs/architecture.md", TABLE.replace("`low`, `Threads::Threads`", "`low`"))
        code, out = self.run_check("--write")
        self.assertEqual(code, 1)  # until the new rows say what they hold
        self.assertIn("say what target mid holds", out)
        self.assertIn("say what target high_extra holds", out)
        rows = [line for line in self.read("docs/architecture.md").splitlines() if line.startswith("| `")]
        self.assertEqual(rows, [
            "| `low` | `low/` | the lowest layer | `Ext::ext` |",
            "| `high` | `high/` | the layer above | `low`, `Threads::Threads` |",
            "| `high_extra` | `high/` |  | `low` |",
            "| `mid` | `mid/` |  | `low` |",
            "| `prog` | `./` | the program | `high`, `mid` |",
        ])
        self.assertTrue(self.read("docs/architecture.md").endswith("Text after the table.\n"))


if __name__ == "__main__":
    unittest.main()
