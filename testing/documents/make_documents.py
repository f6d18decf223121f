#!/usr/bin/python3
"""Makes the documents of the acceptance set that are not copies of other
projects' files: each one made by the program named in MANIFEST.json
(LibreOffice headless, python-docx, openpyxl, pikepdf, qpdf, exiftool,
ImageMagick, mutagen, Info-ZIP zip) or, where no program writes the shape,
written here byte by byte. Rewrites MANIFEST.json's entries of these files;
the entries of the copied files (those with a "source_repository") stay.

Run with Debian's Python (it has pikepdf, docx, openpyxl, mutagen):
    /usr/bin/python3 testing/documents/make_documents.py
The results are committed; running it again makes documents of the same
shapes (dates and identifiers differ).
"""

import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

import docx
import mutagen.id3
import openpyxl
import pikepdf

HERE = os.path.dirname(os.path.abspath(__file__))
WORK = tempfile.mkdtemp(prefix='make-documents-')
MADE = []  # MANIFEST entries of the documents made here, in order


def made(name, made_by, shows):
    MADE.append({'file': name, 'made_by': made_by, 'shows': shows})
    return os.path.join(HERE, name)


def run(*args, **kw):
    subprocess.run(args, check=True, **kw)


def work(name):
    return os.path.join(WORK, name)


# ---- LibreOffice ----------------------------------------------------------

PROFILE = work('libreoffice-profile')

# A Basic macro that saves a document with a password: LibreOffice's own
# "Save with password", which --convert-to does not offer. OOXML takes the
# password as encryption data (Office 2007 "Standard" encryption).
SAVE_WITH_PASSWORD = '''<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub SaveWithPassword(source As String, target As String, filter As String, password As String)
  Dim hidden(0) As New com.sun.star.beans.PropertyValue
  hidden(0).Name = &quot;Hidden&quot;
  hidden(0).Value = True
  Dim doc As Object
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(source), &quot;_blank&quot;, 0, hidden())
  Dim args(1) As New com.sun.star.beans.PropertyValue
  args(0).Name = &quot;FilterName&quot;
  args(0).Value = filter
  If filter = &quot;writer8&quot; Then
    args(1).Name = &quot;Password&quot;
    args(1).Value = password
  Else
    Dim enc(1) As New com.sun.star.beans.NamedValue
    enc(0).Name = &quot;OOXPassword&quot;
    enc(0).Value = password
    enc(1).Name = &quot;CryptoType&quot;
    enc(1).Value = &quot;Standard&quot;
    args(1).Name = &quot;EncryptionData&quot;
    args(1).Value = enc()
  End If
  doc.storeAsURL(ConvertToURL(target), args())
  doc.close(True)
End Sub
</script:module>
'''


def soffice(*args):
    # oosplash ignores SIGTERM; a hung office is killed.
    run('timeout', '-s', 'KILL', '120', 'soffice', '--headless', '--invisible',
        '-env:UserInstallation=file://' + PROFILE, *args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def libreoffice_convert(source, extension, filter_name, target):
    soffice('--convert-to', extension + ':' + filter_name, '--outdir', WORK, source)
    produced = os.path.splitext(source)[0] + '.' + extension
    shutil.move(os.path.join(WORK, os.path.basename(produced)), target)


def libreoffice_with_password(source, filter_name, target):
    basic = os.path.join(PROFILE, 'user', 'basic', 'Standard', 'Module1.xba')
    with open(basic, 'w') as f:
        f.write(SAVE_WITH_PASSWORD)
    soffice('macro:///Standard.Module1.SaveWithPassword("%s","%s","%s","secret")' % (source, target, filter_name))
    if not os.path.exists(target):
        sys.exit('LibreOffice did not save ' + target)


OFFICE_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
             'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
             'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
             'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
             'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" '
             'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
             'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
             'xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" '
             'xmlns:dc="http://purl.org/dc/elements/1.1/"')

