#!/usr/bin/python3
"""Writes the workbooks the import tests read, made by openpyxl (another program than ours) and by
Python's zipfile for damaged ones, into the folder given as the only argument."""
import datetime
import os
import sys
import zipfile

import openpyxl

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def path(name):
    return os.path.join(out, name)


# Two sheets; the first holds the data: shared strings, numbers, a date and a date-time (of a whole
# day: a date column refuses a time of day) by their number formats, a money format, an empty
# cell, a header no grid column has, and a second sheet that must not be read.
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "人员"
ws.append(["代码", "基本|姓名", "金额", "日期", "备注"])
ws.append([1, "张三", 12.5, datetime.date(2024, 1, 31), "x"])
ws.append([2, "李四", None, datetime.datetime(2023, 12, 1), None])
ws.append([3, "Ünïcode ☃", 1234567.25, None, "y"])
ws["C4"].number_format = "#,##0.00"
ws["D2"].number_format = "yyyy-mm-dd"
other = wb.create_sheet("其他")
other.append(["代码"])
other.append([99])
wb.save(path("people.xlsx"))

# Counting: five headers, an empty cell, then another header; the third row empty in the read
# columns but filled to the right; rows after it are not read.
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["代码", "基本|姓名", "金额", "a", "b", None, "代码"])
ws.append([7, "七", 7.0, 1, 2, None, 70])
ws.append([None, None, None, None, None, None, "beyond"])
ws.append([8, "八", 8.0, 1, 2])
wb.save(path("counting.xlsx"))

# Only a header row, lacking the amount column.
wb = openpyxl.Workbook()
wb.active.append(["代码", "基本|姓名"])
wb.save(path("header_only.xlsx"))

# Captions in other letter case, and a value that does not fit its column in the third data row.
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["代码", "基本|姓名", "金额"])
ws.append([1, "a", 1.0])
ws.append([2, "b", 2.0])
ws.append(["abc", "c", 3.0])
ws.append([4, "d", 4.0])
wb.save(path("bad_cell.xlsx"))

# Formulas saved without their values, as openpyxl saves every formula: the cells read as empty.
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["代码", "基本|姓名", "金额", "备注"])
ws.append([1, "a", "=1+2", "=A2&B2"])
ws.append([2, "b", 2.5, None])
wb.save(path("formulas.xlsx"))

# A sheet whose used range reaches row 300000 and column T: six million cells declared.
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["代码", "基本|姓名"])
ws.cell(row=300000, column=20, value=1)
wb.save(path("declared_too_big.xlsx"))

# 1904 date system.
wb = openpyxl.Workbook()
wb.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
ws = wb.active
ws.append(["代码", "日期"])
ws.append([1, datetime.date(2024, 2, 29)])
ws["B2"].number_format = "yyyy-mm-dd"
wb.save(path("epoch1904.xlsx"))

# Damaged or hostile files.
with open(path("people.xlsx"), "rb") as f:
    good = f.read()
with open(path("truncated.xlsx"), "wb") as f:
    f.write(good[: len(good) // 2])
with open(path("not_a_zip.xlsx"), "wb") as f:
    f.write(b"PK\x03\x04 this is not really a zip archive")
with open(path("plain_text.xlsx"), "wb") as f:
    f.write("代码\t姓名\n".encode("utf-8"))


def workbook(name, sheet_xml, shared=None, workbook_xml=None, sheet_part="xl/worksheets/sheet1.xml"):
    with zipfile.ZipFile(path(name), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("xl/workbook.xml", workbook_xml or
                   '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                   'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                   '<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Target="worksheets/sheet1.xml" Type="x"/></Relationships>')
        if shared is not None:
            z.writestr("xl/sharedStrings.xml", shared)
        if sheet_xml is not None:
            z.writestr(sheet_part, sheet_xml)


NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
workbook("million_columns.xlsx", f'<worksheet {NS}><dimension ref="A1:AZZZZ1"/><sheetData/></worksheet>')
workbook("far_cell.xlsx", f'<worksheet {NS}><sheetData><row r="1"><c r="ZZZZ1"><v>1</v></c></row></sheetData></worksheet>')
workbook("bad_shared_index.xlsx", f'<worksheet {NS}><sheetData><row r="1"><c r="A1" t="s"><v>5</v></c></row></sheetData></worksheet>',
         shared=f'<sst {NS}><si><t>only</t></si></sst>')
workbook("not_a_sheet.xlsx", "<html><body>no sheet here</body></html>")
workbook("broken_xml.xlsx", f'<worksheet {NS}><sheetData><row r="1"><c r="A1"><v>1</v></row>')
workbook("missing_sheet.xlsx", None)
# Shared strings whose document type definition nests entities (a "billion laughs"): no workbook
# part has a DTD, so the reader refuses it before any entity is expanded.
LAUGHS = "".join(f'<!ENTITY l{i} "{"".join(f"&l{i - 1};" for _ in range(10))}">' for i in range(1, 10))
workbook("entity_bomb.xlsx", f'<worksheet {NS}><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>',
         shared=f'<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY l0 "哈哈哈哈哈哈哈哈哈哈">{LAUGHS}]><sst {NS}><si><t>&l9;</t></si></sst>')
workbook("no_sheet.xlsx", f'<worksheet {NS}><sheetData/></worksheet>',
         workbook_xml=f'<workbook {NS}><sheets/></workbook>')
# Inline strings and a rich-text shared string with a phonetic run.
workbook("inline.xlsx",
         f'<worksheet {NS}><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>代码</t></is></c>'
         f'<c r="B1" t="s"><v>0</v></c></row><row r="2"><c r="A2"><v>5</v></c><c r="B2" t="inlineStr"><is><r><t>王</t></r><r><t>五</t></r></is></c></row>'
         f'</sheetData></worksheet>',
         shared=f'<sst {NS}><si><r><t>基本|</t></r><r><t>姓名</t></r><rPh><t>ignored</t></rPh></si></sst>')
# Dates written as ISO 8601 texts (cells of kind "d"), as openpyxl does with iso_dates (a date
# column takes a date-time of a whole day; one with a time of day it refuses).
wb = openpyxl.Workbook(iso_dates=True)
ws = wb.active
ws.append(["代码", "日期"])
ws.append([1, datetime.datetime(2024, 1, 31)])
wb.save(path("iso_dates.xlsx"))
