# reader: МТС: Excel
# unit: mts_xls
# kind: dom
# ext: .xls
"""MTS Excel bill as an XML Spreadsheet 2003 (UTF-8): a summary sheet, then the call detail."""
from _common import args, write_repeated


def cell(v):
    return '<Cell><Data ss:Type="String">%s</Data></Cell>' % v


def row(*cells):
    return "<Row>" + "".join(cell(c) for c in cells) + "</Row>\n"


out, mb = args()
head = ('<?xml version="1.0" encoding="utf-8"?>\n<?mso-application progid="Excel.Sheet"?>\n'
        '<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"'
        ' xmlns:o="urn:schemas-microsoft-com:office:office"'
        ' xmlns:x="urn:schemas-microsoft-com:office:excel"'
        ' xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">\n'
        '<Worksheet ss:Name="Сводная страница"><Table>\n'
        + row("Сводная информация по счету") + row("Абонентский номер", "79161234567")
        + row("Периодические услуги", "60,00") + row("Итого по телефону", "118,00")
        + '</Table></Worksheet>\n<Worksheet ss:Name="Детализация"><Table>\n'
        + row("Абонентский номер", "79161234567")
        + row("Дата", "Время", "", "Номер", "Зона", "Зона 2", "Услуга", "", "Длит.", "Стоимость"))
block = []
for i in range(2000):
    if i % 500 == 499:
        block.append(row("Абонентский номер", "7916%07d" % (1000000 + i)))
        continue
    block.append(row("%02d.08.2014" % (1 + i % 28), "%d:%02d:%02d" % (i % 24, i % 60, i % 59),
                     "x", ("&lt;--" if i % 3 == 0 else "") + "7916%07d" % (1000000 + i % 777),
                     "", "Москва" if i % 4 == 0 else "", "Телеф." if i % 5 else "SMS", "y",
                     "%d:%02d" % (i % 60, i % 59), "%d,%02d" % (i % 10, i % 100)))
write_repeated(out, mb, head.encode("utf-8"), "".join(block).encode("utf-8"),
               b"</Table></Worksheet>\n</Workbook>\n")
