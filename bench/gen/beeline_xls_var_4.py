# reader: БиЛайн: Excel (вариант 4)
# unit: beeline_xls_var_4
# kind: workbook
# ext: .xls
"""BeeLine Excel, fourth layout: the CSV's ten fields in ten columns; the own number by count."""
from _beeline_xls import write_sheet

OWN = "9161234567"


def row(i):
    other = "903%07d" % (1000000 + i % 9000)
    return ["%02d.07.2014" % (1 + i % 28), "%02d:%02d:%02d" % (i % 24, i % 60, i % 59),
            OWN if i % 2 else other, other if i % 2 else OWN,
            "Исходящие" if i % 2 else "Входящие", "Местные звонки", (i % 100) / 4.0,
            "00:%02d:%02d" % (i % 60, i % 59), None, "-"]


write_sheet([["Дата", "Время", "Кто", "Кому", "Описание", "Услуга", "Сумма", "Длит.", "Объем",
              "Прочее"]], row)
