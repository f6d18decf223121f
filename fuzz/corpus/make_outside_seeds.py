#!/usr/bin/python3
"""Makes the seeds of every fuzz target that come from outside Morvel:
documents, pictures and streams written by other programs, and structures
nested or repeated far beyond what any producer writes. Run from the
repository's root (the results are committed; regenerating is not part of a
test):

    fuzz/corpus/make_outside_seeds.py

Needs: ImageMagick (convert), exiftool, qpdf, gzip, zip, LibreOffice
(soffice, the -nogui packages are enough), python3-docx, python3-openpyxl.
A missing tool skips its seeds with a note. Seeds by other programs are named
outside-*, seeds made here to be deep or repetitive deep-* or many-*.
"""
import io
import warnings
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

ROOT = os.path.dirname(os.path.abspath(__file__))
CONVERT = "/usr/bin/convert"  # ImageMagick itself, not a wrapper earlier in PATH
WORK = tempfile.mkdtemp(prefix="morvel-seeds-")
LIMIT = 64 * 1024


def out(target, name, data):
    path = os.path.join(ROOT, target, name)
    if len(data) > LIMIT:
        print("note: %s/%s is %d bytes" % (target, name, len(data)))
    with open(path, "wb") as f:
        f.write(data)


def have(tool):
    if shutil.which(tool) is None:
        print("skipped: %s is missing" % tool)
        return False
    return True


