#!/usr/bin/env python3
"""Seeds of the help_file fuzz target, each at most LIMIT bytes: the input
size of the fuzz runs (scripts/fuzz runs them with -max_len=4096, and a
longer seed would reach the target cut off, a damaged file).

    help_seeds.py OUT_DIR [FILE.chm ...]

Each FILE.chm (for instance one made by Free Pascal's chmcmd) is rewritten
into FILE.bin: its stored files but the large "#SYSTEM" (replaced by one
naming the same default page and title) as they are, and its directory in
listing chunks of 512 bytes linked in order, followed by as many index
chunks as the listing needs (a tree over the chunks' first names, its root
last), with the header naming chunk 1 as the first listing chunk as chmcmd
writes it (the listing starts at chunk 0). A file too large for LIMIT is
cut: its compressed section keeps its first frames (the reset table, the
span and the content cut to them) with the files that lie in them, and
the names listed last are left out, until the seed fits; the script says
what each cut seed kept. The compressed section of each FILE.chm is also
written as an LZX stream of the target's second kind, FILE-lzx.bin, cut
to its first frames the same way. When not even one frame fits, that seed
is not written, and the script says so. Besides these, a help file of
stored pages only is written. Each seed starts with the byte that picks
its kind.
"""
import os
import struct
import sys

CHUNK = 512
LIMIT = 4096
FRAME = 0x8000
CONTENT = '::DataSpace/Storage/MSCompressed/Content'
CONTROL = '::DataSpace/Storage/MSCompressed/ControlData'
SPAN = '::DataSpace/Storage/MSCompressed/SpanInfo'
RESET = 'ResetTable'