OFFICE_META = '''<office:meta>
  <dc:title>{kind} sample</dc:title>
  <dc:subject>Acceptance set</dc:subject>
  <dc:description>Saved by LibreOffice for Morvel's acceptance test</dc:description>
  <meta:initial-creator>Erika Muster</meta:initial-creator>
  <dc:creator>Erika Muster</dc:creator>
  <meta:creation-date>2023-09-30T10:15:00</meta:creation-date>
  <dc:date>2023-10-01T08:00:00</dc:date>
  <meta:keyword>alpha</meta:keyword>
  <meta:keyword>beta gamma</meta:keyword>
  <meta:user-defined meta:name="Project">Morvel</meta:user-defined>
 </office:meta>'''

OFFICE_BODIES = {
    'text': '<office:text><text:p>Hello from Writer.</text:p></office:text>',
    'spreadsheet': ('<office:spreadsheet><table:table table:name="Sheet1"><table:table-row>'
                    '<table:table-cell><text:p>Hello</text:p></table:table-cell>'
                    '</table:table-row></table:table></office:spreadsheet>'),
    'presentation': ('<office:presentation><draw:page draw:name="page1"><draw:frame svg:x="2cm" svg:y="2cm" '
                     'svg:width="10cm" svg:height="2cm"><draw:text-box><text:p>Hello</text:p></draw:text-box>'
                     '</draw:frame></draw:page></office:presentation>'),
    'drawing': ('<office:drawing><draw:page draw:name="page1"><draw:rect svg:x="2cm" svg:y="2cm" '
                'svg:width="4cm" svg:height="3cm"/></draw:page></office:drawing>'),
}


MIME_SUBTYPES = {'text': 'text', 'spreadsheet': 'spreadsheet', 'presentation': 'presentation',
                 'drawing': 'graphics'}


def flat_office_source(kind, extension):
    """A flat OpenDocument file LibreOffice opens as the source of its saves."""
    path = work('source-%s.%s' % (kind, extension))
    with open(path, 'w', encoding='utf-8') as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s office:version="1.3" '
                'office:mimetype="application/vnd.oasis.opendocument.%s">\n %s\n <office:body>%s</office:body>\n'
                '</office:document>\n' % (OFFICE_NS, MIME_SUBTYPES[kind], OFFICE_META.format(kind=kind.capitalize()),
                                          OFFICE_BODIES[kind]))
    return path


def rezip(source, target, drop=(), replace=None, descriptors=False):
    """Copies a zip entry by entry (order, names, compression kept), leaving
    out `drop` and taking new contents from `replace`. With `descriptors`
    the archive is written to a pipe, so Python's zipfile puts the sizes
    and CRCs in data descriptors after each entry."""
    replace = replace or {}
    out = io.BytesIO()

    class Unseekable(io.RawIOBase):
        def writable(self):
            return True

        def write(self, b):
            return out.write(b)

    with zipfile.ZipFile(source) as zin:
        with zipfile.ZipFile(Unseekable() if descriptors else out, 'w') as zout:
            for item in zin.infolist():
                if item.filename in drop:
                    continue
                data = replace.get(item.filename, zin.read(item.filename))
                info = zipfile.ZipInfo(item.filename, item.date_time)
                info.compress_type = item.compress_type
                info.external_attr = item.external_attr
                zout.writestr(info, data)
    with open(target, 'wb') as f:
        f.write(out.getvalue())


