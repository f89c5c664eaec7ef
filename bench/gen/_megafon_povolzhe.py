"""The Volga fixed-column call statement, as HTML, MHT or text lines, of about the given size:
<generator> <out-file> <megabytes>. Windows-1251; per phone a heading of each section kind and
call lines at their fixed columns.
"""
from _common import args, write_repeated


def columns(*fields):
    line = ""
    for start, text in fields:
        if start < 0:
            start = -start - len(text) + 1
        line = line.ljust(start - 1) + text
    return line


def html_block():
    tail = ".  Телефон: +7/"
    lines = []
    for p in range(20):
        phone = "927%07d" % p
        lines.append("Ведомость разговоров" + tail + phone)
        for n in range(250):
            lines.append(columns((1, "%02d.03.2018 %02d:%02d:%02d" % (n % 28 + 1, n % 24, n % 60,
                                                                     n % 59)),
                                 (22, "8846%07d" % n), (34, "m" if n % 7 == 0 else ""),
                                 (38, str(n % 9 + 1)), (-51, str(n % 600)), (53, "0:00:00"),
                                 (61, "0.00"), (70, "-"), (79, "%d.%02d" % (n % 9, n % 100))))
        lines.append("Ведомость разговоров при роуминге" + tail + phone)
        for n in range(250):
            lines.append(columns((1, "%02d.03.2018 %02d:%02d:%02d" % (n % 28 + 1, n % 24, n % 60,
                                                                     n % 59)),
                                 (21, "8495%07d" % n), (40, str(n % 36)), (-53, str(n % 600)),
                                 (-63, "%d.%02d" % (n % 9, n % 100)), (64, "Москва")))
    return lines


def text_block():
    lines = []
    for p in range(20):
        phone = "927%07d" % p
        lines.append("Ведомость разговоров. Телефон +7/" + phone)
        for n in range(250):
            lines.append(columns((5, "%02d.03.2018 %02d:%02d:%02d" % (n % 28 + 1, n % 24, n % 60,
                                                                     n % 59)),
                                 (25, "8846%07d" % n), (42, "m" if n % 7 == 0 else ""),
                                 (45, str(n % 9 + 1)), (-57, str(n % 600)), (59, "0.00"),
                                 (66, "-"), (79, "-"), (91, "%d.%02d" % (n % 9, n % 100))))
        lines.append(" Ведомость разговоров при роуминге. Телефон +7/" + phone)
        for n in range(250):
            lines.append(columns((5, "%02d.03.2018 %02d:%02d:%02d" % (n % 28 + 1, n % 24, n % 60,
                                                                     n % 59)),
                                 (25, "8495%07d" % n), (49, str(n % 36)), (-58, str(n % 600)),
                                 (-71, "%d.%02d" % (n % 9, n % 100)), (73, "Москва")))
    return lines


def main(kind):
    out, megabytes = args()
    lines = text_block() if kind == "txt" else html_block()
    block = ("\r\n".join(lines) + "\r\n").encode("cp1251")
    head = {"html": b"<html><body><pre>\r\n",
            "mht": b"MIME-Version: 1.0\r\nContent-Type: text/html\r\n\r\n<html><body><pre>\r\n",
            "txt": b"\r\n"}[kind]
    tail = b"" if kind == "txt" else b"</pre></body></html>\r\n"
    write_repeated(out, megabytes, head, block, tail)
