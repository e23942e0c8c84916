#!/usr/bin/env python3
"""Shares the sources of each test program, and of each folder of the core library, among unity groups
(tests/CMakeLists.txt, CMakeLists.txt).

A unity group is compiled as one unit: what one source declares at file scope (its anonymous
namespace, its static functions, its using-declarations and its macros) is seen by the sources after
it in the group. Two sources meet in a group only when that cannot change what either means:
  - neither declares a name that the other declares too or sees through its project headers, in the
    same namespace (a helper of the same name in two sources would be a redefinition, an ambiguity, or
    worse, an overload that one source picks over its own), nor one in a namespace nested in or around
    that of the other's name where the source with the outer name has code in the inner namespace
    (the inner name would hide the outer one there); a namespace's names that a source uses count as
    global ones, and a definition of what its own headers declare is no new name,
  - they have the same using-directives (`using namespace x;`, at file scope or in a function), so
    that none brings names to another (a directive in a function makes its namespace's names meet the
    global names that the other's headers declare),
  - a source whose macros stay defined at its end is compiled alone.

  unity_groups.py --size N --out FILE SOURCE...

writes FILE, CMake commands that give each source its UNITY_GROUP ("<folder>_<n>", at most N sources
each) or, for a source compiled alone, SKIP_UNITY_BUILD_INCLUSION.
"""
import argparse
import os
import re
import sys

# strings, character literals and comments, matched in one pass so that "//" in a string is no comment
TOKEN = re.compile(r'(?P<s>R"([^(\s]*)\(.*?\)\2"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\')'
                   r'|(?P<c>//[^\n]*|/\*.*?\*/)', re.S)
# lines at column 0 that declare nothing of their own
NOT_A_DECLARATION = re.compile(
    r'(TEST|TEST_F|TEST_P|TYPED_TEST|INSTANTIATE_TEST_SUITE_P|namespace\b|template\b|extern "C"|static_assert\b'
    r'|(public|protected|private)\s*:|[A-Z][A-Z0-9_]*\(|[}{)#\]]|$)')
TYPE = re.compile(r'(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(?:\[\[[^]]*\]\]\s*)?(\w+)')
ALIAS = re.compile(r'using\s+(\w+)\s*=')
USING_DIRECTIVE = re.compile(r'using\s+namespace\s+([\w:]+)\s*;')
USING_DIRECTIVE_ANYWHERE = re.compile(r'\busing\s+namespace\s+([\w:]+)\s*;')
USING_DECLARATION = re.compile(r'using\s+(?:typename\s+)?[\w:]*::(\w+)\s*;')
NAME = re.compile(r'(operator\s*(?:\(\)|[^\s(]+)|~?[A-Za-z_][\w]*(?:::~?[A-Za-z_]\w*)*)')


def strip_comments(text):
    """The text without comments (line breaks kept)."""
    return TOKEN.sub(lambda m: m.group(0) if m.group('s') else '\n' * m.group(0).count('\n'), text)


def strip(text):
    """The text without comments, and strings and character literals emptied (line breaks kept)."""
    return TOKEN.sub(lambda m: ('""' if m.group('s') else '') + '\n' * m.group(0).count('\n'), text)


def declared_name(line):
    """The name that a column-0 declaration or definition introduces, or None."""
    m = TYPE.match(line)
    if m:
        return m.group(1)
    m = ALIAS.match(line)
    if m:
        return m.group(1)
    if line.startswith('using '):
        return None
    # A function or variable: the last name before its parameters or its initialiser.
    head = re.split(r'[({=\[;]', line, maxsplit=1)[0]
    if 'operator' in line.split('(', 1)[0]:
        head = line[:line.index('operator')] + re.match(r'operator\s*(\(\)|[^\s(]+)', line[line.index('operator'):]).group(0)
    names = NAME.findall(head)
    return names[-1] if names else None


ANONYMOUS = '{anonymous}'