def make_office_documents():
    os.makedirs(PROFILE, exist_ok=True)
    soffice('--terminate_after_init')  # makes the profile the macro goes into
    text = flat_office_source('text', 'fodt')
    sheet = flat_office_source('spreadsheet', 'fods')
    slides = flat_office_source('presentation', 'fodp')
    drawing = flat_office_source('drawing', 'fodg')

    odt = made('odt-libreoffice.odt', 'LibreOffice 7.4 (soffice --convert-to odt)',
               'OpenDocument text: title, subject, description, creator, dates, two meta:keyword elements, a '
               'user-defined field and a thumbnail')
    libreoffice_convert(text, 'odt', 'writer8', odt)
    libreoffice_convert(sheet, 'ods', 'calc8', made('ods-libreoffice.ods', 'LibreOffice 7.4',
                                                    'OpenDocument spreadsheet with the same metadata'))
    libreoffice_convert(slides, 'odp', 'impress8', made('odp-libreoffice.odp', 'LibreOffice 7.4',
                                                        'OpenDocument presentation with the same metadata'))
    libreoffice_convert(drawing, 'odg', 'draw8', made('odg-libreoffice.odg', 'LibreOffice 7.4',
                                                      'OpenDocument drawing with the same metadata'))
    rezip(odt, made('odt-no-meta.odt', 'LibreOffice 7.4, then meta.xml and its manifest entry removed with '
                    "Python's zipfile", 'OpenDocument text without meta.xml: a write must add one'),
          drop={'meta.xml'}, replace={'META-INF/manifest.xml': without_manifest_entry(odt, 'meta.xml')})
    libreoffice_with_password(text, 'writer8', made('odt-password.odt', 'LibreOffice 7.4 (Save with password, '
                                                    'AES-256)', 'OpenDocument text whose entries are encrypted '
                                                    'with a password: refused, "protected by a password"'))

    docx_lo = made('docx-libreoffice.docx', 'LibreOffice 7.4 (soffice --convert-to docx)',
                   'OOXML text as an office program saves it: core and app properties, entries with data '
                   'descriptors')
    libreoffice_convert(text, 'docx', 'MS Word 2007 XML', docx_lo)
    libreoffice_convert(sheet, 'xlsx', 'Calc MS Excel 2007 XML',
                        made('xlsx-libreoffice.xlsx', 'LibreOffice 7.4', 'OOXML spreadsheet saved by LibreOffice'))
    libreoffice_convert(slides, 'pptx', 'Impress MS PowerPoint 2007 XML',
                        made('pptx-libreoffice.pptx', 'LibreOffice 7.4', 'OOXML presentation saved by LibreOffice'))
    libreoffice_with_password(text, 'MS Word 2007 XML', made(
        'docx-password.docx', 'LibreOffice 7.4 (Save with password, Office 2007 Standard encryption)',
        'a password-protected OOXML file: an encrypted compound-file container, no zip: refused, "protected by a '
        'password"'))


def without_manifest_entry(odf, path):
    with zipfile.ZipFile(odf) as z:
        manifest = z.read('META-INF/manifest.xml').decode('utf-8')
    lines = [line for line in manifest.split('\n') if 'manifest:full-path="%s"' % path not in line]
    if len(lines) == len(manifest.split('\n')):
        sys.exit('no manifest entry for ' + path)
    return '\n'.join(lines).encode('utf-8')


def make_python_office_documents():
    d = docx.Document()
    d.add_paragraph('Hello from python-docx.')
    p = d.core_properties
    p.title = 'python-docx sample'
    p.author = 'Jörg Müller'
    p.subject = 'Acceptance set'
    p.keywords = 'alpha;beta gamma'
    p.comments = 'Made by python-docx'
    p.category = 'Tests'
    p.last_modified_by = 'Erika Muster'
    p.revision = 3
    plain = made('docx-python-docx.docx', 'python-docx 0.8', 'OOXML text made by python-docx (its template\'s '
                 'parts, core properties with keywords, category and comments)')
    d.save(plain)

    wb = openpyxl.Workbook()
    wb.active['A1'] = 'Hello from openpyxl'
    wb.properties.title = 'openpyxl sample'
    wb.properties.creator = 'Jörg Müller'
    wb.properties.keywords = 'alpha;beta gamma'
    wb.properties.description = 'Made by openpyxl'
    xlsx = made('xlsx-openpyxl.xlsx', 'openpyxl 3.0', 'OOXML spreadsheet made by openpyxl')
    wb.save(xlsx)
    with zipfile.ZipFile(xlsx) as z:
        types = z.read('[Content_Types].xml').decode('utf-8')
        rels = z.read('_rels/.rels').decode('utf-8')
    types = strip_element(types, '<Override', 'PartName="/docProps/core.xml"')
    rels = strip_element(rels, '<Relationship', 'Target="docProps/core.xml"')
    rezip(xlsx, made('xlsx-no-core.xlsx', "openpyxl 3.0, then docProps/core.xml, its relationship and its "
                     "content type removed with Python's zipfile", 'OOXML spreadsheet without docProps/core.xml: '
                     'a write must add the part, its relationship and its content type'),
          drop={'docProps/core.xml'}, replace={'[Content_Types].xml': types.encode(), '_rels/.rels': rels.encode()})
    rezip(xlsx, made('xlsx-data-descriptors.xlsx', "openpyxl 3.0, rewritten by Python's zipfile to a pipe",
                     'a zip whose every entry keeps its sizes and CRC in a data descriptor after the data '
                     '(local headers hold zeros)'), descriptors=True)


