#!/usr/bin/env python3
"""Makes tests/fuzz_support/data/short_pages.chm again: a help file of 200
short pages under topics/, compiled by Free Pascal's chmcmd (Debian package
fp-utils). Its pages fit one compressed frame, its directory alone is
longer than a seed of the help_file fuzz target may be.

    short_pages.py [OUT.chm]

The tests read the shipped file and need no chmcmd.
"""
import os
import shutil
import subprocess
import sys
import tempfile

PAGES = 200
TITLE = 'Справка АРМ'


def page(n):
    return f'<p>Страница {n}</p>\n'


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'short_pages.chm'))
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(os.path.join(work, 'topics'))
        for n in range(PAGES):
            with open(os.path.join(work, 'topics', f'p{n:03d}.htm'), 'wb') as f:
                f.write(page(n).encode('cp1251'))
        project = ('[OPTIONS]\r\n'
                   'Compatibility=1.1 or later\r\n'
                   'Compiled file=short_pages.chm\r\n'
                   'Default topic=topics/p000.htm\r\n'
                   'Language=0x419 Russian\r\n'
                   f'Title={TITLE}\r\n'
                   '\r\n'
                   '[FILES]\r\n' + ''.join(f'topics/p{n:03d}.htm\r\n' for n in range(PAGES)))
        with open(os.path.join(work, 'short_pages.hhp'), 'wb') as f:
            f.write(project.encode('cp1251'))
        subprocess.run(['chmcmd', '--no-html-scan', 'short_pages.hhp'], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        shutil.copyfile(os.path.join(work, 'short_pages.chm'), out)


if __name__ == '__main__':
    main()
