#!/usr/bin/env python3
"""Makes tests/platform/data/many_pages.chm again: a help file of 400 pages
under topics/, compiled by Free Pascal's chmcmd (Debian package fp-utils)
through tests/support/chm_pages.py. Its directory fills several listing
chunks, so the header names a first listing chunk other than chunk 0.

    many_pages.py [OUT.chm]

Page n ("topics/page_NNN.htm") is the text page(n) below in Windows
Cyrillic; ui_help_lzx_test.cpp makes the same pages to compare them with
what the help file gives back. The tests read the shipped file and need no
chmcmd.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
from chm_pages import compile_pages  # noqa: E402

PAGES = 400
TITLE = 'Справка АРМ'


def page(n):
    return (f'<html><body><p>Страница {n}: объект, прибор, зона {n * n % 9973}</p>'
            f'<a href="page_{(n + 1) % PAGES:03d}.htm">Далее</a></body></html>\n')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'many_pages.chm'))
    compile_pages(out, 'many_pages', TITLE, PAGES, lambda n: f'page_{n:03d}.htm', page)


if __name__ == '__main__':
    main()