def make_zip_shapes():
    """Zip shapes other readers accept, on LibreOffice's small DOCX."""
    source = os.path.join(HERE, 'docx-libreoffice.docx')
    with open(source, 'rb') as f:
        data = f.read()
    with open(made('docx-trailing-bytes.docx', 'LibreOffice 7.4, then bytes appended after the end record',
                   'a zip with 16 bytes after its end-of-central-directory record (unzip and zipfile open it)'),
              'wb') as f:
        f.write(data + b'\ntrailing bytes!')
    infozip = made('docx-infozip.docx', 'LibreOffice 7.4, unpacked and packed again by Info-ZIP zip 3.0',
                   "a zip whose local headers carry extra fields (UT, ux) that differ from the central "
                   "directory's")
    unpacked = work('docx-unpacked')
    with zipfile.ZipFile(source) as z:
        z.extractall(unpacked)
        names = z.namelist()
    if os.path.exists(infozip):
        os.remove(infozip)
    run('zip', '-q', '-D', infozip, *names, cwd=unpacked)


def strip_element(xml, start, marker):
    """`xml` without the one empty element that begins with `start` and holds `marker`."""
    at = xml.find(marker)
    if at < 0:
        sys.exit('no element with ' + marker)
    begin = xml.rfind(start, 0, at)
    end = xml.find('/>', at) + 2
    return xml[:begin] + xml[end:]


# ---- PDF ------------------------------------------------------------------

def new_pdf():
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(200, 200))
    return pdf


def set_info(pdf, title=True):
    if title:
        pdf.docinfo['/Title'] = 'Zoë and the Ωmega report'
    pdf.docinfo['/Author'] = 'Jörg Müller'
    pdf.docinfo['/Subject'] = 'Acceptance set'
    pdf.docinfo['/Keywords'] = 'alpha;beta gamma'
    pdf.docinfo['/Creator'] = 'Writer 日本'
    pdf.docinfo['/Producer'] = 'pikepdf'
    pdf.docinfo['/CreationDate'] = "D:20230930101500+02'00'"
    pdf.docinfo['/ModDate'] = "D:20231001080000+02'00'"


