#!/usr/bin/python3
"""Writes an address-book workbook as someone fills it in Excel, made by openpyxl (another program
than ours): the first row holds the address-book grid's column titles, then two contacts, the
first birthday a date cell, the second a text. Arguments: the file to write, a text appended to
every telephone number (so that a second workbook changes the same contacts) and, optionally, the
second contact's 称谓 (女士 without it)."""
import datetime
import sys

import openpyxl

out, tel_suffix = sys.argv[1], sys.argv[2]
second_symbol = sys.argv[3] if len(sys.argv) > 3 else "女士"
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "通讯录"
ws.append(["名称", "查询码", "称谓", "关系类型", "关系程度", "电话", "手机", "电子邮件", "工作单位", "职务",
           "管辖范围", "性格", "爱好", "生日", "家庭地址", "商业机会"])
ws.append(["钱七", "qq", "先生", "客户", "密切", "010-1111" + tel_suffix, "13800000001", "qian@example.cn",
           "北方机械厂", "厂长", "华北", "稳重", "围棋", datetime.date(1970, 3, 4), "北京市东城区", "设备更新"])
ws.append(["孙八", "sb", second_symbol, "同事", "一般", "021-2222" + tel_suffix, "13900000002", "sun@example.cn",
           "南方商贸", "经理", "华东", "开朗", "旅游", "1985-11-20", "上海市徐汇区", ""])
ws["N2"].number_format = "yyyy-mm-dd"
wb.save(out)
