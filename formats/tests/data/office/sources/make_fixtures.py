#!/usr/bin/python3
"""Makes the office fixtures of formats/tests/data/office (run once; the
results are committed). Run from that folder: python3 sources/make_fixtures.py

Made by office tools:
  several-keywords.odt, plain.ods, plain.odp, plain.odg:
      soffice --headless --convert-to odt|ods|odp|odg sources/<name>.fod?
  plain.pptx:        soffice --headless --convert-to pptx plain.odp
  libreoffice.docx:  soffice --headless --convert-to docx several-keywords.odt
  w3cdtf-dates.docx, namespaces-per-element.xlsx: python-docx and openpyxl
      (make_python_office_fixtures below; needs python3-docx, python3-openpyxl).
Everything else is made from those with python's zipfile (make_packages,
make_nested_keywords, make_lenient_packages, make_metadata_less_packages;
alone: python3 sources/make_fixtures.py --nested, or --lenient for the last two).
"""
import datetime
import io
import sys
import warnings
import zipfile

warnings.simplefilter("ignore")  # zipfile warns about the duplicate name on purpose


def make_python_office_fixtures():
    import docx
    import openpyxl
    d = docx.Document()
    d.add_paragraph("Hello")
    cp = d.core_properties
    cp.title, cp.author, cp.keywords = "Travel notes", "Max Mustermann", "travel;Berlin;2023"
    cp.subject, cp.comments, cp.category = "Trips", "First draft", "Private"
    cp.created = datetime.datetime(2023, 5, 1, 9, 30, 0)
    cp.modified = datetime.datetime(2023, 5, 2, 17, 45, 0)
    d.save("w3cdtf-dates.docx")
    wb = openpyxl.Workbook()
    wb.active["A1"] = 42
    wb.properties.title, wb.properties.keywords, wb.properties.creator = "Budget", "money,plan", "Erika"
    wb.properties.created = datetime.datetime(2022, 1, 2, 3, 4, 5)
    wb.save("namespaces-per-element.xlsx")


def entries(path):
    with zipfile.ZipFile(path) as z:
        return [(i, z.read(i.filename)) for i in z.infolist()]


def write(path, items):
    """items: (ZipInfo or name, bytes, compress_type or None)"""
    with zipfile.ZipFile(path, "w") as z:
        for info, data, method in items:
            if isinstance(info, str):
                info = zipfile.ZipInfo(info, (2023, 1, 1, 0, 0, 0))
            if method is not None:
                info.compress_type = method
            z.writestr(info, data)


def copy_with(src, dst, extra=(), drop=(), replace=None):
    items = [(i, d, None) for i, d in entries(src) if i.filename not in drop]
    if replace:
        items = [(i, replace.get(i.filename, d), m) for i, d, m in items]
    write(dst, items + list(extra))