def make_pdfs():
    classic = made('pdf-classic-info.pdf', 'pikepdf 6 (qpdf 11), object streams off',
                   'PDF 1.3 with a classic cross-reference table and an Info dictionary only (no XMP); texts in '
                   'PDFDocEncoding and UTF-16BE')
    pdf = new_pdf()
    set_info(pdf)
    pdf.save(classic, object_stream_mode=pikepdf.ObjectStreamMode.disable)

    pdf = new_pdf()
    set_info(pdf)
    pdf.save(made('pdf-objstm-info-utf16.pdf', 'pikepdf 6 (qpdf 11), object streams generated',
                  'PDF 1.5 with a cross-reference stream; the Info dictionary sits in an object stream, its '
                  'non-Latin texts UTF-16BE strings in hex form'),
             object_stream_mode=pikepdf.ObjectStreamMode.generate)

    write_word_layout_pdf(made('pdf-objstm-info-utf16-raw.pdf', 'make_documents.py, byte by byte, in the layout '
                               'Word 2013 writes (checked by qpdf --check)',
                               'PDF 1.5 whose Info dictionary sits in a compressed object stream, its texts '
                               'UTF-16BE written as raw bytes in literal strings (zero bytes inside the strings)'))

    pdf = new_pdf()
    with pdf.open_metadata(set_pikepdf_as_editor=False, update_docinfo=False) as meta:
        meta['dc:title'] = 'Only in XMP'
        meta['dc:creator'] = ['Jane Roe']
        meta['dc:description'] = 'Title, creator and description live in the XMP packet alone'
        meta['xmp:CreateDate'] = '2023-04-10T07:46:54+02:00'
    pdf.save(made('pdf-xmp-only.pdf', 'pikepdf 6, object streams off',
                  'PDF with a classic cross-reference table, no Info dictionary, and dc:title, dc:creator, '
                  'dc:description and xmp:CreateDate in its XMP packet only'),
             object_stream_mode=pikepdf.ObjectStreamMode.disable)

    both = made('pdf-info-and-xmp.pdf', 'pikepdf 6, object streams off',
                'PDF whose Info dictionary and XMP packet hold the same title, author, subject, keywords and dates')
    pdf = new_pdf()
    set_info(pdf)
    with pdf.open_metadata(set_pikepdf_as_editor=False) as meta:
        meta.load_from_docinfo(pdf.docinfo)
    pdf.save(both, object_stream_mode=pikepdf.ObjectStreamMode.disable)

    updated = made('pdf-incremental-update.pdf', 'pikepdf 6, then exiftool 12.57 (its incremental update)',
                   'PDF with an incremental update that changes Info and XMP: two cross-reference sections '
                   'chained by /Prev')
    shutil.copy(classic, updated)
    run('exiftool', '-q', '-overwrite_original', '-PDF:Title=Updated by exiftool', '-XMP-dc:Title=Updated by exiftool',
        '-XMP-dc:Rights=CC0', updated)

    run('qpdf', '--allow-weak-crypto', '--encrypt', '', 'owner', '128', '--use-aes=n', '--', both,
        made('pdf-encrypted-rc4.pdf', 'qpdf 11 --encrypt "" owner 128 --use-aes=n',
             'PDF encrypted with RC4 128 (revision 3) and an empty user password: opens without a password'))
    run('qpdf', '--encrypt', '', 'owner', '256', '--', both,
        made('pdf-encrypted-aes256.pdf', 'qpdf 11 --encrypt "" owner 256',
             'PDF encrypted with AES-256 (revision 6) and an empty user password, XMP packet encrypted too'))
    run('qpdf', '--encrypt', 'user', 'owner', '256', '--', both,
        made('pdf-user-password.pdf', 'qpdf 11 --encrypt user owner 256',
             'PDF that needs a password to open: refused, "protected by a password"'))

    libreoffice_convert(flat_office_source('text', 'fodt'), 'pdf', 'writer_pdf_Export',
                        made('pdf-libreoffice.pdf', 'LibreOffice 7.4 (PDF export)',
                             'PDF 1.6 as an office program exports it: Info dictionary, no XMP, embedded font'))


def pdf_literal(raw):
    """A PDF literal string holding `raw` as it is: only the delimiters and
    the carriage return (which a reader would take for a line end) are
    escaped; zero bytes stay zero bytes."""
    out = bytearray(b'(')
    for b in raw:
        if b in b'()\\':
            out += b'\\' + bytes([b])
        elif b == 13:
            out += b'\\r'
        else:
            out.append(b)
    return bytes(out + b')')


def utf16(text):
    return pdf_literal(b'\xfe\xff' + text.encode('utf-16-be'))


