/*
 * Runs a loader on one file, turns the outcome into text and compares such texts line by line.
 * RunReader gathers records, boxes and a raised exception into a ReaderRun; ReaderRunText writes
 * that as one string, which LineDiff can set against an expected one. The text has to come out the
 * same on each machine, so costs have a fixed form and the file's path is masked.
 */
#include "testkit/readercase.h"

#include "platform/rtl/exception.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readerkit.h"

#include <QStringBuilder>

#include <vector>

namespace TestKit {

using Korimo::Types::TCallRec;

ReaderRun RunReader(Korimo::Loaders::ILoader &loader, const QString &fileName,
                    const QStringList &openFiles) {
    ReaderRun run;
    DialogRecorder dialogs;
    dialogs.AnswerOpenFiles(openFiles);
    RecordingReceiver rx;
    rx.Attach(loader);
    // An exception ends the load but not the run: records and boxes that came before it are still
    // collected below.
    try {
        loader.LoadDetail(fileName);
    } catch (const std::exception &e) {
        run.raised = Rtl::ExceptionMessage(e);
    } catch (...) {
        run.raised = QStringLiteral("(an exception that is no std::exception)");
    }
    run.records = rx.Records();
    run.boxes = dialogs.MessageTexts();
    run.otherDialogs = dialogs.OtherDialogs();
    return run;
}

// The names must stay in the order in which RecordLine writes its fields.
QString RecordHeader() {
    return QStringLiteral("PhoneNum\tCallDateTime\tAbonent\tAbonentPrep\tDuration\tDirection\t"
                          "CallType\tService\tServicePrep\tSubService\tZonePC\tZoneVTK\t"
                          "local_MG_roum\tCost");
}

namespace {

// Raw counts ten-thousandths: -12.5 is -125000, which gives "-", 125000 / 10000 = 12 and the
// remainder 5000, so "-12.5000". The sign is written apart because -0.5 has a whole part of 0 and
// would lose it. Negating as unsigned keeps the lowest qint64 from overflowing.
QString CostText(Rtl::Currency cost) {
    const qint64 raw = cost.Raw();
    const quint64 abs = raw < 0 ? 0 - quint64(raw) : quint64(raw);
    return (raw < 0 ? QStringLiteral("-") : QString()) % QString::number(abs / 10000) %
           QLatin1Char('.') % QStringLiteral("%1").arg(abs % 10000, 4, 10, QLatin1Char('0'));
}

// A box or message as written: CR LF becomes a line break, the file name "{FILE}".
QString MessageText(QString text, const QString &fileName) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Replacing an empty string would insert the mark around every character.
    if (!fileName.isEmpty())
        text.replace(fileName, QStringLiteral("{FILE}"));
    return text;
}

} // namespace

QString RecordLine(const TCallRec &r) {
    return QStringList{
        r.PhoneNum,  r.CallDateTime, r.Abonent,       r.AbonentPrep,   QString::number(r.Duration),
        r.Direction, r.CallType,     r.Service,       r.ServicePrep,   r.SubService,
        r.ZonePC,    r.ZoneVTK,      r.local_MG_roum, CostText(r.Cost)}
        .join(QLatin1Char('\t'));
}

QString ReaderRunText(const ReaderRun &run, const QString &fileName) {
    QString out = RecordHeader() + QLatin1Char('\n');
    for (const TCallRec &rec : run.records)
        out += RecordLine(rec) + QLatin1Char('\n');
    out += QStringLiteral("----boxes----\n");
    for (qsizetype i = 0; i < run.boxes.size(); ++i) {
        if (i > 0)
            out += QStringLiteral("----\n");
        out += MessageText(run.boxes[i], fileName) + QLatin1Char('\n');
    }
    // Tests whether a message is set, not whether it has text, so an exception with an empty
    // message still gets its section.
    if (run.raised)
        out += QStringLiteral("----raised----\n") + MessageText(*run.raised, fileName) +
               QLatin1Char('\n');
    return out;
}

