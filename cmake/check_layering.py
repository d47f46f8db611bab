#!/usr/bin/env python3
"""Checks that the product's #include lines follow the library table.

The table is the list of rows of the top-level CMakeLists.txt, each
"kv_<kind>(target folder deps...)": kv_library (a library), kv_plugin_part
and kv_plugin_host_part (a part of a plug-in; a part whose folder ends in
"/plugin" holds the plug-in object) and kv_program (a program). Each row owns
the sources of its folder and of its sub-folders that no deeper row owns, and
an include may reach only the row itself or a row it names among its own
dependencies (as LLVM's layering rule has it). A module is a header with the sources of the same
base name next to it. Reported, each with file and line:
  - a folder of product sources that no row owns,
  - an include of a header in the tree that no row owns,
  - an include into a plug-in object part or a program from anywhere else,
  - an include of another row that is not among the row's own declared
    dependencies (a row names every row it includes, not only what it
    reaches through them, so the table says what each area really uses),
  - a class whose header is in one row and a member of which is defined in
    another (each class has one home; what another row adds to it is
    functions or a class of its own there),
  - an include cycle between modules of different rows,
  - an include cycle that runs through a plug-in object, even inside one
    row (a plug-in object is a class of a plug-in object part derived from
    the framework's QXW_AIPlugin; its menus, notifiers, timers and suites
    reach it through an interface, so it stays the top of its part),
  - a cycle in the declared dependencies themselves.
Other mutual includes between the modules of one row are allowed (the
classes of one library, as the framework's, may know each other). The test-support
library (a folder under tests/) may include any row; tests/, bench/ and fuzz/
are not product folders.
Exit status 1 when anything is reported, 0 otherwise.

Usage: check_layering.py [source-root]
"""
import os
import re
import sys

LIBRARY = re.compile(r'^[ \t]*kv_(library|plugin_part|plugin_host_part|program)\(([^)\n]*)\)', re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_EXTENSIONS = ('.h', '.hpp', '.c', '.cpp')
HEADER_EXTENSIONS = ('.h', '.hpp')
# A class derived from the framework's plug-in base: "class X : public
# QXW_AIPlugin" (among other bases too).
PLUGIN_OBJECT = re.compile(r'\bclass\s+\w+\s*(?:final\s*)?:[^{;]*\bQXW_AIPlugin\b[^{;]*\{')
# The folders of product code; every folder below them that holds sources
# must be owned by a row.
PRODUCT_ROOTS = ('carton3d', 'designlib', 'framework', 'platform', 'plugins', 'resources', 'tools')


def read_table(root):
    """{target: (folder, [row deps], line)} from the top-level table."""
    table, _ = read_rows(root)
    return table


def read_rows(root):
    """The table as read_table gives it, and {target: kind}: "library",
    "part", "plugin" (the part holding the plug-in object) or "program"."""
    path = os.path.join(root, 'CMakeLists.txt')
    text = open(path, encoding='utf-8').read()
    table, kinds = {}, {}
    for m in LIBRARY.finditer(text):
        line = text.count('\n', 0, m.start()) + 1
        words = m.group(2).split()
        if len(words) < 2:
            continue
        deps = [d for d in words[2:] if not d.startswith('$')]
        folder = words[1].rstrip('/')
        table[words[0]] = (folder, deps, line)
        kind = {'library': 'library', 'program': 'program'}.get(m.group(1), 'part')
        if kind == 'part' and folder.endswith('/plugin'):
            kind = 'plugin'
        kinds[words[0]] = kind
    # Imported targets (PkgConfig::..., PNG::PNG) are outside the product.
    for target, (folder, deps, line) in table.items():
        table[target] = (folder, [d for d in deps if d in table], line)
    return table, kinds


def owner(table, relpath):
    """The library whose folder holds relpath (the deepest folder wins)."""
    best = None
    for target, (folder, _, _) in table.items():
        if relpath.startswith(folder + '/'):
            if best is None or len(folder) > len(table[best][0]):
                best = target
    return best


def module_of(relpath):
    return os.path.splitext(relpath)[0]


def product_sources(root, table):
    """(row, file) for every product source, each under the row that owns it."""
    for target, (folder, _, _) in table.items():
        if folder.startswith('tests/'):
            continue  # test support sits above everything and never enters a product
        base = os.path.join(root, folder)
        if not os.path.isdir(base):
            continue
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_EXTENSIONS):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), root)
                if owner(table, rel) == target:  # else a library in a sub-folder has it
                    yield target, rel


def scan(root, table):
    """[(file, line, including library, included path)] of product includes."""
    edges = []
    for target, rel in product_sources(root, table):
        with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
            for number, text in enumerate(f, 1):
                m = INCLUDE.match(text)
                if not m:
                    continue
                spelled = m.group(1)
                local = os.path.normpath(os.path.join(os.path.dirname(rel), spelled))
                if os.path.exists(os.path.join(root, local)):
                    included = local
                else:
                    included = os.path.normpath(spelled)
                edges.append((rel, number, target, included))
    return edges


