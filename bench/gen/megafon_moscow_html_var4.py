#!/usr/bin/python3
# reader: Мегафон: Москва (вариант 4)
# unit: megafon_moscow_html_var4
# kind: text
# ext: .html
"""A page of the Moscow (variant 4) layout, one table cell a line."""
from _megafon_moscow import main

main("var4")