def statements(text):
    """(column-0 line, the statement it starts with its indented continuation lines, namespace, whether
    it is in an anonymous namespace) for each line at column 0: namespace is "" at global scope (or in
    an anonymous namespace or extern "C"), "a::b" inside named namespaces, None inside a type or
    function."""
    lines = text.split('\n')
    stack = []   # what each open brace opened: ANONYMOUS, '' (extern "C"), a namespace's name, None
    out = []
    for i, line in enumerate(lines):
        if line and not line[0].isspace():
            j, statement = i + 1, line
            while not statement.rstrip().endswith((';', '{', '}')) and j < len(lines) \
                    and lines[j][:1].isspace():
                statement += ' ' + lines[j].strip()
                j += 1
            path = None if None in stack else '::'.join(k for k in stack if k and k != ANONYMOUS)
            out.append((line, statement, path, ANONYMOUS in stack))
        m = re.match(r'\s*(?:inline\s+)?namespace\s*([\w:]*)\s*\{|\s*extern\s*""\s*\{()', line)
        opener = None
        if m:   # group 1 is "" for an anonymous namespace and None for extern "C"
            opener = m.group(1) or (ANONYMOUS if m.group(1) is not None else '')
        for c in line:
            if c == '{':
                stack.append(opener)
                opener = None
            elif c == '}' and stack:
                stack.pop()
    return out


def names_of(statement):
    """Every name that a column-0 statement declares: its own, a variable statement's further
    declarators, an unscoped enumeration's enumerators."""
    line = statement
    m = re.match(r'enum\s+(?!class\b|struct\b)(\w+)?[^{;]*\{([^}]*)', line)
    if m:
        return ({m.group(1)} if m.group(1) else set()) | set(re.findall(r'(?:^|,)\s*(\w+)', m.group(2)))
    name = declared_name(line)
    names = {name} if name else set()
    head = line.split('(', 1)[0]
    if name and '=' in head or re.match(r'[^(]*\w\s*(\[|=|\{)', line) and not TYPE.match(line):
        # a variable statement: "int a = 1, b = 2;" declares b too
        depth = 0
        flat = ''
        for c in line:
            depth += c in '([{'
            depth -= c in ')]}'
            flat += c if depth == 0 or c in '([{' else ''
        names |= set(re.findall(r',\s*(\w+)\s*(?:=|\[|\{|;|,)', flat))
    return names


def scan_text(raw):
    """(names, internal, using-directives, macros left defined, project headers included) of a file's
    scope. names: {namespace: names declared at column 0 in it}, "" for the global ones (a header's
    globals, a source's global anonymous namespace and statics too), with a key for every namespace the
    file has code in; internal: the (namespace, name) of those declared in an anonymous namespace or
    static."""
    names, internal, directives, macros, includes = {}, set(), set(), set(), []
    text = strip(raw)
    for line in strip_comments(raw).split('\n'):
        m = re.match(r'#\s*define\s+(\w+)', line)
        if m:
            macros.add(m.group(1))
            continue
        m = re.match(r'#\s*undef\s+(\w+)', line)
        if m:
            macros.discard(m.group(1))
            continue
        m = re.match(r'#\s*include\s*"([^"]*)"', line)
        if m:
            includes.append(m.group(1))
    for line, statement, namespace, anonymous in statements(text):
        if namespace is None:
            continue
        here = names.setdefault(namespace, set())
        m = USING_DIRECTIVE.match(line)
        if m:
            if namespace == '':
                directives.add(m.group(1))
            continue
        m = USING_DECLARATION.match(line)
        if m:
            here.add(m.group(1))
            continue
        if NOT_A_DECLARATION.match(line) and not line.startswith('enum'):
            continue
        declared = names_of(statement.removeprefix('static ').removeprefix('inline '))
        here |= declared
        if anonymous or statement.startswith('static '):
            internal |= {(namespace, name) for name in declared}
    # A using-directive inside a function or a named namespace brings the names there as well: such a
    # source shares a unit only with sources of the same directives too.
    directives |= {m.group(1) for m in USING_DIRECTIVE_ANYWHERE.finditer(text)}
    return names, internal, frozenset(directives), macros, includes


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


HEADER_NAMES = {}


def header_names(path, roots, seen, found_names):
    """Adds to found_names ({namespace: names}) what a project header and the project headers it
    includes declare."""
    if path in seen:
        return
    seen.add(path)
    if path not in HEADER_NAMES:
        names, _, _, _, includes = scan_text(read(path))
        HEADER_NAMES[path] = (names, includes)
    names, includes = HEADER_NAMES[path]
    for namespace, declared in names.items():
        found_names.setdefault(namespace, set()).update(declared)
    for include in includes:
        found = resolve(include, os.path.dirname(path), roots)
        if found:
            header_names(found, roots, seen, found_names)


