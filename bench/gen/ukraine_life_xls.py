# reader: Life :)
# unit: ukraine_life_xls
# kind: workbook
# ext: .xls
"""Life workbook: a phone heading, call rows over columns A to F, a total; capped at what one
.xls sheet holds."""
from _beeline_xls import write_sheet

DURATIONS = ["%d", "%d:%02d", "%d:%02d:%02d", "%d.5 Кб", "%d шт"]
SERVICES = ["Дзвінок вих", "Дзвінок вх", "GPRS", "SMS вих"]


def row(i):
    d = DURATIONS[i % len(DURATIONS)]
    d = d % ((i % 60, i % 59, i % 58)[:d.count("%")])
    return ["%02d.07.2014 %02d:%02d:%02d" % (1 + i % 28, i % 24, i % 60, i % 59),
            "38050%07d" % (i % 9999999), SERVICES[i % 4], "Україна", d, "%d.%02d" % (i % 9, i % 100)]


write_sheet([["Деталізація рахунку"], ["Телефонний номер: 380631234567"],
             ["Дата і час", "Номер", "Послуга", "Зона", "Тривалість", "Вартість"]], row)
