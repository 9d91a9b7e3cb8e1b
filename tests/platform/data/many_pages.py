#!/usr/bin/env python3
"""Makes tests/platform/data/many_pages.chm again: a help file of 400 pages
under topics/, compiled by Free Pascal's chmcmd (Debian package fp-utils).
Its directory fills several listing chunks, so the header names a first
listing chunk other than chunk 0.

    many_pages.py [OUT.chm]

Page n ("topics/page_NNN.htm") is the text page(n) below in Windows
Cyrillic; ui_help_lzx_test.cpp makes the same pages to compare them with
what the help file gives back. The tests read the shipped file and need no
chmcmd.
"""
import os
import shutil
import subprocess
import sys
import tempfile

PAGES = 400
TITLE = 'Справка АРМ'


def page(n):
    return (f'<html><body><p>Страница {n}: объект, прибор, зона {n * n % 9973}</p>'
            f'<a href="page_{(n + 1) % PAGES:03d}.htm">Далее</a></body></html>\n')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'many_pages.chm'))
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(os.path.join(work, 'topics'))
        for n in range(PAGES):
            with open(os.path.join(work, 'topics', f'page_{n:03d}.htm'), 'wb') as f:
                f.write(page(n).encode('cp1251'))
        project = ('[OPTIONS]\r\n'
                   'Compatibility=1.1 or later\r\n'
                   'Compiled file=many_pages.chm\r\n'
                   'Default topic=topics/page_000.htm\r\n'
                   'Language=0x419 Russian\r\n'
                   f'Title={TITLE}\r\n'
                   '\r\n'
                   '[FILES]\r\n' + ''.join(f'topics/page_{n:03d}.htm\r\n' for n in range(PAGES)))
        with open(os.path.join(work, 'many_pages.hhp'), 'wb') as f:
            f.write(project.encode('cp1251'))
        subprocess.run(['chmcmd', '--no-html-scan', 'many_pages.hhp'], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        shutil.copyfile(os.path.join(work, 'many_pages.chm'), out)


if __name__ == '__main__':
    main()