def write_word_layout_pdf(path):
    content = b'BT /F1 18 Tf 20 100 Td (Word layout) Tj ET'
    info = (b'<</Author' + utf16('Tim van der Meij') + b' /Creator' + utf16('Microsoft® Word 2013') +
            b' /CreationDate(D:20151229150448+01\'00\') /ModDate(D:20151229150519+01\'00\') /Producer' +
            utf16('Microsoft® Word 2013') + b' /Title' + utf16('Ωmega (draft)') + b'>>')
    in_stream = {  # objects kept in the object stream, as Word keeps its dictionaries
        1: b'<</Type/Catalog/Pages 2 0 R/Lang(nl-NL)>>',
        2: b'<</Type/Pages/Count 1/Kids[3 0 R]>>',
        3: b'<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R'
           b'/Resources<</Font<</F1 5 0 R>>>>>>',
        5: b'<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>',
        6: info,
    }
    header, body = b'', b''
    for number, obj in in_stream.items():
        header += b'%d %d ' % (number, len(body))
        body += obj + b'\n'
    packed = zlib.compress(header + body)
    out = bytearray(b'%PDF-1.5\n%\xb5\xb5\xb5\xb5\n')
    offsets = {}
    offsets[4] = len(out)
    out += b'4 0 obj\n<</Length %d>>\nstream\n' % len(content) + content + b'\nendstream\nendobj\n'
    offsets[7] = len(out)
    out += (b'7 0 obj\n<</Type/ObjStm/N %d/First %d/Filter/FlateDecode/Length %d>>\nstream\n'
            % (len(in_stream), len(header), len(packed)) + packed + b'\nendstream\nendobj\n')
    xref_at = len(out)
    rows = [b'\x00' + struct.pack('>I', 0) + b'\xff\xff']
    for number in range(1, 9):
        if number in in_stream:
            rows.append(b'\x02' + struct.pack('>I', 7) + struct.pack('>H', list(in_stream).index(number)))
        elif number == 8:
            rows.append(b'\x01' + struct.pack('>I', xref_at) + b'\x00\x00')
        else:
            rows.append(b'\x01' + struct.pack('>I', offsets[number]) + b'\x00\x00')
    table = b''.join(rows)
    out += (b'8 0 obj\n<</Type/XRef/Size 9/W[1 4 2]/Root 1 0 R/Info 6 0 R'
            b'/ID[<8A2B7C9D1E0F11223344556677889900><8A2B7C9D1E0F11223344556677889900>]/Length %d>>\nstream\n'
            % len(table) + table + b'\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n' % xref_at)
    with open(path, 'wb') as f:
        f.write(out)
    run('qpdf', '--check', path, stdout=subprocess.DEVNULL)


# ---- JPEG -----------------------------------------------------------------

def convert(*args):
    run('/usr/bin/convert', *args)


def exiftool(path, *args):
    run('exiftool', '-q', '-overwrite_original', *args, path)


