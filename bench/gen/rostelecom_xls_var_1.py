# reader: Ростелеком: Excel (вариант 1)
# unit: rostelecom_xls_var_1
# kind: workbook
# ext: .xls
"""Rostelecom workbook bill, layout 1, capped at what one .xls sheet holds."""
from _rostelecom_xls import write_book

write_book(1)
