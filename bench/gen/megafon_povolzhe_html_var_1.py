#!/usr/bin/python3
# reader: Мегафон: Поволжье (вариант 1)
# unit: megafon_povolzhe_html_var_1
# kind: text
# ext: .html
"""Writes a Volga fixed-column statement (html) of about the given size: gen.py <out-file> <megabytes>."""
from _megafon_povolzhe import main

if __name__ == "__main__":
    main("html")
