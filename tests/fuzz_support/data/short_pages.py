#!/usr/bin/env python3
"""Makes tests/fuzz_support/data/short_pages.chm again: a help file of 200
short pages under topics/, compiled by Free Pascal's chmcmd (Debian package
fp-utils) through tests/support/chm_pages.py. Its pages fit one compressed
frame, its directory alone is longer than a seed of the help_file fuzz
target may be.

    short_pages.py [OUT.chm]

The tests read the shipped file and need no chmcmd.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
from chm_pages import compile_pages  # noqa: E402

PAGES = 200
TITLE = 'Справка АРМ'


def page(n):
    return f'<p>Страница {n}</p>\n'


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, 'short_pages.chm'))
    compile_pages(out, 'short_pages', TITLE, PAGES, lambda n: f'p{n:03d}.htm', page)


if __name__ == '__main__':
    main()
