# reader: БиЛайн: Excel (вариант 2)
# unit: beeline_xls_var_2
# kind: workbook
# ext: .xls
"""BeeLine Excel, second layout: date, time, duration, number, description, service, cost."""
from _beeline_xls import write_sheet


def row(i):
    return ["%02d.07.2014" % (1 + i % 28), "%02d:%02d:%02d" % (i % 24, i % 60, i % 59),
            "00:%02d:%02d" % (i % 60, i % 59), "903%07d" % (1000000 + i % 9000),
            "исх." if i % 2 else "вх.", "Местные звонки", "", (i % 100) / 4.0, None, "-"]


write_sheet([["Детализация по номеру 9161234567"],
             ["Дата", "Время", "Длительность", "Номер", "Описание", "Услуга", "Номер 2", "Сумма",
              "Объем", "Прочее"]], row)
