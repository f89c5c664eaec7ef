#pragma once

#include "core/callrec.h"
#include "import/iloader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace TestKit {

// What one load of one file produced: the records delivered, the texts of the message boxes
// shown, the message of the exception the load raised (if it did) and the other dialogs
// opened (each cancelled).
struct ReaderRun {
    QList<Korimo::Types::TCallRec> records;
    QStringList boxes;
    std::optional<QString> raised;
    QStringList otherDialogs;
};

// Loads fileName with a processing flag that stays true, recording every dialog; the
// open-file dialogs get openFiles, one each, in order (the rest are cancelled).
ReaderRun RunReader(Korimo::Loaders::ILoader &loader, const QString &fileName,
                    const QStringList &openFiles = {});

// The header line of the record lines: the fourteen field names, tab-separated.
QString RecordHeader();
// One record as a tab-separated line (no line end): Duration as a number, Cost with four
// decimals and "." ("-12.5000"), empty fields empty.
QString RecordLine(const Korimo::Types::TCallRec &rec);

// The text of an .expected file for a run: the header and one line per record, a line
// "----boxes----" and the box texts separated by lines "----", then, only when the load
// raised, "----raised----" and the message. CR LF inside a text is written as a line break
// and fileName as "{FILE}" (boxes and message only). Every line ends in "\n".
QString ReaderRunText(const ReaderRun &run, const QString &fileName);

// A readable comparison of two texts line by line: "-" lines only the expected text has,
// "+" lines only the actual one has, with up to `context` equal lines around each change.
// Empty when the texts are equal.
QString LineDiff(const QString &expected, const QString &actual, int context = 3);

} // namespace TestKit