def resolve(include, here, roots):
    for folder in [here] + roots:
        candidate = os.path.normpath(os.path.join(folder, include))
        if os.path.isfile(candidate):
            return candidate
    return None


def scan(path, roots=None):
    """(own names, the names it sees, namespaces it has code in, using-directives, macros left defined)
    of a source. Names are {name: namespaces}. Its own: what it declares, but for the definitions of
    what its project headers declare (a function of a named namespace declared in its header is one
    entity, not a second name); the names it sees: its own, every name of its project headers, and
    those of the namespaces it uses, as global ones. roots: the folders that its #include "..." are
    looked up in besides its own."""
    names, internal, directives, macros, includes = scan_text(read(path))
    found_names, seen = {}, set()
    for include in includes:
        found = resolve(include, os.path.dirname(path), roots or [])
        if found:
            header_names(found, roots or [], seen, found_names)
    own, sees = {}, {}
    for namespace, declared in names.items():
        for name in declared:
            if (namespace, name) in internal or name not in found_names.get(namespace, ()):
                own.setdefault(name, set()).add(namespace)
            sees.setdefault(name, set()).add(namespace)
    for namespace, declared in found_names.items():
        for name in declared:
            sees.setdefault(name, set()).add(namespace)
    for used in directives:
        for name in found_names.get(used.lstrip(':'), set()) | names.get(used.lstrip(':'), set()):
            sees.setdefault(name, set()).add('')
    return own, sees, set(names), directives, macros


def encloses(outer, inner):
    """Whether namespace inner is namespace outer or lies in it ("" is the global one)."""
    return outer == '' or inner == outer or inner.startswith(outer + '::')


def clash(own, own_spaces, sees, spaces):
    """Whether a name of one side's own can change what the other side means: the other sees a name
    alike in the same namespace (a redefinition, or an overload one picks over its own), or the two are
    in nested namespaces and the side with the outer one has code in the inner one, where the inner
    name hides the outer."""
    for name, namespaces in own.items():
        for theirs in sees.get(name, ()):
            for mine in namespaces:
                if mine == theirs \
                        or encloses(theirs, mine) and any(encloses(mine, s) for s in spaces) \
                        or encloses(mine, theirs) and any(encloses(theirs, s) for s in own_spaces):
                    return True
    return False


def merge(into, names):
    for name, namespaces in names.items():
        into.setdefault(name, set()).update(namespaces)


def groups(sources, size, roots=None):
    """{source: group name or None (alone)} for the sources of the programs. Two sources conflict when
    a name of one's own can change what the other means (see clash)."""
    result = {}
    open_groups = {}   # folder -> list of [own names, names seen, namespaces, directives, members, name]
    for path in sources:
        folder = os.path.basename(os.path.dirname(path))
        own, sees, spaces, directives, macros = scan(path, roots)
        if macros:
            result[path] = None
            continue
        folder_groups = open_groups.setdefault(folder, [])
        group = next((g for g in folder_groups if g[3] == directives and len(g[4]) < size
                      and not clash(own, spaces, g[1], g[2]) and not clash(g[0], g[2], sees, spaces)), None)
        if group is None:
            group = [{}, {}, set(), directives, [], f'{folder}_{len(folder_groups) + 1}']
            folder_groups.append(group)
        merge(group[0], own)
        merge(group[1], sees)
        group[2] |= spaces
        group[4].append(path)
        result[path] = group[5]
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--size', type=int, default=8)
    parser.add_argument('--out', required=True)
    parser.add_argument('--include', action='append', default=[],
                        help='a folder that #include "..." is looked up in (besides the source\'s own)')
    parser.add_argument('sources', nargs='*')
    args = parser.parse_args()
    lines = ['# written by tests/support/unity_groups.py\n']
    for path, group in groups(sorted(args.sources), max(1, args.size), args.include).items():
        if group is None:
            lines.append(f'set_property(SOURCE [==[{path}]==] PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)\n')
        else:
            lines.append(f'set_property(SOURCE [==[{path}]==] PROPERTY UNITY_GROUP {group})\n')
    text = ''.join(lines)
    old = None
    if os.path.exists(args.out):
        with open(args.out, encoding='utf-8') as f:
            old = f.read()
    if old != text:
        with open(args.out, 'w', encoding='utf-8') as f:
            f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
