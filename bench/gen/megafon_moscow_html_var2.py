#!/usr/bin/python3
# reader: Мегафон: Москва (вариант 2)
# unit: megafon_moscow_html_var2
# kind: text
# ext: .html
"""A page of the Moscow (variant 2) layout, one table cell a line."""
from _megafon_moscow import main

main("var2")
