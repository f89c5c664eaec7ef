# reader: Ростелеком: XML
# unit: rostelecom_xml
# kind: dom
# ext: .xml
"""Rostelecom XML bill: MTRDATA calls under VENDORS and a later sibling."""
import sys

out, mb = sys.argv[1], float(sys.argv[2])
want = int(mb * (1 << 20))
calls = "".join(
    '<MTRDATA Phonea="495%07d" Codetown="%s" Phoneb="%07d" Talkdate="%02d.07.2014 %02d:%02d:%02d"'
    ' Realdlit="%d" Zname="Междугородная" Townname="Город %d" Summ="%d.%02d"/>\r\n'
    % (1000000 + i % 50, ["495", "812", ""][i % 3], 2000000 + i, 1 + i % 28, i % 24, i % 60,
       i % 59, i % 30, i % 90, i % 20, i % 100) for i in range(2000)).encode("cp1251")
head = ('<?xml version="1.0" encoding="windows-1251"?>\r\n<BILL><MDLBILL_ID><USER_ID>'
        "<VENDORS>\r\n").encode("cp1251")
tail = b"</VENDORS><SERVICES/></USER_ID></MDLBILL_ID></BILL>\r\n"
with open(out, "wb") as f:
    f.write(head)
    size = len(head) + len(tail)
    while size < want:
        f.write(calls)
        size += len(calls)
    f.write(tail)
