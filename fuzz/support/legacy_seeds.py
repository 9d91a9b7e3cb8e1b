#!/usr/bin/env python3
"""Seeds of the legacy_import fuzz target: old files with one site, its
employee and a panel of each old type with blocks, outputs, partitions,
zones and keys, in the target's input format (see fuzz/legacy_import.cpp).

    legacy_seeds.py OUT_DIR
"""
import os
import struct
import sys

TABLES = ['ОБЪЕКТ', 'ПЕРСОНАЛ', 'ПРИБОР', 'БЛОК', 'ПЦН', 'РАЗДЕЛ', 'ЗОНА', 'КЛЮЧ', 'ПРИБОР_ВЕЛОРИТ16',
          'ПРИБОР_ВЕЛОРИТ24', 'ПРИБОР_МЕРКАН', 'ЗОНА_ВЕЛОРИТ16', 'ЗОНА_ВЕЛОРИТ24', 'ЗОНА_МЕРКАН']


def value(v):
    if v is None:
        return bytes([0])
    if isinstance(v, bytes):
        return bytes([7, len(v)]) + v
    if isinstance(v, str):
        b = v.encode('utf-8')
        return bytes([6, len(b)]) + b
    if isinstance(v, float):
        return bytes([5]) + struct.pack('<d', v)
    return bytes([3]) + struct.pack('<i', v)


def row(table, *values):
    return bytes([TABLES.index(table)]) + b''.join(value(v) for v in values)


def panel(code, kind, family, zone_family):
    return b''.join([
        row('ПРИБОР', code, 1, kind, 'Прибор', 40000.5, code),
        row(family, code, 1, 0, 1, 0, 1, 0, 1),
        row('БЛОК', code, code, 2, 1),
        row('ПЦН', code, code, 3, 1, 'ПЦН', 'выход'),
        row('РАЗДЕЛ', code, code, 1, 'Склад'),
        row('ЗОНА', code, code, code, 1, 1, 'Дверь', 0, code),
        row(zone_family, code, 2, 3, 0, 10),
        row('КЛЮЧ', code, code, code, 1, 1, 1, 'Ключ', '0123456789ABCDEF'),
        row('ЗОНА', 10 + code, 0, code, 2, 2, 'Окно', 1, 0),
        row(zone_family, 10 + code, 1, 1, 1, 1),
        row('КЛЮЧ', 10 + code, 0, code, 7, 1, 2, 'Чужой', 'FEDCBA9876543210'),
    ])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    site = row('ОБЪЕКТ', 1, 1, 'Склад', 'Объект', 'ул. Ленина') + \
        row('ПЕРСОНАЛ', 1, 1, 'Иванов', 'Иван', 'Иванович', 'адрес', '123', 'охранник')
    seeds = {
        'velorit16': site + panel(1, 1, 'ПРИБОР_ВЕЛОРИТ16', 'ЗОНА_ВЕЛОРИТ16'),
        'velorit24': site + panel(2, 2, 'ПРИБОР_ВЕЛОРИТ24', 'ЗОНА_ВЕЛОРИТ24'),
        'merkan': site + panel(3, 3, 'ПРИБОР_МЕРКАН', 'ЗОНА_МЕРКАН'),
        'kinds': row('ОБЪЕКТ', 1, None, b'\xff\xfe', '1e400', float('nan')) +
        row('ПЕРСОНАЛ', 1, 1, None, 'x' * 60, b'', None, '12', "о'Хара") +
        row('ПРИБОР', 4, 1, 1, None, 'вчера', 2 ** 31 - 1) + row('ПРИБОР_ВЕЛОРИТ16', 4, 256, -1, 2.5, '7', None, 1, 1),
    }
    for name, data in seeds.items():
        open(os.path.join(out, name + '.bin'), 'wb').write(data)


if __name__ == '__main__':
    main()