def run(*args, **kw):
    subprocess.run(list(args), check=True, cwd=WORK, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def w(name):
    return os.path.join(WORK, name)


def read(name):
    with open(w(name), "rb") as f:
        return f.read()


# ---------------------------------------------------------------- JPEG

def segments(jpeg):
    """(marker, payload) of the segments before the start of scan."""
    p, found = 2, []
    while p + 4 <= len(jpeg):
        while jpeg[p] == 0xFF and jpeg[p + 1] == 0xFF:
            p += 1
        code = jpeg[p + 1]
        if code == 0xDA:
            break
        n = struct.unpack(">H", jpeg[p + 2:p + 4])[0]
        found.append((code, jpeg[p + 4:p + 2 + n]))
        p += 2 + n
    return found


def segment(code, payload):
    return bytes([0xFF, code]) + struct.pack(">H", len(payload) + 2) + payload


def insert_after_soi(jpeg, extra):
    return jpeg[:2] + extra + jpeg[2:]


def make_pictures():
    if not (have(CONVERT) and have("exiftool")):
        return None
    run(CONVERT, "-size", "32x24", "gradient:#204080-#f0c020", "-density", "300", "-units", "PixelsPerInch",
        "-quality", "80", "base.jpg")
    run(CONVERT, "-size", "32x24", "gradient:", "-interlace", "JPEG", "-comment", "made by ImageMagick",
        "-quality", "70", "progressive.jpg")
    run(CONVERT, "-size", "32x24", "gradient:", "-colorspace", "CMYK", "cmyk.jpg")
    run(CONVERT, "-size", "32x24", "gradient:", "-colorspace", "Gray", "-sampling-factor", "1x1", "gray.jpg")
    run(CONVERT, "-size", "8x6", "xc:#336699", "thumb.jpg")
    for name in ("base.jpg", "progressive.jpg", "cmyk.jpg", "gray.jpg"):
        out("jpeg_segments", "outside-imagemagick-" + name, read(name))

    shutil.copy(w("base.jpg"), w("exiftool-le.jpg"))
    run("exiftool", "-q", "-overwrite_original", "-Artist=Erika", "-UserComment=  alpha;beta",
        "-GPSLatitude=52.5", "-GPSLatitudeRef=N", "-GPSLongitude=13.4", "-GPSLongitudeRef=E",
        "-InteropIndex=R98", "-XPKeywords=x;y", "-ThumbnailImage<=thumb.jpg",
        "-IPTC:Keywords=eins", "-IPTC:Keywords=zwei", "-IPTC:CodedCharacterSet=UTF8", "-IPTC:DateCreated=2023:05:01",
        "-IPTC:TimeCreated=09:30:00+02:00", "-XMP-dc:Subject=eins", "-XMP-dc:Subject=zwei",
        "-XMP-dc:Title=Titel", "-Comment=exiftool comment", "exiftool-le.jpg")
    shutil.copy(w("progressive.jpg"), w("exiftool-be.jpg"))
    run("exiftool", "-q", "-overwrite_original", "-ExifByteOrder=Big-endian", "-Make=Cam", "-Model=One",
        "-ExposureTime=1/250", "-FNumber=2.8", "-UserComment=  big;endian", "-Photoshop:XResolution=300",
        "-IPTC:Keywords=kw", "exiftool-be.jpg")
    for name in ("exiftool-le.jpg", "exiftool-be.jpg"):
        out("jpeg_segments", "outside-" + name, read(name))
    return {name: read(name) for name in ("base.jpg", "exiftool-le.jpg", "exiftool-be.jpg")}


def exif_block(jpeg):
    for code, payload in segments(jpeg):
        if code == 0xE1 and payload.startswith(b"Exif\0\0"):
            return payload[6:]
    return None


def app13(jpeg):
    for code, payload in segments(jpeg):
        if code == 0xED:
            return payload
    return None


def ifd_bytes(e, entries, at, next_ifd):
    """An IFD at offset `at`; values longer than 4 bytes follow it."""
    body = struct.pack(e + "H", len(entries))
    data = b""
    data_at = at + 2 + 12 * len(entries) + 4
    for tag, typ, count, value in entries:
        if len(value) <= 4:
            body += struct.pack(e + "HHI", tag, typ, count) + value.ljust(4, b"\0")
        else:
            body += struct.pack(e + "HHII", tag, typ, count, data_at + len(data))
            data += value + (b"\0" if len(value) % 2 else b"")
    return body + struct.pack(e + "I", next_ifd) + data


def deep_exif_blocks():
    e = "<"
    head = b"II*\0" + struct.pack(e + "I", 8)
    short = lambda v: struct.pack(e + "H", v)
    blocks = {}

    # One IFD with 5000 entries.
    entries = [(0x9000 + i % 4096, 3, 1, short(i)) for i in range(5000)]
    blocks["many-entries.bin"] = head + ifd_bytes(e, entries, 8, 0)

    # 2000 IFDs chained by their next pointers.
    chain, at = b"", 8
    for i in range(2000):
        size = 2 + 12 + 4
        chain += ifd_bytes(e, [(0x0131, 3, 1, short(i))], at, at + size if i < 1999 else 0)
        at += size
    blocks["many-chained-ifds.bin"] = head + chain

    # Sub-directories 2000 deep: each IFD points to the next by an EXIF,
    # GPS, interoperability or SubIFDs pointer in turn.
    pointers = [0x8769, 0x8825, 0xA005, 0x014A]
    nest, at = b"", 8
    for i in range(2000):
        size = 2 + 2 * 12 + 4
        entries = [(0x010F, 3, 1, short(i))]
        if i < 1999:
            entries.append((pointers[i % 4], 4, 1, struct.pack(e + "I", at + size)))
        nest += ifd_bytes(e, entries, at, 0)
        at += size
    blocks["deep-sub-ifds.bin"] = head + nest

    # 500 entries whose values all lie on the same 16 KB.
    shared = 8 + 2 + 12 * 500 + 4
    entries = b"".join(struct.pack(e + "HHII", 0x9286 if i == 0 else 0xC000 + i, 7, 16384, shared)
                       for i in range(500))
    blocks["many-entries-one-value.bin"] = head + struct.pack(e + "H", 500) + entries + b"\0" * 4 + \
        b"ASCII\0\0\0" + b"x" * (16384 - 8)
    return blocks


def make_image_seeds(pictures):
    if pictures:
        for name in ("exiftool-le.jpg", "exiftool-be.jpg"):
            block = exif_block(pictures[name])
            if block:
                out("exif_reader", "outside-" + name.replace(".jpg", ".bin"), block)
            payload = app13(pictures[name])
            if payload:
                out("app13_reader", "outside-" + name.replace(".jpg", ".bin"), payload)
        run(CONVERT, "-size", "8x6", "xc:#336699", "-compress", "zip", "im-zip.tif")
        run(CONVERT, "-size", "8x6", "xc:#336699", "-define", "tiff:endian=msb", "-compress", "none", "im-be.tif")
        for name in ("im-zip.tif", "im-be.tif"):
            shutil.copy(w(name), w("et-" + name))
            run("exiftool", "-q", "-overwrite_original", "-UserComment=  tiff;tags", "-Artist=A", "et-" + name)
            out("exif_reader", "outside-exiftool-" + name, read("et-" + name))

    blocks = deep_exif_blocks()
    for name, block in blocks.items():
        out("exif_reader", name, block)

    # APP13: 3000 keywords in one IPTC block; 2000 resource blocks.
    iptc = b"".join(b"\x1c\x02\x19" + struct.pack(">H", 4) + b"k%03d" % (i % 1000) for i in range(3000))
    resource = b"8BIM" + struct.pack(">H", 0x0404) + b"\0\0" + struct.pack(">I", len(iptc)) + iptc
    out("app13_reader", "many-keywords.bin", b"Photoshop 3.0\0" + resource)
    blocks13 = b"".join(b"8BIM" + struct.pack(">H", 1000 + i % 1000) + b"\x01a" + struct.pack(">I", 2) + b"zz"
                        for i in range(2000))
    out("app13_reader", "many-resources.bin", b"Photoshop 3.0\0" + blocks13)

    if not pictures:
        return
    base = pictures["exiftool-le.jpg"]
    exif = [s for s in segments(base) if s[0] == 0xE1 and s[1].startswith(b"Exif")][0][1]
    # Repeated segments: COM, APP0, EXIF and APP13 over and over.
    repeated = (segment(0xE0, b"JFIF\0\1\2\1\0\x48\0\x48\0\0") * 50 + segment(0xFE, b"note") * 400 +
                segment(0xE1, exif) * 20 + segment(0xED, app13(base)) * 20)
    out("jpeg_segments", "many-segments.jpg", insert_after_soi(pictures["base.jpg"], repeated))
    # XMP nested as deep as one segment allows.
    depth = 9000
    xmp = (b"http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf="
           b"'http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''>" + b"<a>" * depth +
           b"</a>" * depth + b"</rdf:Description></rdf:RDF></x:xmpmeta>")
    out("jpeg_segments", "deep-xmp.jpg", insert_after_soi(pictures["base.jpg"], segment(0xE1, xmp)))
    for name in ("many-entries.bin", "deep-sub-ifds.bin"):
        block = blocks[name]
        if len(block) + 8 < 65533:
            out("jpeg_segments", name.replace(".bin", ".jpg"),
                insert_after_soi(pictures["base.jpg"], segment(0xE1, b"Exif\0\0" + block)))


# ---------------------------------------------------------------- PDF

def pdf(objects, trailer_extra=b"", header=b"%PDF-1.4\n"):
    """A classic PDF of `objects` (bodies of objects 1..n)."""
    body, offsets = header, []
    for i, obj in enumerate(objects, 1):
        offsets.append(len(body))
        body += b"%d 0 obj\n" % i + obj + b"\nendobj\n"
    xref = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    body += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    body += b"trailer\n<< /Size %d /Root 1 0 R %s>>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, trailer_extra, xref)
    return body


CATALOG = b"<< /Type /Catalog /Pages 2 0 R >>"
PAGES = b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
PAGE = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"


def make_pdf_seeds():
    depth = 10000
    info = b"<< /Title (deep) /Keywords " + b"[" * depth + b"(k)" + b"]" * depth + b" >>"
    out("pdf_reader", "deep-arrays.pdf", pdf([CATALOG, PAGES, PAGE, info], b"/Info 4 0 R "))
    nested = b"<< /A " * 6000 + b"(x)" + b" >>" * 6000
    info = b"<< /Title (deep) /Extra " + nested + b" >>"
    out("pdf_reader", "deep-dictionaries.pdf", pdf([CATALOG, PAGES, PAGE, info], b"/Info 4 0 R "))

    xml = (b"<?xpacket begin='\xef\xbb\xbf' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
           b"<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
           b"xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title>" + b"<a>" * 8000 + b"t" + b"</a>" * 8000 +
           b"</dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>")
    meta = b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(xml) + xml + b"\nendstream"
    catalog = b"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>"
    out("pdf_reader", "deep-xmp.pdf", pdf([catalog, PAGES, PAGE, meta]))

    # 300 incremental updates, each with its own cross-reference section.
    doc = pdf([CATALOG, PAGES, PAGE, b"<< /Title (v0) >>"], b"/Info 4 0 R ")
    for i in range(1, 301):
        prev = int(doc.rsplit(b"startxref\n", 1)[1].split(b"\n")[0])
        at = len(doc)
        doc += b"4 0 obj\n<< /Title (v%d) >>\nendobj\n" % i
        xref = len(doc)
        doc += b"xref\n4 1\n%010d 00000 n \ntrailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R /Prev %d >>\n" % (at, prev)
        doc += b"startxref\n%d\n%%%%EOF\n" % xref
    out("pdf_reader", "many-updates.pdf", doc)

    if not have("qpdf"):
        return
    base = pdf([CATALOG, PAGES, PAGE, b"<< /Title (Base) /Keywords (a;b) /Author (Erika) >>"], b"/Info 4 0 R ")
    with open(w("base.pdf"), "wb") as f:
        f.write(base)
    run("qpdf", "--object-streams=generate", "base.pdf", "qpdf-objstm.pdf")
    run("qpdf", "--linearize", "base.pdf", "qpdf-linearized.pdf")
    run("qpdf", "--qdf", "--object-streams=disable", "base.pdf", "qpdf-qdf.pdf")
    run("qpdf", "--encrypt", "", "owner", "128", "--use-aes=y", "--", "base.pdf", "qpdf-aes128.pdf")
    for name in ("qpdf-objstm.pdf", "qpdf-linearized.pdf", "qpdf-qdf.pdf", "qpdf-aes128.pdf"):
        out("pdf_reader", "outside-" + name, read(name))
    if have("exiftool"):
        shutil.copy(w("qpdf-objstm.pdf"), w("exiftool-objstm.pdf"))
        run("exiftool", "-q", "-overwrite_original", "-Title=Neu", "-Keywords=x, y", "-XMP-dc:Subject=x",
            "-XMP-dc:Subject=y", "exiftool-objstm.pdf")
        out("pdf_reader", "outside-exiftool-objstm.pdf", read("exiftool-objstm.pdf"))


def with_startxref(doc, offset):
    head, tail = doc.rsplit(b"startxref\n", 1)
    return head + b"startxref\n%d\n" % offset + tail.split(b"\n", 1)[1]


def zero_prev_section(doc):
    """The cross-reference section that the newest trailer's /Prev names, overwritten by zero bytes."""
    newest = int(doc.rsplit(b"startxref", 1)[1].split()[0])
    at = doc.index(b"/Prev", newest)
    prev = int(doc[at + 5:].split()[0])
    end = doc.index(b"trailer", prev)
    return doc[:prev] + b"\0" * (end - prev) + doc[end:]


def make_damaged_pdf_seeds():
    """Damaged chains of cross-reference sections, an encryption dictionary
    that cannot be read, and an object stream whose strings hold zero bytes."""
    base = pdf([CATALOG, PAGES, PAGE, b"<< /Title (Base) /Keywords (a;b) >>"], b"/Info 4 0 R ")
    out("pdf_reader", "startxref-nowhere.pdf", with_startxref(base, base.index(b"/Title")))
    at = len(base)
    update = base + b"4 0 obj\n<< /Title (New) >>\nendobj\n"
    xref = len(update)
    update += b"xref\n4 1\n%010d 00000 n \ntrailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R /Prev %d >>\n" % (
        at, base.index(b"/Title"))
    update += b"startxref\n%d\n%%%%EOF\n" % xref
    out("pdf_reader", "prev-nowhere.pdf", update)
    fixture = os.path.join(ROOT, "..", "..", "formats", "tests", "data", "pdf", "objstm-utf16-info.pdf")
    with open(fixture, "rb") as f:
        out("pdf_reader", "objstm-zero-bytes-in-strings.pdf", f.read())
    if not have("qpdf"):
        return
    with open(w("damaged-base.pdf"), "wb") as f:
        f.write(base)
    run("qpdf", "--linearize", "damaged-base.pdf", "linearized.pdf")
    out("pdf_reader", "outside-qpdf-linearized-main-xref-lost.pdf", zero_prev_section(read("linearized.pdf")))
    run("qpdf", "--encrypt", "", "owner", "128", "--use-aes=y", "--", "damaged-base.pdf", "aes128.pdf")
    aes = read("aes128.pdf")
    u = aes.index(b"/U <") + 4
    out("pdf_reader", "outside-qpdf-aes128-bad-hex.pdf", aes[:u] + b"Z" + aes[u + 1:])


# ---------------------------------------------------------------- office

META_HEAD = (b'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-meta '
             b'xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" '
             b'xmlns:dc="http://purl.org/dc/elements/1.1/" '
             b'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"><office:meta>')
META_TAIL = b"</office:meta></office:document-meta>"
CORE_HEAD = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<cp:coreProperties '
             b'xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
             b'xmlns:dc="http://purl.org/dc/elements/1.1/">')