def strongly_connected(nodes, succ):
    """Tarjan's components, iteratively (deep include chains stay cheap)."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = [0]
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(succ.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(succ.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    x = stack.pop()
                    on_stack.discard(x)
                    component.append(x)
                    if x == node:
                        break
                result.append(component)
    return result


def plugin_objects(root, table, kinds):
    """The modules of plug-in object parts whose header declares a plug-in
    object."""
    found = set()
    for target, (folder, _, _) in table.items():
        if kinds.get(target) != 'plugin':
            continue
        base = os.path.join(root, folder)
        if not os.path.isdir(base):
            continue
        for dirpath, dirnames, filenames in os.walk(base):
            for name in filenames:
                if not name.endswith(HEADER_EXTENSIONS):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), root)
                if owner(table, rel) != target:
                    continue
                with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
                    if PLUGIN_OBJECT.search(f.read()):
                        found.add(module_of(rel))
    return found


def unowned_folders(root, table):
    """The product folders holding sources that no row owns."""
    found = []
    for top in PRODUCT_ROOTS:
        base = os.path.join(root, top)
        if not os.path.isdir(base):
            continue
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            if any(name.endswith(SOURCE_EXTENSIONS) for name in filenames):
                rel = os.path.relpath(dirpath, root)
                if owner(table, rel + '/') is None:
                    found.append(rel)
    return found


# A class or struct with a body: "class X {", "struct X : Base {", "class
# X final". Forward declarations end in ";" and are passed over.
CLASS_DEFINITION = re.compile(r'^\s*(?:class|struct)\s+(?:\w+\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^;{]*)?\{', re.M)
# The start of an out-of-line member definition at file scope: an unindented
# line "Type X::member(" or "X::X(" (constructors, destructors, operators),
# not a declaration ending in ";".
MEMBER_DEFINITION = re.compile(r'^(?:[\w:<>,*&]+[ \t*&]+)*([A-Za-z_]\w*)::(~?\w+|operator\b[^(]*)\s*\(')


def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', lambda m: '\n' * m.group(0).count('\n'), text, flags=re.S)
    return re.sub(r'//[^\n]*', '', text)


def split_classes(root, table):
    """[(file, line, row, class, home row, header)] of member definitions
    outside the row whose header defines the class."""
    homes, definitions = {}, []
    for target, rel in product_sources(root, table):
        with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
            text = strip_comments(f.read())
        if rel.endswith(HEADER_EXTENSIONS):
            for m in CLASS_DEFINITION.finditer(text):
                homes.setdefault(m.group(1), set()).add((target, rel))
        for number, line in enumerate(text.split('\n'), 1):
            m = MEMBER_DEFINITION.match(line)
            if m and not line.rstrip().endswith(';'):
                definitions.append((rel, number, target, m.group(1)))
    found = []
    for rel, number, target, cls in definitions:
        places = homes.get(cls)
        # A name that headers of several rows define is not one class.
        if not places or len({row for row, _ in places}) != 1:
            continue
        home, header = sorted(places)[0]
        if home != target:
            found.append((rel, number, target, cls, home, header))
    return found


def check(root):
    table, kinds = read_rows(root)
    problems = []

    # The declared dependencies must run one way.
    for component in strongly_connected(sorted(table), {t: table[t][1] for t in table}):
        if len(component) > 1:
            names = sorted(component)
            problems.append('CMakeLists.txt:%d: declared dependency cycle: %s'
                            % (table[names[0]][2], ' -> '.join(names + names[:1])))

    for folder in unowned_folders(root, table):
        problems.append('%s: unowned source folder: no row of the library table owns it' % folder)

    edges = scan(root, table)
    succ, where = {}, {}
    for rel, number, target, included in edges:
        to = owner(table, included)
        if to is None:
            if os.path.isfile(os.path.join(root, included)):
                problems.append('%s:%d: %s includes %s, which no row of the library table owns'
                                % (rel, number, target, included))
            continue  # otherwise outside the tree (system, generated)
        if to != target and kinds.get(to) in ('plugin', 'program'):
            problems.append('%s:%d: %s includes %s (%s), a %s, which nothing else may include'
                            % (rel, number, target, included, to,
                               'plug-in object part' if kinds[to] == 'plugin' else 'program'))
        elif to != target and to not in table[target][1]:
            problems.append('%s:%d: %s includes %s (%s), which %s does not depend on directly'
                            % (rel, number, target, included, to, target))
        a, b = module_of(rel), module_of(included)
        if a != b:
            succ.setdefault(a, set()).add(b)
            where.setdefault((a, b), []).append((rel, number, target, to))

    for rel, number, target, cls, home, header in split_classes(root, table):
        problems.append('%s:%d: %s defines a member of %s, whose home is %s (%s): a class is declared and defined in one row'
                        % (rel, number, target, cls, home, header))

    objects = plugin_objects(root, table, kinds)
    modules = sorted(set(succ) | {b for s in succ.values() for b in s})
    for component in strongly_connected(modules, succ):
        members = set(component)
        # Every cycle through a plug-in object enters it by an include; those
        # are the lines to take away.
        for hub in sorted(members & objects):
            for a in sorted(component):
                if hub not in succ.get(a, ()):
                    continue
                for rel, number, _, _ in where[(a, hub)]:
                    problems.append('%s:%d: include cycle through the plug-in object %s: %s -> %s, in the cycle of %s'
                                    % (rel, number, hub, a, hub, ', '.join(sorted(component))))
        for a in sorted(component):
            for b in sorted(succ.get(a, ())):
                if b not in members:
                    continue
                for rel, number, source_library, target_library in where[(a, b)]:
                    if source_library == target_library:
                        continue
                    problems.append('%s:%d: include cycle between libraries: %s -> %s, in the cycle of %s'
                                    % (rel, number, a, b, ', '.join(sorted(component))))
    return problems


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print('layering: %d problem(s)' % len(problems))
        return 1
    print('layering: includes follow the library table')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
