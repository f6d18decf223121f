#!/usr/bin/env bash
# Makes the PDF fixtures whose Info dictionary and XMP packet hold different
# texts: pikepdf writes the packet (without copying it into the Info
# dictionary), exiftool adds Info entries as an incremental update. All have
# a classic cross-reference table. Run once; the results are committed.
#   xmp-only-pikepdf.pdf      title, authors, description, tags, creator tool
#                             only in XMP; the Info dictionary holds only a
#                             creation date that is no valid date
#   info-only-exiftool.pdf    title, author, subject, creator, creation date
#                             only in Info; the packet holds other properties
#   both-differ-exiftool.pdf  xmp-only-pikepdf.pdf with a title, an author and
#                             a creation date in Info that differ from XMP's
set -euo pipefail
cd "$(dirname "$0")"

/usr/bin/python3 - <<'PY'
import pikepdf

def base():
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(200, 200))
    return pdf

def save(pdf, name):
    pdf.save(name, static_id=True, compress_streams=False,
             object_stream_mode=pikepdf.ObjectStreamMode.disable)

pdf = base()
with pdf.open_metadata(set_pikepdf_as_editor=False, update_docinfo=False) as meta:
    meta['dc:title'] = 'Sample PDF with XMP Metadata'
    meta['dc:creator'] = ['John Doe', 'Jane Roe']
    meta['dc:description'] = 'Only in the XMP packet'
    meta['dc:subject'] = {'xmp tag one', 'xmp tag two'}
    meta['xmp:CreatorTool'] = 'Packet Tool 2.0'
    meta['xmp:CreateDate'] = '2023-04-10T07:46:54.25+02:00'
pdf.docinfo[pikepdf.Name.CreationDate] = "D:20230410074654Z07'46'"
save(pdf, 'xmp-only-pikepdf.pdf')

pdf = base()
with pdf.open_metadata(set_pikepdf_as_editor=False, update_docinfo=False) as meta:
    meta['xmpMM:DocumentID'] = 'uuid:5a1e0000-0000-4000-8000-000000000001'
    meta['dc:format'] = 'application/pdf'
save(pdf, 'info-only-base.pdf')
PY

mv info-only-base.pdf info-only-exiftool.pdf
exiftool -q -overwrite_original -PDF:Title="Info Title" -PDF:Author="Info Author" -PDF:Subject="Info Subject" \
    -PDF:Creator="Info Creator" -PDF:CreateDate="2021:03:04 05:06:07+01:00" info-only-exiftool.pdf
cp xmp-only-pikepdf.pdf both-differ-exiftool.pdf
exiftool -q -overwrite_original -PDF:Title="Info Title" -PDF:Author="Info Author" \
    -PDF:CreateDate="2020:01:02 03:04:05+01:00" both-differ-exiftool.pdf
ls -l xmp-only-pikepdf.pdf info-only-exiftool.pdf both-differ-exiftool.pdf
