#!/usr/bin/python3
# reader: Мегафон: Москва (вариант 3)
# unit: megafon_moscow_html_var3
# kind: text
# ext: .html
"""A page of the Moscow (variant 3) layout, one table cell a line."""
from _megafon_moscow import main

main("var3")
