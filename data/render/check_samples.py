#!/usr/bin/env python3
"""Renders one sample page of every text type with lumen-render and validates its truth
against the schema with Debian's jsonschema; any missing piece fails."""
import json
import os
import subprocess
import sys

import jsonschema

SAMPLES = {'Latin': 'latin', 'Cyrillic': 'cyrillic', 'Greek': 'greek', 'Hebrew': 'hebrew',
           'Arabic': 'arabic', 'ASCII': 'ascii'}


def main(command, schema_path, testdata, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with open(schema_path, encoding='utf-8') as f:
        schema = json.load(f)
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    types = subprocess.run([command, '--list-types'], check=True, capture_output=True,
                           text=True).stdout.split()
    if not types:
        sys.exit('lumen-render lists no text types')
    failures = 0
    for t in types:
        scripts = subprocess.run([command, '--list-scripts', t], check=True, capture_output=True,
                                 text=True).stdout.split()
        paragraphs = []
        for s in scripts:
            with open(os.path.join(testdata, SAMPLES[s] + '.txt'), encoding='utf-8') as f:
                paragraphs.append(f.read().strip())
        text_file = os.path.join(out_dir, t + '.txt')
        with open(text_file, 'w', encoding='utf-8') as f:
            f.write('\n'.join(paragraphs * 2) + '\n')
        prefix = os.path.join(out_dir, t)
        args = [command, '--type', t, '--layout', 'page', '--page', '2480x1800', '--margin', '150',
                '--columns', '2', '--column-gap', '80', '--size', '10', '--seed', '11',
                '--drop-cap', '2', '--text-file', text_file, '--out', prefix]
        if t == 'Bold':
            args += ['--embolden', '0.02']
        if t in ('Normal', 'Italic'):
            args += ['--blur', '0.7', '--noise', '10', '--skew', '0.5', '--threshold-jitter', '10']
        if t == 'FaxLow':
            args += ['--binarize', '--noise', '8']
        run = subprocess.run(args, capture_output=True, text=True)
        if run.returncode != 0:
            print(f'{t}: lumen-render failed: {run.stderr.strip()}')
            failures += 1
            continue
        with open(prefix + '.json', encoding='utf-8') as f:
            truth = json.load(f)
        errors = sorted(validator.iter_errors(truth), key=lambda e: list(e.path))
        for e in errors[:5]:
            print(f'{t}: {"/".join(map(str, e.path))}: {e.message}')
        lines = sum(len(b['lines']) for b in truth['blocks'])
        for ext in ('.pgm', '.pbm'):
            if os.path.getsize(prefix + ext) == 0:
                errors.append(ext)
        failures += bool(errors) or lines == 0
        print(f'{t}: {len(truth["blocks"])} blocks, {lines} lines, '
              f'{"valid" if not errors else "INVALID"}')
    print(f'{len(types) - failures} passed, {failures} failed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:5]))
