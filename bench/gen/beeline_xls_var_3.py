# reader: БиЛайн: Excel (вариант 3)
# unit: beeline_xls_var_3
# kind: workbook
# ext: .xls
"""BeeLine Excel, third layout: date, time, number, duration, service, cost."""
from _beeline_xls import write_sheet


def row(i):
    return ["%02d.07.2014" % (1 + i % 28), "%02d:%02d:%02d" % (i % 24, i % 60, i % 59),
            "903%07d" % (1000000 + i % 9000), "00:%02d:%02d" % (i % 60, i % 59),
            "Исх. звонок" if i % 2 else "Вх/ междугородный", (i % 100) / 4.0, "-"]


write_sheet([["Детализация"], ["Дата", "Время", "Номер", "Длительность", "Услуга", "Сумма",
                               "Прочее"]], row)