def make_jpegs():
    plain = made('jpeg-imagemagick.jpg', 'ImageMagick 6.9 (convert)', 'JPEG with a JFIF segment and no EXIF: '
                 'a write must add an EXIF block')
    convert('-size', '64x48', 'gradient:navy-gold', '-quality', '80', plain)

    thumbnail = work('thumbnail.jpg')
    convert('-size', '16x12', 'gradient:gold-navy', '-quality', '60', thumbnail)
    tagged = made('jpeg-exiftool-exif-iptc-xmp.jpg', 'ImageMagick 6.9, then exiftool 12.57',
                  'JPEG with EXIF (IFD0 texts, ExifIFD with UserComment holding tags, a JPEG thumbnail in IFD1), '
                  'IPTC keywords and an XMP packet with dc:subject')
    convert('-size', '64x48', 'gradient:navy-gold', '-quality', '80', tagged)
    exiftool(tagged, '-EXIF:Make=Acme', '-EXIF:Model=Camera 1', '-EXIF:Artist=Jörg Müller',
             '-EXIF:ImageDescription=Sunset over the bay', '-EXIF:Copyright=CC0',
             '-EXIF:DateTimeOriginal=2023:09:30 10:15:00', '-EXIF:ModifyDate=2023:10:01 08:00:00',
             '-EXIF:UserComment=sunset;beach', '-ThumbnailImage<=' + thumbnail,
             '-IPTC:Keywords=sunset', '-IPTC:Keywords=beach', '-IPTC:ObjectName=Bay',
             '-XMP-dc:Subject=sunset', '-XMP-dc:Subject=beach', '-XMP-dc:Title=Bay at dusk')

    wrong = made('jpeg-wrong-type-exifoffset.jpg', 'ImageMagick 6.9 and exiftool 12.57, then the ExifOffset '
                 'entry retyped by make_documents.py', "JPEG whose IFD0 ExifOffset pointer is stored as an ASCII "
                 "string whose value field holds the ExifIFD's offset (the shape of 30-type_error.jpg)")
    shutil.copy(tagged, wrong)
    retype_exif_offset(wrong)

    write_uncompressed_thumbnail_jpeg(
        made('jpeg-uncompressed-thumbnail.jpg', 'ImageMagick 6.9, with an EXIF block written by '
             'make_documents.py', 'JPEG whose EXIF thumbnail (IFD1) is an uncompressed RGB strip, not a JPEG'))


def exif_payload(data):
    """The offset in `data` of the TIFF header of the first EXIF segment."""
    at = data.find(b'Exif\x00\x00')
    if at < 0:
        sys.exit('no EXIF segment')
    return at + 6


def retype_exif_offset(path):
    with open(path, 'rb') as f:
        data = bytearray(f.read())
    tiff = exif_payload(data)
    order = '<' if data[tiff:tiff + 2] == b'II' else '>'
    ifd0 = tiff + struct.unpack_from(order + 'I', data, tiff + 4)[0]
    for k in range(struct.unpack_from(order + 'H', data, ifd0)[0]):
        entry = ifd0 + 2 + 12 * k
        tag, kind, count, value = struct.unpack_from(order + 'HHII', data, entry)
        if tag == 0x8769:
            sub = tiff + value
            entries = struct.unpack_from(order + 'H', data, sub)[0]
            # ASCII, counted over the whole ExifIFD: the value field stays its offset.
            struct.pack_into(order + 'HI', data, entry + 2, 2, 2 + 12 * entries + 4)
            break
    else:
        sys.exit('no ExifOffset entry')
    with open(path, 'wb') as f:
        f.write(data)


def write_uncompressed_thumbnail_jpeg(path):
    base = work('uncompressed-base.jpg')
    convert('-size', '64x48', 'gradient:teal-white', '-quality', '80', base)
    with open(base, 'rb') as f:
        jpeg = f.read()

    def ifd(entries, next_ifd, at):
        """An IFD at offset `at` with its out-of-line values after it."""
        head = struct.pack('>H', len(entries))
        extra = b''
        extra_at = at + 2 + 12 * len(entries) + 4
        for tag, kind, count, value in entries:
            if isinstance(value, bytes) and len(value) > 4:
                head += struct.pack('>HHII', tag, kind, count, extra_at + len(extra))
                extra += value + (b'\x00' if len(value) % 2 else b'')
            elif isinstance(value, bytes):
                head += struct.pack('>HHI', tag, kind, count) + value.ljust(4, b'\x00')
            elif kind == 3:
                head += struct.pack('>HHIHH', tag, kind, count, value, 0)
            else:
                head += struct.pack('>HHII', tag, kind, count, value)
        return head + struct.pack('>I', next_ifd) + extra

    pixels = bytes([200, 40, 40, 40, 200, 40, 40, 40, 200, 230, 230, 230])  # 2x2 RGB
    make, model = b'Acme\x00', b'Strip Camera\x00'
    # Offsets are fixed by building twice: the first pass measures.
    ifd0_at, exif_at, ifd1_at, strip_at = 8, 0, 0, 0
    for _ in range(2):
        ifd0 = ifd([(0x010F, 2, len(make), make), (0x0110, 2, len(model), model), (0x8769, 4, 1, exif_at)],
                   ifd1_at, ifd0_at)
        exif_at = ifd0_at + len(ifd0)
        exif = ifd([(0x9000, 7, 4, b'0232'), (0x9003, 2, 20, b'2023:09:30 10:15:00\x00')], 0, exif_at)
        ifd1_at = exif_at + len(exif)
        ifd1 = ifd([(0x0100, 3, 1, 2), (0x0101, 3, 1, 2), (0x0102, 3, 3, struct.pack('>HHH', 8, 8, 8)),
                    (0x0103, 3, 1, 1), (0x0106, 3, 1, 2), (0x0111, 4, 1, strip_at), (0x0115, 3, 1, 3),
                    (0x0116, 3, 1, 2), (0x0117, 4, 1, len(pixels))], 0, ifd1_at)
        strip_at = ifd1_at + len(ifd1)
    tiff = b'MM\x00\x2a' + struct.pack('>I', ifd0_at) + ifd0 + exif + ifd1 + pixels
    segment = b'Exif\x00\x00' + tiff
    app1 = b'\xff\xe1' + struct.pack('>H', len(segment) + 2) + segment
    with open(path, 'wb') as f:
        f.write(jpeg[:2] + app1 + jpeg[2:])


