#!/usr/bin/env python3
"""Seeds of the help_file fuzz target: compiled help files small enough for
the fuzz runs' input size (4096 bytes).

    help_seeds.py OUT_DIR [FILE.chm ...]

Each FILE.chm (for instance one made by Free Pascal's chmcmd) is rewritten:
its compressed section as it is, its stored files but the large "#SYSTEM"
(replaced by one naming the same default page and title) as they are, and
its directory in listing chunks of 512 bytes linked in order, followed by
an index chunk when there are several, whose header names chunk 1 as the
first listing chunk as chmcmd writes it (the listing starts at chunk 0).
Besides these seeds, a help file of stored pages only is written, and the compressed
section of each FILE.chm as an LZX stream of the target's second kind. Each
seed starts with the byte that picks its kind.
"""
import os
import struct
import sys

CHUNK = 512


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


def write_chm(files, compressed=()):
    """files: [(name, bytes)] stored in section 0; compressed: [(name, offset, length)]."""
    section0 = b''
    listed = []
    for name, b in files:
        listed.append((name, 0, len(section0), len(b)))
        section0 += b
    listed += [(name, 1, off, ln) for name, off, ln in compressed]
    listed.sort(key=lambda e: e[0].lower())
    chunks, cur = [], b''
    for name, sec, off, ln in listed:
        raw = name.encode('utf-8')
        e = enc_int(len(raw)) + raw + enc_int(sec) + enc_int(off) + enc_int(ln)
        if 0x14 + len(cur) + len(e) + 2 > CHUNK:
            chunks.append(cur)
            cur = b''
        cur += e
    chunks.append(cur)
    body = b''
    index = b''
    for i, entries in enumerate(chunks):
        c = b'PMGL' + struct.pack('<IIii', CHUNK - 0x14 - len(entries), 0, i - 1 if i else -1,
                                  i + 1 if i + 1 < len(chunks) else -1) + entries
        c += b'\0' * (CHUNK - 2 - len(c)) + struct.pack('<H', 0)
        body += c
        n, at = dec_int(entries, 0)
        index += enc_int(n) + entries[at:at + n] + enc_int(i)  # the chunk's first name
    # Several listing chunks: an index chunk after them, and the header as
    # chmcmd writes it, naming chunk 1 as the first listing chunk.
    several = len(chunks) > 1
    if several:
        c = b'PMGI' + struct.pack('<I', CHUNK - 8 - len(index)) + index
        c += b'\0' * (CHUNK - 2 - len(c)) + struct.pack('<H', 0)
        body += c
    itsp = b'ITSP' + struct.pack('<IIIIIIiiiiII', 1, 0x54, 0x0A, CHUNK, 2, 2 if several else 1,
                                 len(chunks) if several else -1, 1 if several else 0, len(chunks) - 1, -1,
                                 len(chunks) + several, 0x419)
    itsp += b'\x6a' * 16 + struct.pack('<IiiI', 0x54, -1, -1, -1 & 0xFFFFFFFF)
    dir_off = 0x60 + 0x18
    dir_len = len(itsp) + len(body)
    data_off = dir_off + dir_len
    head = b'ITSF' + struct.pack('<IIIII', 3, 0x60, 1, 0, 0x419) + b'\x10' * 32
    head += struct.pack('<QQQQQ', 0x60, 0x18, dir_off, dir_len, data_off)
    sec0 = struct.pack('<IIQQ', 0x1FE, 0, data_off + len(section0), 0)
    return head + sec0 + itsp + body + section0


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
        entries, data_off = entries_of(data)
        files, compressed = [], []
        for name, sec, off, ln in entries:
            b = data[data_off + off:data_off + off + ln]
            if sec == 1:
                compressed.append((name, off, ln))
            elif name == '/#SYSTEM':
                r = system_records(b)
                files.append((name, system_file(r.get(2, b''), r.get(3, b''))))
            elif name != '/_#_README_#_':
                files.append((name, b))
        seed = write_chm(files, compressed)
        base = os.path.splitext(os.path.basename(path))[0]
        open(os.path.join(out, base + '.bin'), 'wb').write(b'\0' + seed)
        # The compressed section as an LZX stream: window 2^16, its frames.
        content = [e for e in entries if e[0].endswith('MSCompressed/Content')][0]
        reset = [e for e in entries if e[0].endswith('ResetTable')][0]
        rt = data[data_off + reset[2]:][:reset[3]]
        count, _, table = struct.unpack_from('<III', rt, 4)
        length, clen = struct.unpack_from('<QQ', rt, 0x10)
        starts = [struct.unpack_from('<Q', rt, table + 8 * i)[0] for i in range(count)] + [clen]
        frames = (length + 0x7FFF) // 0x8000
        cdata = data[data_off + content[2]:][:content[3]]
        last = length - (frames - 1) * 0x8000
        stream = bytes([1, 16 - 15]) + struct.pack('<H', last - 1)
        for i in range(frames):
            f = cdata[starts[i]:starts[i + 1]]
            stream += struct.pack('<H', len(f)) + f
        open(os.path.join(out, base + '-lzx.bin'), 'wb').write(stream)


if __name__ == '__main__':
    main()
