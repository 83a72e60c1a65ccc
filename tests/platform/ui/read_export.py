"""Reads a grid export back with an independent reader and prints its rows as JSON.

html: html.parser; xml: xml.etree; text: the tab-separated lines; sylk: gnumeric's ssconvert turns the
file into a workbook whose cells carry their types (each cell printed as [type, text])."""
import gzip
import html.parser
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


class TableReader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell = [], None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""
        elif tag == "br" and self.cell is not None:
            self.cell += "\n"

    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def read_html(path):
    reader = TableReader()
    with open(path, encoding="utf-8") as f:
        reader.feed(f.read())
    return reader.rows


def read_xml(path):
    root = ET.parse(path).getroot()
    rows = [[c.get("Title") for c in root.find("Columns")]]
    fields = [[c.get("Field") for c in root.find("Columns")]]
    for row in root.find("Rows"):
        rows.append([cell.text or "" for cell in row])
        fields.append([cell.get("Field") for cell in row])
    return {"rows": rows, "fields": fields}


def read_text(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        return [line.split("\t") for line in f.read().split("\r\n")[:-1]]


def read_sylk(path):
    with tempfile.TemporaryDirectory() as folder:
        book = os.path.join(folder, "book.gnumeric")
        subprocess.run(["ssconvert", path, book], check=True, capture_output=True)
        with gzip.open(book) as f:
            root = ET.parse(f).getroot()
    ns = {"gnm": "http://www.gnumeric.org/v10.dtd"}
    cells = {}
    for cell in root.iterfind(".//gnm:Cells/gnm:Cell", ns):
        kind = {"40": "number", "60": "text"}.get(cell.get("ValueType"), cell.get("ValueType"))
        cells[(int(cell.get("Row")), int(cell.get("Col")))] = [kind, cell.text or ""]
    rows = max(r for r, _ in cells) + 1 if cells else 0
    cols = max(c for _, c in cells) + 1 if cells else 0
    return [[cells.get((r, c), ["empty", ""]) for c in range(cols)] for r in range(rows)]


readers = {"html": read_html, "xml": read_xml, "text": read_text, "sylk": read_sylk}
json.dump(readers[sys.argv[1]](sys.argv[2]), sys.stdout, ensure_ascii=False)
