#!/usr/bin/env python3
"""Lists the window classes of a source tree that keep data members public.

A window class is one that derives, directly or through classes of the tree, from a Qt widget
class (QWidget, QDialog, QMainWindow, ...). Its public data members are reported one a line as
`file:line: Class::member`; the exit status is 1 when there are any. Static constants are not
state and are left alone.

    public_members.py <folder>                     lists and fails on any
    public_members.py <folder> --expect <file>     passes when the listing is the file's lines
"""
import pathlib
import re
import sys

QT_WIDGETS = {
    "QWidget", "QDialog", "QMainWindow", "QFrame", "QAbstractScrollArea", "QScrollArea",
    "QAbstractItemView", "QTableView", "QTreeView", "QListView", "QTableWidget", "QTreeWidget",
    "QListWidget", "QLabel", "QLineEdit", "QTextEdit", "QPlainTextEdit", "QTextBrowser",
    "QPushButton", "QToolButton", "QAbstractButton", "QCheckBox", "QRadioButton", "QComboBox",
    "QTabWidget", "QTabBar", "QStackedWidget", "QSplitter", "QToolBar", "QMenu", "QMenuBar",
    "QStatusBar", "QProgressBar", "QGroupBox", "QSpinBox", "QDoubleSpinBox", "QAbstractSpinBox",
    "QDateEdit", "QDateTimeEdit", "QTimeEdit", "QCalendarWidget", "QGraphicsView", "QWizard",
    "QWizardPage", "QMessageBox", "QFileDialog", "QInputDialog", "QProgressDialog", "QSlider",
    "QAbstractSlider", "QScrollBar", "QHeaderView", "QDockWidget", "QMdiArea", "QSplashScreen",
    "QOpenGLWidget", "QToolBox", "QLCDNumber", "QKeySequenceEdit", "QColumnView", "QUndoView",
}

ACCESS = re.compile(r"^(public|protected|private)(\s+(slots|Q_SLOTS))?\s*:(?!:)")
SIGNALS = re.compile(r"^(signals|Q_SIGNALS)\s*:")
CLASS_HEAD = re.compile(r"\b(class|struct)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?(:[^{;]*)?\{")