QString LineDiff(const QString &expected, const QString &actual, int context) {
    if (expected == actual)
        return QString();
    QStringList a = expected.split(QLatin1Char('\n'));
    QStringList b = actual.split(QLatin1Char('\n'));
    // Splitting "x\n" gives "x" and an empty last piece. It is dropped only when both texts have
    // one, so a line break missing at the end of one text still shows as a difference.
    if (a.last().isEmpty() && b.last().isEmpty()) { // both end in a line break
        a.removeLast();
        b.removeLast();
    }

    // Common head and tail, then a longest-common-subsequence walk over the middle while it
    // stays small; a large middle is shown as removed and added as a whole.
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    // The tail stops where the head ended, so no line counts twice: with "a", "a" against "a" the
    // head is 1, the tail 0, and one line remains as removed.
    qsizetype tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const qsizetype n = a.size() - head - tail;
    const qsizetype m = b.size() - head - tail;

    struct Op {
        char kind; // ' ', '-', '+'
        QString line;
    };
    std::vector<Op> ops;
    for (qsizetype i = 0; i < head; ++i)
        ops.push_back({' ', a[i]});
    // The table takes about n * m ints, some 16 MB at this limit.
    if (n * m <= 4'000'000) {
        std::vector<std::vector<int>> lcs(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
        // lcs[i][j] is the length of the longest common subsequence of the middle parts from i and
        // j on. Filling runs backwards because a cell needs those below and to the right; the
        // extra row and column of zeros stand for an exhausted side.
        for (qsizetype i = n - 1; i >= 0; --i)
            for (qsizetype j = m - 1; j >= 0; --j)
                lcs[i][j] = a[head + i] == b[head + j] ? lcs[i + 1][j + 1] + 1
                                                       : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        qsizetype i = 0, j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && a[head + i] == b[head + j]) {
                ops.push_back({' ', a[head + i]});
                ++i;
                ++j;
            } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
                // On a tie the expected line goes first, so a replaced line reads as "-" and then
                // "+". The test for j == m comes before the table lookup, which would otherwise
                // read past the row.
                ops.push_back({'-', a[head + i++]});
            } else {
                ops.push_back({'+', b[head + j++]});
            }
        }
    } else {
        for (qsizetype i = 0; i < n; ++i)
            ops.push_back({'-', a[head + i]});
        for (qsizetype j = 0; j < m; ++j)
            ops.push_back({'+', b[head + j]});
    }
    for (qsizetype i = 0; i < tail; ++i)
        ops.push_back({' ', a[a.size() - tail + i]});

    // Print the changes with their context, marking skipped stretches and line numbers.
    QString out = QStringLiteral("--- expected\n+++ actual\n");
    const qsizetype count = qsizetype(ops.size());
    std::vector<bool> shown(size_t(count), false);
    // Marks the lines around each change; ranges that overlap or touch merge into one stretch.
    for (qsizetype k = 0; k < count; ++k)
        if (ops[k].kind != ' ')
            for (qsizetype c = std::max<qsizetype>(0, k - context);
                 c <= std::min(count - 1, k + context); ++c)
                shown[c] = true;
    qsizetype lineA = 1, lineB = 1;
    // Starts true so that the first stretch shown gets its "@@" line too.
    bool skipped = true;
    for (qsizetype k = 0; k < count; ++k) {
        const Op &op = ops[k];
        if (shown[k]) {
            if (skipped)
                out += QStringLiteral("@@ expected line %1, actual line %2 @@\n")
                           .arg(lineA)
                           .arg(lineB);
            skipped = false;
            QString line = op.line;
            line.replace(QLatin1Char('\t'), QStringLiteral("→"));
            line.replace(QLatin1Char('\r'), QStringLiteral("␍"));
            out += QLatin1Char(op.kind) + line + QLatin1Char('\n');
        } else {
            skipped = true;
        }
        lineA += op.kind != '+' ? 1 : 0;
        lineB += op.kind != '-' ? 1 : 0;
    }
    out += QStringLiteral("(tabs shown as →, CR as ␍)\n");
    return out;
}

} // namespace TestKit
