# reader: Гудлайн
# unit: other_goodline_xls
# kind: workbook
# ext: .xls
"""Goodline workbook bill, capped at what one .xls sheet holds."""
from _other_xls import write_book

write_book("goodline")