CORE_TAIL = b"</cp:coreProperties>"


def package(entries):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data, method in entries:
            info = zipfile.ZipInfo(name, (2023, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, data)
    return buf.getvalue()


def odt(meta):
    return package([("mimetype", b"application/vnd.oasis.opendocument.text", zipfile.ZIP_STORED),
                    ("meta.xml", meta, zipfile.ZIP_DEFLATED)])


def make_office_seeds():
    # What the crash needed: keyword elements inside keyword elements (five
    # levels made the XML library's allocator abort on the freed nodes).
    out("office", "nested-keyword.xml", b'<office:document-meta xmlns:meta="m">' + b"<meta:keyword>" * 5 + b"a" +
        b"</meta:keyword>" * 5 + b"</office:document-meta>")
    deep_keywords = META_HEAD + b"<meta:keyword>" * 2000 + b"k" + b"</meta:keyword>" * 2000 + META_TAIL
    out("office", "deep-keywords.xml", deep_keywords)
    out("office", "deep-keywords.odt", odt(deep_keywords))
    deep_core = CORE_HEAD + b"<dc:title>" + b"<a>" * 8000 + b"t" + b"</a>" * 8000 + b"</dc:title>" + CORE_TAIL
    out("office", "deep-core.xml", deep_core)
    deep_meta = META_HEAD + b"<office:meta><dc:title>" * 1500 + b"t" + b"</dc:title></office:meta>" * 1500 + \
        META_TAIL
    out("office", "deep-holders.odt", odt(deep_meta))
    out("office", "many-keywords.odt",
        odt(META_HEAD + b"".join(b"<meta:keyword>k%d</meta:keyword>" % i for i in range(3000)) + META_TAIL))
    many = [("mimetype", b"application/vnd.oasis.opendocument.text", zipfile.ZIP_STORED)]
    many += [("Pictures/p%04d.txt" % i, b"", zipfile.ZIP_STORED) for i in range(500)]
    many += [("meta.xml", META_HEAD + b"<meta:keyword>a</meta:keyword>" + META_TAIL, zipfile.ZIP_DEFLATED)]
    out("office", "many-entries.odt", package(many))
    out("office", "repeated-entries.docx",
        package([("docProps/core.xml", CORE_HEAD + b"<cp:keywords>%d</cp:keywords>" % i + CORE_TAIL,
                  zipfile.ZIP_DEFLATED) for i in range(200)]))

    try:
        import docx
        import openpyxl
        import datetime
        d = docx.Document()
        d.add_paragraph("Hello")
        d.core_properties.keywords = "travel;Berlin"
        d.core_properties.title = "Notes"
        d.save(w("python-docx.docx"))
        out("office", "outside-python-docx.docx", read("python-docx.docx"))
        wb = openpyxl.Workbook()
        wb.active["A1"] = 1
        wb.properties.keywords = "money,plan"
        wb.properties.created = datetime.datetime(2022, 1, 2, 3, 4, 5)
        wb.save(w("openpyxl.xlsx"))
        out("office", "outside-openpyxl.xlsx", read("openpyxl.xlsx"))
    except ImportError:
        print("skipped: python3-docx or python3-openpyxl is missing")

    if have("soffice"):
        source = os.path.join(ROOT, "..", "..", "formats", "tests", "data", "office", "sources")
        shutil.copy(os.path.join(source, "several-keywords.fodt"), w("lo.fodt"))
        shutil.copy(os.path.join(source, "plain.fods"), w("lo.fods"))
        env = dict(os.environ, HOME=WORK)
        run("soffice", "--headless", "--convert-to", "odt", "lo.fodt", env=env)
        run("soffice", "--headless", "--convert-to", "ods", "lo.fods", env=env)
        run("soffice", "--headless", "--convert-to", "xlsx", "lo.fods", env=env)
        for name in ("lo.odt", "lo.ods", "lo.xlsx"):
            out("office", "outside-libreoffice." + name[3:], read(name))


# ---------------------------------------------------------------- streams

def read_fields(stream):
    """(end of the header, [(name, size, type)]) of a table stream."""
    p = 13 + 1
    count = struct.unpack("<H", stream[p:p + 2])[0]
    p += 2
    fields = []
    for _ in range(count):
        n = struct.unpack("<i", stream[p:p + 4])[0]
        name = stream[p + 4:p + 4 + n]
        p += 4 + n
        n = struct.unpack("<i", stream[p:p + 4])[0]
        p += 4 + n
        size, typ = struct.unpack("<HH", stream[p:p + 4])
        p += 5
        fields.append((name, size, typ))
    return p + 4, fields


def rows(fields, count):
    """`count` rows of every state the stream knows."""
    data, order = b"", 0
    for i in range(count):
        def values(seed):
            bits, body = bytearray((len(fields) + 7) // 8), b""
            for f, (name, size, typ) in enumerate(fields):
                if typ == 14:
                    body += struct.pack("<i", i + 1)
                elif typ == 3:
                    if seed % 3 == 0:
                        bits[f // 8] |= 1 << (f % 8)
                    else:
                        body += struct.pack("<i", seed % 7)
                else:
                    text = (b"tag %d " % seed * 40)[:min(size, 60 + seed % 40)]
                    body += struct.pack("<i", len(text)) + text
            return bytes(bits) + body
        state = i % 4
        if state == 0:
            data += b"\xfe\x00" + values(i)
        elif state == 1:
            data += b"\xfe\x04" + struct.pack("<i", order) + values(i)
            order += 1
        elif state == 2:
            data += b"\xfe\x02" + struct.pack("<i", order) + values(i)
            order += 1
        else:
            data += b"\xfe\x01" + struct.pack("<i", order) + values(i)
            data += b"\xfe\x08" + struct.pack("<i", order) + values(i + 100000)
            order += 1
    return data


def many_fields_stream(count):
    head = b"BinBufDataSet" + bytes([20]) + struct.pack("<H", count)
    for i in range(count):
        name = b"F%d" % i
        typ = 14 if i == 0 else (3 if i % 2 else 1)
        head += struct.pack("<i", len(name)) + name + struct.pack("<i", len(name)) + name
        head += struct.pack("<HHB", 0 if typ != 1 else 20, typ, 0)
    fields = [(b"", 0 if (i == 0 or i % 2) else 20, 14 if i == 0 else (3 if i % 2 else 1)) for i in range(count)]
    return head + struct.pack("<i", 1) + rows(fields, 8)


def make_stream_seeds():
    tables = ["TDoks", "TGroups", "TTags", "TMatch"]
    for index, table in enumerate(tables):
        with open(os.path.join(ROOT, "table_stream", table + ".bin"), "rb") as f:
            seed = f.read()[1:]
        end, fields = read_fields(seed)
        count = 400
        big = seed[:end - 4] + struct.pack("<i", 1) + rows(fields, count)
        while len(big) > LIMIT:
            count //= 2
            big = seed[:end - 4] + struct.pack("<i", 1) + rows(fields, count)
        out("table_stream", "many-rows-" + table + ".bin", bytes([index]) + big)
        raw = zlib.compressobj(9, zlib.DEFLATED, -15)
        out("index_file", "many-rows-" + table + ".dat", bytes([index]) + raw.compress(big) + raw.flush())
    out("table_stream", "many-fields.bin", bytes([2]) + many_fields_stream(300))

    text = open(os.path.join(ROOT, "make_outside_seeds.py"), "rb").read()[:20000]
    for level in (0, 1, 9):
        out("inflate", "outside-python-zlib-%d.bin" % level, zlib.compress(text, level))
    # A block per byte: thousands of tiny blocks.
    c = zlib.compressobj(6)
    flushed = b"".join(c.compress(text[i:i + 1]) + c.flush(zlib.Z_FULL_FLUSH) for i in range(3000))
    out("inflate", "many-blocks.bin", flushed + c.flush())
    with open(os.path.join(ROOT, "table_stream", "TTags.bin"), "rb") as f:
        ttags = f.read()[1:]
    if have("gzip"):
        with open(w("text"), "wb") as f:
            f.write(text)
        run("gzip", "-9", "-n", "-k", "text")
        out("inflate", "outside-gzip.bin", read("text.gz"))
        with open(w("TTags"), "wb") as f:
            f.write(ttags)
        run("gzip", "-1", "-n", "-k", "TTags")
        gz = read("TTags.gz")
        out("index_file", "outside-gzip-deflate-TTags.dat", bytes([2]) + gz[10:-8])
    if have("zip"):
        run("zip", "-q", "-9", "text.zip", "text")
        z = read("text.zip")
        name_len, extra_len = struct.unpack("<HH", z[26:30])
        size = struct.unpack("<I", z[18:22])[0]
        out("inflate", "outside-zip-deflate.bin", z[30 + name_len + extra_len:30 + name_len + extra_len + size])


def main():
    warnings.simplefilter("ignore")  # zipfile warns of the repeated names made on purpose
    os.chdir(os.path.join(ROOT, "..", ".."))
    try:
        pictures = make_pictures()
        make_image_seeds(pictures)
        make_pdf_seeds()
        make_damaged_pdf_seeds()
        make_office_seeds()
        make_stream_seeds()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