# ---- MP3 ------------------------------------------------------------------

def mpeg_frames(count):
    """MPEG-1 Layer III frames, 32 kbit/s, 32 kHz, mono, no CRC: 144 bytes
    each, silent (all side information zero)."""
    return (b'\xff\xfb\x18\xc4' + b'\x00' * 140) * count


def make_mp3s():
    both = made('mp3-id3v1-id3v2.mp3', 'make_documents.py (40 silent MPEG frames), tagged by mutagen 1.46 '
                '(ID3v2.4 and its ID3v1 copy; the v1 comment set by the script, as mutagen leaves it empty)',
                'MP3 with an ID3v2.4 tag at the front and an ID3v1.1 block (comment holding tags, track number) '
                'at the end')
    only2 = made('mp3-id3v2-only.mp3', 'make_documents.py (40 silent MPEG frames), tagged by mutagen 1.46',
                 'MP3 with an ID3v2.3 tag and no ID3v1 block: a write must append one')
    for path in (both, only2):
        with open(path, 'wb') as f:
            f.write(mpeg_frames(40))
        tags = mutagen.id3.ID3()
        tags.add(mutagen.id3.TIT2(encoding=3, text='Stille Nacht'))
        tags.add(mutagen.id3.TPE1(encoding=3, text='Jörg Müller'))
        tags.add(mutagen.id3.TALB(encoding=3, text='Acceptance'))
        tags.add(mutagen.id3.TDRC(encoding=3, text='2023'))
        tags.add(mutagen.id3.TRCK(encoding=3, text='7'))
        tags.add(mutagen.id3.COMM(encoding=3, lang='eng', desc='', text='rock;live'))
        if path == both:
            tags.save(path, v1=2, v2_version=4)
        else:
            tags.save(path, v1=0, v2_version=3)
    with open(both, 'r+b') as f:
        f.seek(-128 + 3 + 30 * 3 + 4, os.SEEK_END)
        f.write(b'rock;live'.ljust(28, b'\x00'))


def write_manifest():
    path = os.path.join(HERE, 'MANIFEST.json')
    with open(path, encoding='utf-8') as f:
        manifest = json.load(f)
    copied = [e for e in manifest['files'] if 'source_repository' in e]
    manifest['files'] = copied + MADE
    with open(path, 'w', encoding='utf-8') as f:
        json.dump(manifest, f, indent=1, ensure_ascii=False)
        f.write('\n')


def main():
    try:
        make_office_documents()
        make_python_office_documents()
        make_zip_shapes()
        make_pdfs()
        make_jpegs()
        make_mp3s()
        write_manifest()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)


if __name__ == '__main__':
    main()