def enc_int(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.insert(0, 0x80 | (v & 0x7F))
        v >>= 7
    return bytes(out)


def dec_int(b, at):
    v = 0
    while True:
        c = b[at]
        at += 1
        v = (v << 7) | (c & 0x7F)
        if not c & 0x80:
            return v, at


def entries_of(data):
    """The directory's entries as the reader finds them: every listing chunk
    from chunk 0 to the last (index chunks passed over), whatever the header
    names as the first listing chunk."""
    dir_off, dir_len = struct.unpack_from('<QQ', data, 0x48)
    data_off = struct.unpack_from('<Q', data, 0x58)[0]
    hlen = struct.unpack_from('<I', data, dir_off + 8)[0]
    chunk = struct.unpack_from('<I', data, dir_off + 0x10)[0]
    count = struct.unpack_from('<I', data, dir_off + 0x2C)[0]
    out = []
    for i in range(count):
        c = data[dir_off + hlen + i * chunk:][:chunk]
        if c[:4] != b'PMGL':
            continue
        free = struct.unpack_from('<I', c, 4)[0]
        at, end = 0x14, chunk - free
        while at < end:
            n, at = dec_int(c, at)
            name = c[at:at + n].decode('utf-8')
            at += n
            sec, at = dec_int(c, at)
            off, at = dec_int(c, at)
            ln, at = dec_int(c, at)
            out.append((name, sec, off, ln))
    return out, data_off


def system_file(default_page, title):
    s = struct.pack('<I', 3)
    for code, text in ((2, default_page), (3, title)):
        s += struct.pack('<HH', code, len(text) + 1) + text + b'\0'
    return s


def system_records(b):
    found = {}
    at = 4
    while at + 4 <= len(b):
        code, n = struct.unpack_from('<HH', b, at)
        at += 4
        found[code] = b[at:at + n].split(b'\0')[0]
        at += n
    return found


def packed(entries, room):
    """Entries (bytes) packed in order into runs of at most `room` bytes."""
    runs, cur = [], b''
    for e in entries:
        if cur and len(cur) + len(e) > room:
            runs.append(cur)
            cur = b''
        cur += e
    runs.append(cur)
    return runs


def first_name(entries):
    n, at = dec_int(entries, 0)
    return entries[at:at + n]


def write_chm(files, compressed=()):
    """files: [(name, bytes)] stored in section 0; compressed: [(name, offset, length)]."""
    section0 = b''
    listed = []
    for name, b in files:
        listed.append((name, 0, len(section0), len(b)))
        section0 += b
    listed += [(name, 1, off, ln) for name, off, ln in compressed]
    listed.sort(key=lambda e: e[0].lower())
    runs = packed([enc_int(len(name.encode('utf-8'))) + name.encode('utf-8') + enc_int(sec) + enc_int(off) +
                   enc_int(ln) for name, sec, off, ln in listed], CHUNK - 0x14 - 2)
    body = b''
    for i, entries in enumerate(runs):
        c = b'PMGL' + struct.pack('<IIii', CHUNK - 0x14 - len(entries), 0, i - 1 if i else -1,
                                  i + 1 if i + 1 < len(runs) else -1) + entries
        c += b'\0' * (CHUNK - 2 - len(c)) + struct.pack('<H', 0)
        body += c
    # The index over several listing chunks: each level lists the first name
    # of every chunk of the level below and that chunk's number, in as many
    # chunks as it takes, until one chunk, the root, lists the whole level.
    depth, root, count = 1, -1, len(runs)
    level = [(first_name(entries), i) for i, entries in enumerate(runs)]
    while len(level) > 1:
        depth += 1
        upper = []
        for entries in packed([enc_int(len(name)) + name + enc_int(n) for name, n in level], CHUNK - 8 - 2):
            c = b'PMGI' + struct.pack('<I', CHUNK - 8 - len(entries)) + entries
            c += b'\0' * (CHUNK - 2 - len(c)) + struct.pack('<H', 0)
            body += c
            upper.append((first_name(entries), count))
            count += 1
        level = upper
        root = count - 1
    several = len(runs) > 1
    itsp = b'ITSP' + struct.pack('<IIIIIIiiiiII', 1, 0x54, 0x0A, CHUNK, 2, depth, root, 1 if several else 0,
                                 len(runs) - 1, -1, count, 0x419)
    itsp += b'\x6a' * 16 + struct.pack('<IiiI', 0x54, -1, -1, -1 & 0xFFFFFFFF)
    dir_off = 0x60 + 0x18
    dir_len = len(itsp) + len(body)
    data_off = dir_off + dir_len
    head = b'ITSF' + struct.pack('<IIIII', 3, 0x60, 1, 0, 0x419) + b'\x10' * 32
    head += struct.pack('<QQQQQ', 0x60, 0x18, dir_off, dir_len, data_off)
    sec0 = struct.pack('<IIQQ', 0x1FE, 0, data_off + len(section0), 0)
    return head + sec0 + itsp + body + section0


class Section:
    """The compressed section of a help file: its frames' places in the
    content file, as its reset table gives them."""

    def __init__(self, files):
        self.content = files[CONTENT]
        self.control = files[CONTROL]
        reset = [name for name in files if name.endswith(RESET)][0]
        self.reset_name, rt = reset, files[reset]
        self.reset_head = rt[:struct.unpack_from('<I', rt, 0x0C)[0]]
        count, _, table = struct.unpack_from('<III', rt, 4)
        self.length, clen = struct.unpack_from('<QQ', rt, 0x10)
        self.frames = (self.length + FRAME - 1) // FRAME
        self.starts = [struct.unpack_from('<Q', rt, table + 8 * i)[0] for i in range(min(count, self.frames))]
        self.starts.append(clen)

    def window_bits(self):
        version, interval, window = struct.unpack_from('<III', self.control, 8)
        if version == 2:
            window *= FRAME
        return window.bit_length() - 1

    def frame(self, i):
        return self.content[self.starts[i]:self.starts[i + 1]]

    def cut(self, k):
        """The section's files cut to its first k frames, and their length."""
        length = min(self.length, k * FRAME)
        clen = self.starts[k]
        rt = bytearray(self.reset_head)
        struct.pack_into('<I', rt, 4, k + 1)
        struct.pack_into('<QQ', rt, 0x10, length, clen)
        rt += b''.join(struct.pack('<Q', s) for s in self.starts[:k + 1])
        return {CONTENT: self.content[:clen], self.reset_name: bytes(rt), SPAN: struct.pack('<Q', length)}, length


def largest(fits, most):
    """The largest m from 0 to most for which fits(m) holds (fits(0) does)."""
    low, high = 0, most
    while low < high:
        mid = (low + high + 1) // 2
        if fits(mid):
            low = mid
        else:
            high = mid - 1
    return low


def help_seed(data):
    """The seed of a help file, at most LIMIT bytes with its kind byte, and
    what it kept; None when not even its first frame fits."""
    entries, data_off = entries_of(data)
    files = {}
    stored_order, compressed = [], []
    for name, sec, off, ln in entries:
        if sec == 1:
            compressed.append((name, off, ln))
        elif name == '/#SYSTEM':
            r = system_records(data[data_off + off:data_off + off + ln])
            files[name] = system_file(r.get(2, b''), r.get(3, b''))
            stored_order.append(name)
        elif name != '/_#_README_#_':
            files[name] = data[data_off + off:data_off + off + ln]
            stored_order.append(name)
    # Kept in every seed: #SYSTEM and the section's own files. Left out
    # first: the names listed last.
    kept = [n for n in stored_order if n == '/#SYSTEM' or n.startswith('::')]
    pages = sorted([(n, 0) for n in stored_order if n not in kept] + [(c[0], 1) for c in compressed],
                   key=lambda e: e[0].lower())
    section = Section(files) if compressed and CONTENT in files else None
    by_name = {c[0]: c for c in compressed}

    def seed(frames, named):
        own = dict(files)
        if section:
            cut, _ = section.cut(frames)
            own.update(cut)
        chosen = [n for n, sec in named if sec == 0]
        stored = [(n, own[n]) for n in kept + chosen if n in own]
        return b'\0' + write_chm(stored, [by_name[n] for n, sec in named if sec == 1])

    if not section:
        m = largest(lambda m: len(seed(0, pages[:m])) <= LIMIT, len(pages))
        if len(seed(0, pages[:m])) > LIMIT:
            return None, 'its stored files alone are longer than %d bytes' % LIMIT
        return seed(0, pages[:m]), '%d of %d names' % (m, len(pages))
    for k in range(section.frames, 0, -1):
        _, length = section.cut(k)
        inside = [p for p in pages if p[1] == 0 or by_name[p[0]][1] + by_name[p[0]][2] <= length]
        m = largest(lambda m: len(seed(k, inside[:m])) <= LIMIT, len(inside))
        if any(sec == 1 for _, sec in inside[:m]):
            return seed(k, inside[:m]), '%d of %d frames, %d of %d names' % (k, section.frames, m, len(pages))
    return None, 'its first compressed frame (%d bytes) leaves no room for a file of it in %d bytes' % (
        len(section.frame(0)), LIMIT)


def lzx_seed(data):
    """The compressed section as an LZX stream of the target's second kind:
    the window, the length of the last frame, then its first frames, as
    many as fit LIMIT; None when not even the first does."""
    entries, data_off = entries_of(data)
    files = {name: data[data_off + off:data_off + off + ln] for name, sec, off, ln in entries if sec == 0}
    if CONTENT not in files:
        return None, 'it has no compressed section'
    section = Section(files)
    k, size = 0, 4  # the kind, the window and the last frame's length
    while k < section.frames and size + 2 + len(section.frame(k)) <= LIMIT:
        size += 2 + len(section.frame(k))
        k += 1
    if k == 0:
        return None, 'its first compressed frame is %d bytes' % len(section.frame(0))
    last = min(section.length, k * FRAME) - (k - 1) * FRAME
    stream = bytes([1, section.window_bits() - 15]) + struct.pack('<H', last - 1)
    for i in range(k):
        f = section.frame(i)
        stream += struct.pack('<H', len(f)) + f
    return stream, '%d of %d frames' % (k, section.frames)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    stored = write_chm([
        ('/#SYSTEM', system_file(b'a.htm', 'Справка'.encode('cp1251'))),
        ('/a.htm', '<html><body><p>Объект</p><a href="b.htm">b</a></body></html>'.encode('cp1251')),
        ('/b.htm', '<meta charset=utf-8><p>Прибор</p>'.encode('utf-8')),
        ('/img/', b''),
    ])
    open(os.path.join(out, 'stored.bin'), 'wb').write(b'\0' + stored)
    for path in sys.argv[2:]:
        data = open(path, 'rb').read()
        base = os.path.splitext(os.path.basename(path))[0]
        for name, (seed, kept) in ((base + '.bin', help_seed(data)), (base + '-lzx.bin', lzx_seed(data))):
            if seed is None:
                print('%s: no seed %s: %s' % (path, name, kept), file=sys.stderr)
                continue
            open(os.path.join(out, name), 'wb').write(seed)
            print('%s: %s, %d bytes: %s' % (path, name, len(seed), kept))


if __name__ == '__main__':
    main()
