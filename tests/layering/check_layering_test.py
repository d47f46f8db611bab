#!/usr/bin/env python3
"""Plants include faults in scratch trees and checks that the layering check
reports each one with its file and line, and passes a tree without them."""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cmake', 'check_layering.py')


class ScratchTree(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix='layering_')

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(textwrap.dedent(text))

    def table(self, *rows):
        self.write('CMakeLists.txt', 'project(Scratch)\n' + ''.join('kv_library(%s)\n' % r for r in rows))

    def rows(self, *rows):
        """Rows of any kind, each "kind(target folder deps...)"."""
        self.write('CMakeLists.txt', 'project(Scratch)\n' + ''.join('kv_%s\n' % r for r in rows))

    def run_check(self):
        done = subprocess.run([sys.executable, CHECK, self.root], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()

    def lines_naming(self, output, where):
        return [l for l in output if l.startswith(where + ':')]


class Layering(ScratchTree):
    # Two libraries, base below top; each module a header and its source.
    def plant_clean(self):
        self.table('base lib/base', 'top lib/top base PkgConfig::CAIRO ${CMAKE_DL_LIBS}')
        self.write('lib/base/cell.h', '#pragma once\n#include <cstdint>\n')
        self.write('lib/base/cell.cpp', '#include "lib/base/cell.h"\n')
        self.write('lib/top/sheet.h', '#pragma once\n#include "lib/base/cell.h"\n')
        self.write('lib/top/sheet.cpp', '#include "lib/top/sheet.h"\n#include "sheet.h"\n#include "lib/base/cell.h"\n')

    def test_clean_tree_passes(self):
        self.plant_clean()
        code, out = self.run_check()
        self.assertEqual(code, 0, out)

    def test_upward_include_is_reported_with_file_and_line(self):
        self.plant_clean()
        # A third module of base reaches up into top; no cycle.
        self.write('lib/base/grid.cpp', '#include "lib/base/cell.h"\n\n#include "lib/top/sheet.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        hits = self.lines_naming(out, 'lib/base/grid.cpp:3')
        self.assertEqual(len(hits), 1, out)
        self.assertIn('does not depend on', hits[0])
        self.assertFalse([l for l in out if 'cycle' in l], out)

    def test_include_of_a_row_reached_only_through_another_is_reported(self):
        # top declares mid, mid declares base: top may reach base's code
        # through mid, but an include of base from top must be declared.
        self.table('base lib/base', 'mid lib/mid base', 'top lib/top mid')
        self.write('lib/base/cell.h', '#pragma once\n')
        self.write('lib/mid/row.h', '#pragma once\n#include "lib/base/cell.h"\n')
        self.write('lib/top/sheet.cpp', '#include "lib/mid/row.h"\n#include "lib/base/cell.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        hits = self.lines_naming(out, 'lib/top/sheet.cpp:2')
        self.assertEqual(len(hits), 1, out)
        self.assertIn('which top does not depend on directly', hits[0])
        self.assertFalse(self.lines_naming(out, 'lib/top/sheet.cpp:1'), out)
        # Declared in top's own row, the same include passes.
        self.table('base lib/base', 'mid lib/mid base', 'top lib/top mid base')
        code, out = self.run_check()
        self.assertEqual(code, 0, out)

    def test_member_defined_in_another_row_than_its_class_is_reported(self):
        self.plant_clean()
        self.write('lib/base/cell.h', '#pragma once\nclass Cell {\npublic:\n    int Width();\n    static int Count();\n};\n')
        # Members defined in the class's own row, in any of its files: one home.
        self.write('lib/base/cell.cpp', '#include "lib/base/cell.h"\nint Cell::Width()\n{\n    return 1;\n}\n')
        self.write('lib/base/count.cpp', '#include "lib/base/cell.h"\nint Cell::Count() { return 2; }\n')
        code, out = self.run_check()
        self.assertEqual(code, 0, out)
        # A member defined by the row above splits the class over two rows;
        # a call of a static member there is no definition.
        self.write('lib/top/sheet.cpp', '#include "lib/top/sheet.h"\n#include "lib/base/cell.h"\n'
                   'int sheetCount() { return Cell::Count(); }\n'
                   'static int widest = Cell::Count();\n'
                   'int Cell::Count()\n{\n    return 3;\n}\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        hits = [l for l in out if 'defines a member of Cell' in l]
        self.assertEqual(len(hits), 1, out)
        self.assertTrue(hits[0].startswith('lib/top/sheet.cpp:5:'), out)
        self.assertIn('lib/base/cell.h', hits[0])

    def test_cycle_between_libraries_is_reported_at_each_crossing(self):
        self.plant_clean()
        # cell.cpp includes sheet.h, which includes cell.h: a cycle of modules
        # across base and top.
        self.write('lib/base/cell.cpp', '#include "lib/base/cell.h"\n#include "lib/top/sheet.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        cycles = [l for l in out if 'include cycle' in l]
        self.assertTrue(any(l.startswith('lib/base/cell.cpp:2:') for l in cycles), out)
        self.assertTrue(any(l.startswith('lib/top/sheet.h:2:') for l in cycles), out)
        # The upward half of the cycle is also against the table.
        self.assertTrue(any(l.startswith('lib/base/cell.cpp:2:') and 'does not depend on' in l for l in out), out)

    def test_include_spelled_relative_to_the_file_is_resolved(self):
        self.plant_clean()
        self.write('lib/base/grid.cpp', '#include "../top/sheet.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        self.assertEqual(len(self.lines_naming(out, 'lib/base/grid.cpp:1')), 1, out)

    def test_declared_cycle_is_reported_at_the_table(self):
        self.table('base lib/base top', 'top lib/top base')
        self.write('lib/base/cell.h', '#pragma once\n')
        self.write('lib/top/sheet.h', '#pragma once\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        self.assertTrue(any(l.startswith('CMakeLists.txt:2:') and 'declared dependency cycle' in l for l in out), out)

    def test_library_in_a_sub_folder_owns_its_files(self):
        # lib/base/deep is a library of its own below base: base may not
        # include it unless declared.
        self.table('base lib/base', 'deep lib/base/deep')
        self.write('lib/base/cell.cpp', '#include "lib/base/deep/leaf.h"\n')
        self.write('lib/base/deep/leaf.h', '#pragma once\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        self.assertEqual(len(self.lines_naming(out, 'lib/base/cell.cpp:1')), 1, out)


class PluginLayering(ScratchTree):
    # A plug-in in three parts over a library, and a program beside it.
    def plant_plugin(self):
        self.rows('library(base lib/base)',
                  'plugin_part(thing_core plugins/thing/core base)',
                  'plugin_part(thing_ui plugins/thing/ui thing_core)',
                  'plugin_part(thing_plugin plugins/thing/plugin thing_ui base)',
                  'program(tool tools/tool base)')
        self.write('lib/base/cell.h', '#pragma once\n')
        self.write('plugins/thing/core/model.h', '#pragma once\n#include "lib/base/cell.h"\n')
        self.write('plugins/thing/ui/palette.h', '#pragma once\n#include "plugins/thing/core/model.h"\n')
        self.write('plugins/thing/ui/palette.cpp', '#include "plugins/thing/ui/palette.h"\n')
        self.write('plugins/thing/plugin/ThingPlugin.h', '#pragma once\n#include "plugins/thing/ui/palette.h"\n')
        self.write('plugins/thing/plugin/ThingPlugin.cpp', '#include "plugins/thing/plugin/ThingPlugin.h"\n')
        self.write('plugins/thing/plugin/entry/Entry.cpp', '#include "plugins/thing/plugin/ThingPlugin.h"\n')
        self.write('tools/tool/main.cpp', '#include "lib/base/cell.h"\n')

    def test_clean_plugin_tree_passes(self):
        self.plant_plugin()
        code, out = self.run_check()
        self.assertEqual(code, 0, out)

    def test_unowned_source_folder_is_reported(self):
        self.plant_plugin()
        self.write('plugins/other/widget.cpp', '#include "lib/base/cell.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        self.assertEqual([l for l in out if 'unowned source folder' in l],
                         ['plugins/other: unowned source folder: no row of the library table owns it'], out)

    def test_include_of_a_header_no_row_owns_is_reported(self):
        self.plant_plugin()
        # A header in the tree but outside every product folder and row.
        self.write('extra/loose.h', '#pragma once\n')
        self.write('plugins/thing/ui/palette.cpp', '#include "plugins/thing/ui/palette.h"\n#include "extra/loose.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        hits = self.lines_naming(out, 'plugins/thing/ui/palette.cpp:2')
        self.assertEqual(len(hits), 1, out)
        self.assertIn('which no row of the library table owns', hits[0])

    def test_include_into_the_plugin_object_part_is_reported(self):
        self.plant_plugin()
        # The ui reaches up to the plug-in object: against the table, and
        # reported as such even were it declared.
        self.rows('library(base lib/base)',
                  'plugin_part(thing_core plugins/thing/core base)',
                  'plugin_part(thing_ui plugins/thing/ui thing_core thing_plugin)',
                  'plugin_part(thing_plugin plugins/thing/plugin)',
                  'program(tool tools/tool base)')
        self.write('plugins/thing/ui/palette.cpp',
                   '#include "plugins/thing/ui/palette.h"\n#include "plugins/thing/plugin/ThingPlugin.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        hits = self.lines_naming(out, 'plugins/thing/ui/palette.cpp:2')
        self.assertTrue(any('a plug-in object part, which nothing else may include' in l for l in hits), out)

    def test_include_into_a_program_is_reported(self):
        self.plant_plugin()
        self.write('tools/tool/options.h', '#pragma once\n')
        self.write('plugins/thing/core/model.cpp', '#include "tools/tool/options.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        hits = self.lines_naming(out, 'plugins/thing/core/model.cpp:1')
        self.assertEqual(len(hits), 1, out)
        self.assertIn('a program, which nothing else may include', hits[0])

    def test_program_including_an_undeclared_row_is_reported(self):
        self.plant_plugin()
        self.write('tools/tool/main.cpp', '#include "lib/base/cell.h"\n#include "plugins/thing/core/model.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        hits = self.lines_naming(out, 'tools/tool/main.cpp:2')
        self.assertEqual(len(hits), 1, out)
        self.assertIn('which tool does not depend on', hits[0])

    def test_cycle_between_two_parts_is_reported_and_one_within_a_part_is_not(self):
        self.plant_plugin()
        # Within the ui part, two modules that include each other: allowed.
        self.write('plugins/thing/ui/view.h', '#pragma once\n')
        self.write('plugins/thing/ui/view.cpp', '#include "plugins/thing/ui/view.h"\n#include "plugins/thing/ui/palette.h"\n')
        self.write('plugins/thing/ui/palette.cpp', '#include "plugins/thing/ui/palette.h"\n#include "plugins/thing/ui/view.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 0, out)
        # The core reaching back into the ui closes a cycle across the parts.
        self.write('plugins/thing/core/model.cpp', '#include "plugins/thing/core/model.h"\n#include "plugins/thing/ui/palette.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        cycles = [l for l in out if 'include cycle' in l]
        self.assertTrue(any(l.startswith('plugins/thing/core/model.cpp:2:') for l in cycles), out)
        self.assertTrue(any(l.startswith('plugins/thing/ui/palette.h:2:') for l in cycles), out)

    def test_cycle_through_the_plugin_object_is_reported_within_its_part(self):
        self.plant_plugin()
        self.write('plugins/thing/plugin/ThingPlugin.h',
                   '#pragma once\n#include "lib/base/cell.h"\n'
                   'class ThingPlugin : public QXW_AIPlugin, public ThingControl {\n};\n')
        self.write('plugins/thing/plugin/ThingControl.h', '#pragma once\nclass ThingControl {};\n')
        self.write('plugins/thing/plugin/ThingMenu.h', '#pragma once\n')
        self.write('plugins/thing/plugin/ThingPlugin.cpp',
                   '#include "plugins/thing/plugin/ThingPlugin.h"\n#include "plugins/thing/plugin/ThingMenu.h"\n')
        # The menu reaching the plug-in through an interface: no cycle.
        self.write('plugins/thing/plugin/ThingMenu.cpp',
                   '#include "plugins/thing/plugin/ThingMenu.h"\n#include "plugins/thing/plugin/ThingControl.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 0, out)
        # The menu including the plug-in object's header closes a cycle
        # inside the one part.
        self.write('plugins/thing/plugin/ThingMenu.cpp',
                   '#include "plugins/thing/plugin/ThingMenu.h"\n\n#include "plugins/thing/plugin/ThingPlugin.h"\n')
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        hits = [l for l in out if 'through the plug-in object' in l]
        self.assertEqual(len(hits), 1, out)
        self.assertTrue(hits[0].startswith('plugins/thing/plugin/ThingMenu.cpp:3:'), out)
        self.assertIn('plugins/thing/plugin/ThingPlugin', hits[0])
        # The same mutual include between two classes of a library that are
        # no plug-in objects stays allowed.
        self.write('lib/base/row.h', '#pragma once\n')
        self.write('lib/base/row.cpp', '#include "lib/base/row.h"\n#include "lib/base/cell.h"\n')
        self.write('lib/base/cell.cpp', '#include "lib/base/cell.h"\n#include "lib/base/row.h"\n')
        code, out = self.run_check()
        self.assertEqual(len([l for l in out if 'cycle' in l]), 1, out)


if __name__ == '__main__':
    unittest.main()
