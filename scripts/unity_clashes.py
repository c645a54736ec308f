#!/usr/bin/env python3
"""Lists the source files that a batched build (-DSKRIB_UNITY=ON) must compile alone.

A batch is one compiler run over several files of one target, so two files that each keep a
file-local helper (in an anonymous namespace, or `static`) under the same name clash there. This
reads every .cpp file roughly (no preprocessor) and prints, per target, each file that defines such
a name after an earlier file of its target did, with the names. Copy the paths into
cmake/Unity.cmake; the compiler has the last word, so a clash this misses shows as a
"redefinition" error in the batched build.
"""
import collections
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP_NAMES = {'PrintTo', 'Values', 'ValuesIn', 'Combine', 'Bool', 'Range', 'if', 'for', 'while',
              'return', 'switch', 'operator', 'sizeof', 'namespace', 'using', 'static_assert'}
TOKEN = re.compile(r'\bnamespace\s*\{|\bnamespace\s+[\w:]+\s*\{|\{|\}|(?:(?!\bnamespace\b)[^{}])+|namespace')
DECLARATION = re.compile(r'(?:^|[;\n])\s*(?:template\s*<[^;{]*>\s*)?'
                         r'(?:(?:static|inline|constexpr|const|unsigned|struct|class|enum(?:\s+class)?)\s+)*'
                         r'[\w:<>,\s*&]*?\b([A-Za-z_]\w*)\s*[(={;\[]')
STATIC = re.compile(r'(?:^|[;\n])\s*static\s+(?:(?:inline|constexpr|const)\s+)*[\w:<>,\s*&]*?\b([A-Za-z_]\w*)\s*[(={;\[]')


def plain(source):
    source = re.sub(r'//[^\n]*', '', source)
    source = re.sub(r'/\*.*?\*/', '', source, flags=re.S)
    source = re.sub(r'R"(\w*)\(.*?\)\1"', '""', source, flags=re.S)
    source = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', source)
    source = re.sub(r"'(?:\\.|[^'\\\n])*'", "''", source)
    return re.sub(r'\[\[.*?\]\]', '', source)


def local_names(path):
    names = set()
    scopes = []  # 'anon', 'ns' or 'x' for each open brace
    with open(path, encoding='utf-8', errors='replace') as f:
        text = plain(f.read())
    tokens = [m.group(0) for m in TOKEN.finditer(text)]
    for index, t in enumerate(tokens):
        # A brace-initialised constant ends its text chunk at the brace: keep the brace.
        if index + 1 < len(tokens) and tokens[index + 1] == '{' and t not in ('{', '}'):
            t += '{'

        if re.fullmatch(r'namespace\s*(?:[\w:]+\s*)?\{', t):
            scopes.append('anon' if re.match(r'namespace\s*\{', t) else 'ns')
        elif t == '{':
            scopes.append('x')
        elif t == '}':
            if scopes:
                scopes.pop()
        elif all(s in ('anon', 'ns') for s in scopes):
            if 'anon' in scopes:
                t = re.sub(r':\s*(?:public|protected|private)\b[^;{]*', '', t)  # base classes
                names.update(m.group(1) for m in DECLARATION.finditer(t))
                names.update(re.findall(r'\b(?:struct|class|enum(?:\s+class)?)\s+(\w+)', t))
                names.update(re.findall(r'\busing\s+(\w+)\s*=', t))
            else:
                names.update(m.group(1) for m in STATIC.finditer(t))
    return {n for n in names if n not in SKIP_NAMES and not re.fullmatch(r'[A-Z_0-9]+', n)}


def target_of(relative):
    parts = relative.split('/')
    if parts[0] == 'app':
        return {'ui': 'app/ui', 'domain': 'app/core', 'data': 'app/core'}.get(parts[1], relative)
    if parts[0] == 'tests':
        return 'tests/' + parts[1]
    if parts[0] == 'host':
        return 'host/platform' if parts[1] == 'platform' else 'host'
    return parts[0]


def main():
    targets = collections.defaultdict(list)
    for folder in ('app', 'engine', 'host', 'tests'):
        for dirpath, _, files in os.walk(os.path.join(ROOT, folder)):
            for name in files:
                if name.endswith('.cpp'):
                    relative = os.path.relpath(os.path.join(dirpath, name), ROOT)
                    targets[target_of(relative)].append(relative)
    for target in sorted(targets):
        seen = set()
        for relative in sorted(targets[target]):
            names = local_names(os.path.join(ROOT, relative))
            clashes = sorted(names & seen)
            if clashes:
                print(relative, ' '.join(clashes))
            seen |= names


if __name__ == '__main__':
    sys.exit(main())
