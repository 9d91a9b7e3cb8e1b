"""Compiles a help file of numbered pages under topics/ with Free Pascal's
chmcmd (Debian package fp-utils), for the scripts that make the tests' help
files again (tests/platform/data/many_pages.py,
tests/fuzz_support/data/short_pages.py): each gives its pages, this writes
the project and compiles it.
"""
import os
import shutil
import subprocess
import tempfile


def compile_pages(out, name, title, pages, page_name, page):
    """Writes the help file `out`, compiled as name.chm from `pages` pages:
    page n is topics/page_name(n), the text page(n) in Windows Cyrillic;
    page 0 is the default topic."""
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(os.path.join(work, 'topics'))
        for n in range(pages):
            with open(os.path.join(work, 'topics', page_name(n)), 'wb') as f:
                f.write(page(n).encode('cp1251'))
        project = ('[OPTIONS]\r\n'
                   'Compatibility=1.1 or later\r\n'
                   f'Compiled file={name}.chm\r\n'
                   f'Default topic=topics/{page_name(0)}\r\n'
                   'Language=0x419 Russian\r\n'
                   f'Title={title}\r\n'
                   '\r\n'
                   '[FILES]\r\n' + ''.join(f'topics/{page_name(n)}\r\n' for n in range(pages)))
        with open(os.path.join(work, f'{name}.hhp'), 'wb') as f:
            f.write(project.encode('cp1251'))
        subprocess.run(['chmcmd', '--no-html-scan', f'{name}.hhp'], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        shutil.copyfile(os.path.join(work, f'{name}.chm'), out)
