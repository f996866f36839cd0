"""Reads an export file with readers that know nothing of KESTREL and prints
what they found, one line per fact, for the C++ tests to compare.

  read_export.py dbf FILE    dBASE III through dbfread (Debian python3-dbfread)
  read_export.py dbf2 FILE   dBASE II through the plain reader below
  read_export.py cdf FILE    comma-delimited text through Python's csv module
"""
import csv
import struct
import sys


def show(value):
    if value is None:
        return "None"
    if isinstance(value, float):
        return repr(round(value, 4))
    return repr(value)


def dbase3(path):
    from dbfread import DBF
    table = DBF(path, load=True, ignore_missing_memofile=True)
    print("version", table.header.dbversion)
    print("records", table.header.numrecords, len(table.records) + len(table.deleted))
    print("lengths", table.header.headerlen, table.header.recordlen)
    for f in table.fields:
        print("field", f.name, f.type, f.length, f.decimal_count)
    deleted = list(table.deleted)
    # the records in file order: dbfread keeps live and deleted apart, so
    # read the delete flags from the file to put them back in order
    with open(path, "rb") as fh:
        data = fh.read()
    live = iter(table.records)
    gone = iter(deleted)
    for i in range(table.header.numrecords):
        flag = data[table.header.headerlen + i * table.header.recordlen:][:1]
        rec = next(gone) if flag == b"*" else next(live)
        print("record", "*" if flag == b"*" else "-", " ".join(k + "=" + show(v) for k, v in rec.items()))


def dbase2(path):
    # dBASE II: version 2, record count (2 bytes), date (3), record length
    # (2), 16-byte field descriptors ended by 13, 521 header bytes in all
    with open(path, "rb") as fh:
        data = fh.read()
    version, count = data[0], struct.unpack_from("<H", data, 1)[0]
    reclen = struct.unpack_from("<H", data, 6)[0]
    print("version", version)
    print("records", count, (len(data) - 521) // reclen)
    print("lengths", 521, reclen)
    fields = []
    at = 8
    while data[at] != 13:
        name = data[at:at + 11].split(b"\0")[0].decode("ascii")
        ftype = chr(data[at + 11])
        width = data[at + 12]
        decimals = data[at + 15]
        fields.append((name, ftype, width, decimals))
        print("field", name, ftype, width, decimals)
        at += 16
    for i in range(count):
        rec = data[521 + i * reclen:521 + (i + 1) * reclen]
        pos = 1
        values = []
        for name, ftype, width, decimals in fields:
            text = rec[pos:pos + width].decode("ascii")
            pos += width
            if ftype == "N":
                text = text.strip()
                value = None if text == "" else (float(text) if "." in text else int(text))
            else:
                value = text.rstrip()
            values.append(name + "=" + show(value))
        print("record", "*" if rec[:1] == b"*" else "-", " ".join(values))


def cdf(path):
    with open(path, newline="", encoding="ascii") as fh:
        for row in csv.reader(fh):
            print("row", len(row), repr(row))


if __name__ == "__main__":
    {"dbf": dbase3, "dbf2": dbase2, "cdf": cdf}[sys.argv[1]](sys.argv[2])
