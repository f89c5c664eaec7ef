# reader: Истлайн
# unit: other_istline_xls
# kind: workbook
# ext: .xls
"""IstLine workbook bill, capped at what one .xls sheet holds."""
from _other_xls import write_book

write_book("istline")