def strip_source(text):
    """Blanks comments, string and character literals and preprocessor lines, keeping newlines."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + c)
            i = j + 1
        elif c == "#" and (i == 0 or text[text.rfind("\n", 0, i) + 1:i].strip() == ""):
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    j = n
                    break
                if text[k - 1] != "\\":
                    j = k
                    break
                j = k + 1
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    text = "".join(out)
    # Qt's class macros end in no semicolon; they declare nothing that is data.
    return re.sub(r"\b(Q_OBJECT|Q_GADGET|Q_DISABLE_COPY\w*\s*\([^)]*\)|Q_PROPERTY\s*\(.*\)|"
                  r"Q_ENUM\s*\([^)]*\)|Q_FLAG\s*\([^)]*\)|Q_INTERFACES\s*\([^)]*\))",
                  lambda m: " " * len(m.group(0)), text)


def drop_angles(s):
    """The text with template argument lists taken out (`std::function<void()> f` -> `std::function f`)."""
    out, depth = [], 0
    for ch in s:
        if ch == "<":
            depth += 1
        elif ch == ">" and depth:
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def base_names(bases):
    names = []
    for part in drop_angles(bases or "").lstrip(":").split(","):
        words = [w for w in re.split(r"[\s:]+", part.strip()) if w]
        words = [w for w in words if w not in ("public", "protected", "private", "virtual")]
        if words:
            names.append(words[-1])
    return names


def matching_brace(text, i):
    depth = 0
    for j in range(i, len(text)):
        if text[j] == "{":
            depth += 1
        elif text[j] == "}":
            depth -= 1
            if depth == 0:
                return j
    return len(text)


def is_function(stmt):
    s = drop_angles(stmt)
    p = s.find("(")
    if p < 0:
        return False
    head = s[:p]
    return "=" not in head and "{" not in head or "operator" in head


def data_member(stmt):
    """The names the statement declares when it declares non-static data members, else None."""
    s = " ".join(stmt.split())
    if not s or re.match(r"^(using|typedef|friend|template|enum|class|struct|union|Q_\w+|"
                         r"static_assert)\b", s):
        return None
    if re.match(r"^(static\s+)?(inline\s+)?(static\s+)?(constexpr|const)\b", s) and \
            re.search(r"\bstatic\b", s):
        return None
    if is_function(s):
        return None
    s = re.sub(r"\{[^{}]*\}", "", drop_angles(s))
    names = []
    for part in s.split(","):
        part = re.sub(r"\[.*?\]", "", part.split("=")[0])
        m = re.search(r"(\w+)\s*(:\s*\d+)?\s*$", part)
        if m:
            names.append(m.group(1))
    return names


def public_members(body, default_public):
    """(offset in body, name) of each public data member at the top level of a class body."""
    found = []
    public = default_public
    stmt, start = "", None
    i, n = 0, len(body)
    while i < n:
        if stmt.strip() == "":
            rest = body[i:]
            stripped = rest.lstrip()
            m = ACCESS.match(stripped) or SIGNALS.match(stripped)
            if m:
                public = m.group(1) == "public" if ACCESS.match(stripped) else False
                i += len(rest) - len(stripped) + m.end()
                stmt = ""
                continue
        c = body[i]
        if c.strip() and start is None:
            start = i
        if c == "{" and stmt.count("(") > stmt.count(")"):
            end = matching_brace(body, i)
            stmt += body[i:end + 1]
            i = end + 1
            continue
        if c == "{":
            end = matching_brace(body, i)
            head = " ".join(stmt.split())
            if is_function(head) or re.match(r"^(enum|class|struct|union|namespace)\b", head) \
                    or head == "":
                if re.match(r"^(enum|class|struct|union)\b", head):
                    stmt += " _type_ "
                    i = end + 1
                    continue
                stmt, start = "", None
                i = end + 1
                continue
            stmt += body[i:end + 1]
            i = end + 1
            continue
        if c == ";":
            if public:
                names = data_member(stmt)
                if names and "_type_" not in stmt:
                    found.extend((start, name) for name in names)
            stmt, start = "", None
            i += 1
            continue
        stmt += c
        i += 1
    return found


def scan(root):
    classes = {}  # name -> (path, line, bases, [(line, member)])
    for path in sorted(pathlib.Path(root).rglob("*.h")):
        text = strip_source(path.read_text(encoding="utf-8", errors="replace"))
        for m in CLASS_HEAD.finditer(text):
            open_at = m.end() - 1
            close_at = matching_brace(text, open_at)
            body = text[open_at + 1:close_at]
            members = []
            for offset, name in public_members(body, m.group(1) == "struct"):
                line = text.count("\n", 0, open_at + 1 + offset) + 1
                members.append((line, name))
            line = text.count("\n", 0, m.start()) + 1
            classes.setdefault(m.group(2), (path, line, base_names(m.group(3)), members))

    def is_window(name, seen=()):
        if name in QT_WIDGETS:
            return True
        if name in seen or name not in classes:
            return False
        return any(is_window(b, seen + (name,)) for b in classes[name][2])

    faults = []
    for name, (path, _, bases, members) in classes.items():
        if any(is_window(b) for b in bases):
            for line, member in members:
                faults.append((str(path.relative_to(root)), line, f"{name}::{member}"))
    return [f"{path}:{line}: {member}" for path, line, member in sorted(faults)]

def main():
    args = sys.argv[1:]
    expected = None
    if len(args) == 3 and args[1] == "--expect":
        expected = pathlib.Path(args[2]).read_text(encoding="utf-8").splitlines()
        args = args[:1]
    root = pathlib.Path(args[0] if args else "src")
    faults = scan(root)
    if expected is not None:
        # The check's own case: the listing of a sample tree is the one expected.
        if faults == expected:
            return 0
        print("listed:", *faults, "expected:", *expected, sep="\n")
        return 1
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} public data members in window classes; keep them private and "
              "give the window named functions", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
