# reader: БиЛайн: Excel (вариант 1)
# unit: beeline_xls_var_1
# kind: workbook
# ext: .xls
"""BeeLine Excel, first layout: phone header rows, then service, date-time, number, duration."""
from _beeline_xls import write_sheet


def row(i):
    if i % 500 == 0:
        return ["Номер абонента", "916%07d" % (1000000 + i // 500)]
    kind = ["Исходящий звонок", "Входящий звонок", "Междугородние звонки: исходящий звонок",
            "Исходящее SMS"][i % 4]
    return [kind, "%02d.07.2014 %02d:%02d:%02d" % (1 + i % 28, i % 24, i % 60, i % 59),
            "903%07d" % (1000000 + i % 9000), "00:%02d:%02d" % (i % 60, i % 59), None, None,
            -(i % 100) / 4.0]


write_sheet([["Детализация разговоров"]], row)
