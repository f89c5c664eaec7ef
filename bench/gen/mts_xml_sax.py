# reader: МТС: XML
# unit: mts_xml_sax
# kind: sax
# ext: .xml
"""MTS XML bill in Windows-1251: a payments section, then phones of 1,000 calls each."""
from _common import args, write_repeated

out, mb = args()
head = ['<?xml version="1.0" encoding="windows-1251"?>\n<Report>\n'
        ' <b id="1" bn="123456789" dt="x" bd="31.07.2014"/>\n <rp>\n  <pss>\n']
for p in range(100):
    head.append('   <ps m="7916%07d" t="180" a="1180"><sc s="Периодические услуги" a="600"/>'
                '</ps>\n' % (1000000 + p))
head.append("  </pss>\n </rp>\n")
block = []
for phone in range(5):
    block.append(' <ds n="7916%07d">\n' % (1000000 + phone))
    for i in range(1000):
        block.append('  <i d="01.08.2014" t="%d:%d:07" n="%s8495%07d" zp="" zv="%s" s="Телеф." '
                     'c="%d,%d" du="%d:%d"/>\n' % (
                         10 + i % 14, 10 + i % 50, "" if i % 3 else "&lt;--", 1000000 + i % 777,
                         "" if i % 4 else "Москва", i % 100, 10 + i % 90, i % 60, 10 + i % 50))
    block.append(" </ds>\n")
write_repeated(out, mb, "".join(head).encode("cp1251"), "".join(block).encode("cp1251"),
               b"</Report>\n")
