#!/usr/bin/env python3
"""Checks every #include and every link of the tree against tools/layers.txt."""
import os
import re
import sys

CODE = ('.cpp', '.h', '.hpp', '.cc')
ROOTS = ('platform', 'lumen', 'modules', 'host', 'data', 'bench', 'fuzz')


def read_table(path):
    table = {}
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            if ':' not in line:
                sys.exit(f'{path}:{n}: expected "folder: folders"')
            folder, uses = line.split(':', 1)
            table[folder.strip()] = set(uses.split())
    return table


def owner(path, table):
    """The deepest listed folder that holds path, or None."""
    best = None
    for folder in table:
        if path == folder or path.startswith(folder + '/'):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def main(top):
    table = read_table(os.path.join(top, 'tools', 'layers.txt'))
    errors = []
    for folder, uses in table.items():
        for u in uses:
            if u not in table:
                errors.append(f'layers.txt: {folder} uses {u}, which is not listed')
    targets = {}  # target name -> folder
    cmake_files = []
    link_files = []  # NAME.links: the extra targets one executable of the folder links, one a line
    for root in ROOTS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(top, root)):
            dirnames.sort()
            rel_dir = os.path.relpath(dirpath, top)
            for name in sorted(filenames):
                rel = os.path.join(rel_dir, name)
                if name == 'CMakeLists.txt':
                    cmake_files.append(rel)
                if name.endswith('.links'):
                    link_files.append(rel)
                if not name.endswith(CODE):
                    continue
                mine = owner(rel, table)
                if mine is None:
                    errors.append(f'{rel}: its folder is not listed in tools/layers.txt')
                    continue
                with open(os.path.join(top, rel), encoding='utf-8', errors='replace') as f:
                    for n, line in enumerate(f, 1):
                        m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                        if not m or '/' not in m.group(1):
                            continue
                        inc = m.group(1)
                        theirs = owner(inc, table)
                        if theirs is None:
                            if inc.split('/')[0] in ROOTS:
                                errors.append(f'{rel}:{n}: {inc} is in no listed folder')
                            continue
                        if theirs != mine and theirs not in table[mine]:
                            errors.append(f'{rel}:{n}: {mine} may not include {inc} ({theirs})')
    links = []
    for rel in cmake_files:
        text = open(os.path.join(top, rel), encoding='utf-8').read()
        folder = owner(os.path.dirname(rel), table)
        for m in re.finditer(r'(lumen_folder_library|add_library|add_executable)\s*\(\s*([\w.-]+)',
                             text):
            targets[m.group(2)] = folder
        for m in re.finditer(r'(?:lumen_folder_library|target_link_libraries|lumen_folder_tests|lumen_fuzz_target)'
                             r'\s*\(([^)]*)\)', text, re.S):
            words = re.sub(r'#[^\n]*', '', m.group(1)).split()
            links.append((rel, folder, words[1:]))
    for rel in link_files:
        with open(os.path.join(top, rel), encoding='utf-8') as f:
            words = re.sub(r'#[^\n]*', '', f.read()).split()
        links.append((rel, owner(os.path.dirname(rel), table), words))
    for rel, folder, words in links:
        for w in words:
            theirs = targets.get(w)
            if theirs is None or folder is None or theirs == folder:
                continue
            if theirs not in table[folder]:
                errors.append(f'{rel}: {folder} may not link {w} ({theirs})')
    for e in errors:
        print(e)
    print(f'layering: {len(errors)} problem(s)')
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.getcwd()))
