#!/usr/bin/env python3
"""Fails when a Russian catalogue is incomplete.

The catalogues are refreshed from the current code into a scratch folder
(scripts/lupdate <folder>), so a text added to the code but never translated
shows up as unfinished and a text gone from the code as vanished or obsolete,
even when nobody ran lupdate. Every entry must carry a finished, non-empty
translation (every plural form, for numerus entries).

    check_translations.py <source root> <scratch folder>
"""

import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

EXPECTED = ('tavrixstudio_ru.ts', 'tavrix_ru.ts', 'qtpendadialog_ru.ts', 'qtdevifaceconfigdialog_ru.ts')


def problems(ts_path):
    found = []
    root = ET.parse(ts_path).getroot()
    for context in root.iter('context'):
        cname = context.findtext('name', '')
        for message in context.iter('message'):
            source = message.findtext('source', '')
            tr = message.find('translation')
            kind = tr.get('type', '') if tr is not None else 'missing'
            if kind in ('unfinished', 'obsolete', 'vanished', 'missing'):
                found.append((cname, source, kind))
                continue
            forms = tr.findall('numerusform') if message.get('numerus') == 'yes' else [tr]
            if not forms or any(not (f.text or '').strip() for f in forms):
                found.append((cname, source, 'empty'))
    return found


def main():
    source_root, scratch = Path(sys.argv[1]), Path(sys.argv[2])
    if scratch.exists():
        shutil.rmtree(scratch)
    subprocess.run([str(source_root / 'scripts' / 'lupdate'), str(scratch)], check=True)
    failures = 0
    for name in EXPECTED:
        path = scratch / name
        if not path.exists():
            print('missing catalogue %s' % name)
            failures += 1
            continue
        for cname, source, kind in problems(path):
            print('%s: %s [%s] %r' % (name, kind, cname, source))
            failures += 1
    if failures:
        print('%d entries to finish: run scripts/lupdate, translate them (linguist) and commit the .ts files'
              % failures)
        return 1
    print('all catalogues complete')
    return 0


if __name__ == '__main__':
    sys.exit(main())
