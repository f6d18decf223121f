#!/usr/bin/env bash
# Makes the PDF fixtures of the tests: a few hand-written files, and versions
# of them transformed by qpdf and exiftool. Run once; the results are committed.
set -euo pipefail
cd "$(dirname "$0")"

python3 - <<'PY'
import zlib

def xmp(body, pad=2000):
    return ('<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
            '<x:xmpmeta xmlns:x="adobe:ns:meta/">\n'
            ' <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">\n'
            + body +
            ' </rdf:RDF>\n</x:xmpmeta>\n' + (' ' * 99 + '\n') * (pad // 100) +
            '<?xpacket end="w"?>').encode('utf-8')

DESC = ('  <rdf:Description rdf:about=""\n'
        '    xmlns:dc="http://purl.org/dc/elements/1.1/"\n'
        '    xmlns:xmp="http://ns.adobe.com/xap/1.0/"\n'
        '    xmlns:pdf="http://ns.adobe.com/pdf/1.3/"\n'
        '    xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/"{extra_ns}>\n'
        '   <dc:format>application/pdf</dc:format>\n'
        '   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">XMP Title</rdf:li></rdf:Alt></dc:title>\n'
        '   <dc:creator><rdf:Seq><rdf:li>J\u00f6rg M\u00fcller</rdf:li></rdf:Seq></dc:creator>\n'
        '   <dc:subject><rdf:Bag><rdf:li>alpha</rdf:li><rdf:li>beta gamma</rdf:li></rdf:Bag></dc:subject>\n'
        '   <xmp:CreateDate>2021-03-04T05:06:07+01:00</xmp:CreateDate>\n'
        '   <xmp:ModifyDate>2022-03-04T05:06:07+01:00</xmp:ModifyDate>\n'
        '   <xmp:CreatorTool>Hand Writer 1.0</xmp:CreatorTool>\n'
        '   <pdf:Producer>Fixture Maker</pdf:Producer>\n'
        '   <xmpMM:DocumentID>uuid:1234-5678</xmpMM:DocumentID>\n{extra}'
        '  </rdf:Description>\n')

def desc(extra_ns='', extra=''):
    return DESC.format(extra_ns=extra_ns, extra=extra)

INFO = (b'<< /Title (Info Title \\(with parentheses\\)) /Author (J\xf6rg M\xfcller)'
        b' /Subject (A subject) /Keywords (alpha;beta gamma) /Creator (Hand Writer 1.0)'
        b' /Producer (Fixture Maker) /CreationDate (D:20210304050607+01\'00\')'
        b' /ModDate (D:20220304050607+01\'00\') /Trapped /False >>')

def pdf(objects, root=1, info=None, version=b'1.4'):
    out = bytearray(b'%PDF-' + version + b'\n%\xe2\xe3\xcf\xd3\n')
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % i + body + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for o in offsets:
        out += b'%010d 00000 n \n' % o
    trailer = b'<< /Size %d /Root %d 0 R' % (len(objects) + 1, root)
    if info:
        trailer += b' /Info %d 0 R' % info
    trailer += b' /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>] >>'
    out += b'trailer\n' + trailer + b'\nstartxref\n%d\n%%%%EOF\n' % xref
    return bytes(out)

def stream(dict_extra, data):
    return b'<< ' + dict_extra + b' /Length %d >>\nstream\n' % len(data) + data + b'\nendstream'

PAGE = [b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
        b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>',
        stream(b'', b'0 0 m 100 100 l S')]

def catalog(meta=True, extra=b''):
    return b'<< /Type /Catalog /Pages 2 0 R' + (b' /Metadata 6 0 R' if meta else b'') + extra + b' >>'

def meta(packet, compress=False):
    if compress:
        return stream(b'/Type /Metadata /Subtype /XML /Filter /FlateDecode', zlib.compress(packet))
    return stream(b'/Type /Metadata /Subtype /XML', packet)

open('classic.pdf', 'wb').write(pdf([catalog()] + PAGE + [INFO, meta(xmp(desc()))], info=5))
open('no-info.pdf', 'wb').write(pdf([catalog(meta=False)] + PAGE))
open('xmp-small.pdf', 'wb').write(pdf([catalog()] + PAGE + [INFO, meta(xmp(desc(), pad=0))], info=5))
open('xmp-compressed.pdf', 'wb').write(pdf([catalog()] + PAGE + [INFO, meta(xmp(desc()), True)], info=5))
pdfa_ns = '\n    xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/"'
pdfa = '   <pdfaid:part>1</pdfaid:part>\n   <pdfaid:conformance>B</pdfaid:conformance>\n'
open('pdfa.pdf', 'wb').write(pdf([catalog()] + PAGE + [INFO, meta(xmp(desc(pdfa_ns, pdfa)))], info=5))
# A signed document: the signature's byte range covers the whole first revision.
sig = (b'<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached'
       b' /ByteRange [0 0 0 0] /Contents <' + b'0' * 64 + b'> >>')
field = b'<< /FT /Sig /T (Signature1) /V 8 0 R /Rect [0 0 0 0] /Subtype /Widget /P 3 0 R >>'
open('signed.pdf', 'wb').write(pdf([catalog(extra=b' /AcroForm << /Fields [7 0 R] /SigFlags 3 >>')] + PAGE +
                                   [INFO, meta(xmp(desc())), field, sig], info=5))
PY

qpdf --object-streams=generate classic.pdf xref-stream.pdf
qpdf --linearize classic.pdf linearized.pdf
qpdf --linearize --object-streams=generate classic.pdf linearized-objstm.pdf
qpdf --qdf classic.pdf qdf.pdf
qpdf --allow-weak-crypto --encrypt "" owner 128 --use-aes=n -- classic.pdf encrypted-rc4.pdf
qpdf --allow-weak-crypto --encrypt "" owner 40 -- classic.pdf encrypted-rc4-40.pdf
qpdf --encrypt "" owner 128 --use-aes=y -- classic.pdf encrypted-aes128.pdf
qpdf --encrypt "" owner 256 -- classic.pdf encrypted-aes256.pdf
qpdf --object-streams=generate --encrypt "" owner 256 -- classic.pdf encrypted-aes256-objstm.pdf
qpdf --encrypt secret owner 256 -- classic.pdf encrypted-user-password.pdf
cp classic.pdf exiftool-updated.pdf
exiftool -q -overwrite_original -PDF:Title="Title set by exiftool" -PDF:Keywords="delta;epsilon" exiftool-updated.pdf
cp xref-stream.pdf exiftool-updated-xref-stream.pdf
exiftool -q -overwrite_original -PDF:Author="Author set by exiftool" exiftool-updated-xref-stream.pdf
# The Info dictionary inside an object stream, its strings UTF-16BE written as
# raw bytes in literal strings (zero bytes inside), as Word writes it; the
# cross-reference stream uses the PNG Up predictor. Written by hand: qpdf
# would rewrite such strings as hexadecimal ones.
python3 - <<'PY'
import zlib

def utf16(text):
    raw = b'\xfe\xff' + text.encode('utf-16-be')
    return b'(' + raw.replace(b'\\', b'\\\\').replace(b'(', b'\\(').replace(b')', b'\\)') + b')'

info = (b'<</Author (Tim van der Meij)/Creator ' + utf16('Microsoft\u00ae Word 2013') +
        b'/CreationDate (D:20151229150448+01\'00\')/ModDate (D:20151229150519+01\'00\')/Producer ' +
        utf16('Microsoft\u00ae Word 2013') + b'/Title ' + utf16('Entwurf (2) \u2013 \u00dcbersicht') +
        b'/Keywords ' + utf16('alpha;beta') + b'/Company ' + utf16('Acme \u00c9quipe') + b'>>')
in_stream = [(2, b'<</Type/Pages/Count 1/Kids[3 0 R]>>'), (6, info), (7, b'<</Type/Example/After 6 0 R>>')]
header, body = b'', b''
for num, text in in_stream:
    header += b'%d %d ' % (num, len(body))
    body += text
header = header.ljust(len(header) + 1)
objstm = zlib.compress(header + body)

out = bytearray(b'%PDF-1.5\r\n%\xb5\xb5\xb5\xb5\r\n')
offsets = {}
def put(num, text):
    offsets[num] = len(out)
    out.extend(b'%d 0 obj\r\n' % num + text + b'\r\nendobj\r\n')
put(1, b'<</Type/Catalog/Pages 2 0 R/Lang(de-DE)>>')
put(3, b'<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R>>')
content = b'0 0 m 100 100 l S'
put(4, b'<</Length %d>>stream\r\n' % len(content) + content + b'\r\nendstream')
put(5, b'<</Type/ObjStm/N %d/First %d/Filter/FlateDecode/Length %d>>stream\r\n' %
    (len(in_stream), len(header), len(objstm)) + objstm + b'\r\nendstream')
offsets[8] = len(out)
rows = []
for num in range(9):
    if num == 0:
        rows.append(bytes([0]) + (0).to_bytes(4, 'big') + (65535).to_bytes(2, 'big'))
    elif num in offsets:
        rows.append(bytes([1]) + offsets[num].to_bytes(4, 'big') + (0).to_bytes(2, 'big'))
    else:
        index = [n for n, _ in in_stream].index(num)
        rows.append(bytes([2]) + (5).to_bytes(4, 'big') + index.to_bytes(2, 'big'))
predicted, above = b'', bytes(7)
for row in rows:  # PNG Up
    predicted += bytes([2]) + bytes((b - a) & 0xFF for b, a in zip(row, above))
    above = row
xref = zlib.compress(predicted)
out.extend(b'8 0 obj\r\n<</Type/XRef/Size 9/W[1 4 2]/Filter/FlateDecode/DecodeParms<</Columns 7/Predictor 12>>'
           b'/Length %d/Root 1 0 R/Info 6 0 R/ID[<E0CA7488896E914A99D102AB14D6A22C>'
           b'<A620F0C3813B6DF0EF2066424C11E66C>]>>stream\r\n' % len(xref) + xref + b'\r\nendstream\r\nendobj\r\n')
out.extend(b'startxref\r\n%d\r\n%%%%EOF\r\n' % offsets[8])
open('objstm-utf16-info.pdf', 'wb').write(bytes(out))
PY

# A PNG picture under a PDF's name.
convert -size 8x8 xc:'#336699' -strip png:png-picture.pdf

ls -l *.pdf