def make_packages():
    docx_file, odt = "libreoffice.docx", "several-keywords.odt"
    D, S = zipfile.ZIP_DEFLATED, zipfile.ZIP_STORED

    copy_with(docx_file, "no-core-part.docx", drop={"docProps/core.xml"})
    copy_with(odt, "no-meta-part.odt", drop={"meta.xml"})

    # As a rezip of the unpacked folder leaves it: mimetype deflated and last.
    items = entries(odt)
    mimetype = [x for x in items if x[0].filename == "mimetype"][0]
    rest = [(i, d, D) for i, d in items if i.filename != "mimetype"]
    write("mimetype-last-deflated.odt", rest + [(mimetype[0], mimetype[1], D)])

    copy_with(docx_file, "zip-slip-dotdot.docx", extra=[("word/../../evil.txt", b"escaped", D)])
    copy_with(odt, "zip-slip-absolute.odt", extra=[("/tmp/evil.txt", b"escaped", D)])
    copy_with(docx_file, "zip-slip-backslash.docx", extra=[("..\\evil.txt", b"escaped", D)])
    link = zipfile.ZipInfo("Pictures/link.png", (2023, 1, 1, 0, 0, 0))
    link.create_system = 3
    link.external_attr = (0o120777 << 16)
    copy_with(odt, "symlink-entry.odt", extra=[(link, b"/etc/passwd", S)])

    # 1.2 GB of zeros in bzip2: under a kilobyte in the package.
    with zipfile.ZipFile("zip-bomb.docx", "w") as z:
        for i, d in entries(docx_file):
            z.writestr(i, d)
        info = zipfile.ZipInfo("word/media/zeros.bin", (2023, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_BZIP2
        with z.open(info, "w", force_zip64=True) as f:
            chunk = bytes(1 << 24)
            for _ in range(72):
                f.write(chunk)

    # A metadata part that unpacks to more than 16 MiB.
    core = {i.filename: d for i, d in entries(docx_file)}["docProps/core.xml"]
    huge = core.replace(b"<dc:title>", b"<dc:title>" + b" " * (17 << 20))
    copy_with(docx_file, "huge-core-part.docx", replace={"docProps/core.xml": huge})

    copy_with(docx_file, "malformed-core.docx",
              replace={"docProps/core.xml": core.replace(b"</dc:title>", b"</dc:titel>")})
    meta = {i.filename: d for i, d in entries(odt)}["meta.xml"]
    copy_with(odt, "malformed-meta.odt", replace={"meta.xml": meta[: len(meta) // 2]})

    # core.xml stored, one byte of it changed after the CRC was taken.
    buf = io.BytesIO()
    items = [(i, d, S if i.filename == "docProps/core.xml" else None) for i, d in entries(docx_file)]
    with zipfile.ZipFile(buf, "w") as z:
        for info, data, method in items:
            if method is not None:
                info.compress_type = method
            z.writestr(info, data)
    raw = bytearray(buf.getvalue())
    at = raw.find(b"Quarterly report")
    raw[at] ^= 0x20
    open("crc-mismatch.docx", "wb").write(bytes(raw))

    # Two entries of one name: which one counts would depend on the reader.
    with zipfile.ZipFile("duplicate-meta-entry.odt", "w") as z:
        for title in ("first", "second"):
            z.writestr("meta.xml", "<office:document-meta xmlns:office='o' xmlns:dc='d'><office:meta>"
                                   "<dc:title>%s</dc:title></office:meta></office:document-meta>" % title)
    open("empty-file.docx", "wb").close()

    whole = open(docx_file, "rb").read()
    open("truncated.docx", "wb").write(whole[: len(whole) // 2])
    open("not-a-zip.docx", "wb").write(b"This is plain text, not a zip package.\n")


def patch_local_headers(raw, change):
    """Calls change(raw, local_header_offset, index) for every entry."""
    import struct
    raw = bytearray(raw)
    end = raw.rfind(b"PK\x05\x06")
    count, _, at = struct.unpack_from("<HII", raw, end + 10)
    for index in range(count):
        name, extra, comment = struct.unpack_from("<HHH", raw, at + 28)
        change(raw, struct.unpack_from("<I", raw, at + 42)[0], index)
        at += 46 + name + extra + comment
    return bytes(raw)


# Packages other readers open though their local headers or their tail are
# not what libzip's consistency check wants.
def make_lenient_packages():
    import struct
    docx_file = "libreoffice.docx"
    # One byte after the end record, which other readers pass over.
    open("trailing-byte.docx", "wb").write(open(docx_file, "rb").read() + b"\n")

    # Zip64 extra fields in the local headers only, with the version 4.5 they
    # need there (the central directory, without them, says 2.0); one entry's
    # local time off by two seconds.
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for info, data in entries(docx_file):
            with z.open(info, "w", force_zip64=True) as f:
                f.write(data)

    def change(raw, local, index):
        struct.pack_into("<H", raw, local + 4, 45)
        if index == 1:
            struct.pack_into("<H", raw, local + 10, struct.unpack_from("<H", raw, local + 10)[0] ^ 1)
    open("local-headers-differ.docx", "wb").write(patch_local_headers(buf.getvalue(), change))


# Packages without a metadata part that nothing names either, as some
# writers leave them: no core properties with their relationship and content
# type, no meta.xml with its manifest entry.
def make_metadata_less_packages():
    import re
    for source, target in (("libreoffice.docx", "no-core-properties.docx"),
                           ("namespaces-per-element.xlsx", "no-core-properties.xlsx")):
        items = {i.filename: d for i, d in entries(source)}
        rels = re.sub(rb'<Relationship [^>]*core-properties[^>]*/>', b"", items["_rels/.rels"])
        types = re.sub(rb'<Override PartName="/docProps/core.xml"[^>]*/>', b"", items["[Content_Types].xml"])
        copy_with(source, target, drop={"docProps/core.xml"},
                  replace={"_rels/.rels": rels, "[Content_Types].xml": types})
    # Nor a list that could name one: no content types.
    copy_with("libreoffice.docx", "no-content-types.docx", drop={"docProps/core.xml", "[Content_Types].xml"})
    manifest = {i.filename: d for i, d in entries("several-keywords.odt")}["META-INF/manifest.xml"]
    manifest = re.sub(rb'\n <manifest:file-entry manifest:full-path="meta.xml"[^>]*/>', b"", manifest)
    copy_with("several-keywords.odt", "no-meta-entry.odt", drop={"meta.xml"},
              replace={"META-INF/manifest.xml": manifest})


# Keyword elements inside keyword elements, deeper than any office suite
# writes them, and the metadata element itself inside a keyword and a title.
NESTED_META = (b'<?xml version="1.0" encoding="UTF-8"?>\n'
    b'<office:document-meta xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" '
    b'xmlns:dc="http://purl.org/dc/elements/1.1/" '
    b'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" office:version="1.3"><office:meta>\n'
    b'  <dc:title>Nested</dc:title>\n'
    b'  <meta:keyword>outer<meta:keyword>inner</meta:keyword></meta:keyword>\n'
    b'  <meta:keyword><meta:keyword><meta:keyword>deep</meta:keyword>\n'
    b'   <meta:keyword>twin</meta:keyword></meta:keyword></meta:keyword>\n'
    b'  <meta:keyword>plain</meta:keyword>\n'
    b' <meta:generator>hand-made</meta:generator></office:meta></office:document-meta>')


def make_nested_keywords():
    copy_with("several-keywords.odt", "nested-keywords.odt", replace={"meta.xml": NESTED_META})


if __name__ == "__main__":
    if "--nested" in sys.argv:
        make_nested_keywords()
        sys.exit(0)
    if "--office" in sys.argv:
        make_python_office_fixtures()
    if "--lenient" in sys.argv:
        make_lenient_packages()
        make_metadata_less_packages()
        sys.exit(0)
    make_packages()
    make_nested_keywords()
    make_lenient_packages()
    make_metadata_less_packages()
