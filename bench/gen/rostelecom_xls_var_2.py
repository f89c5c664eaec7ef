# reader: Ростелеком: Excel (вариант 2)
# unit: rostelecom_xls_var_2
# kind: workbook
# ext: .xls
"""Rostelecom workbook bill, layout 2, capped at what one .xls sheet holds."""
from _rostelecom_xls import write_book

write_book(2)
