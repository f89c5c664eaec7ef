/*
 * Runs each Pascal script of the corpus folder in a fresh ScriptHost and compares its output with
 * the .expected file beside it.
 */
#include "scripthost.h"

#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using PascalTest::ScriptHost;

namespace {

QString ReadUtf8(const QString &path) {
    QFile f(path);
    // A file that cannot be opened reads as empty text, so a missing .expected file means that no
    // output is expected.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return Platform::CodePage::DecodeText(f.readAll(), Platform::TextEncoding::Utf8);
}

} // namespace

// Every script of the corpus runs and writes the lines of its .expected file.
TEST(PascalCorpus, ScriptsWriteTheirExpectedLines) {
    const QDir dir(QStringLiteral(TARVEXA_FIXTURES "/pascal/corpus"));
    const QStringList scripts = dir.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name);
    // A wrong folder would otherwise pass with nothing tested.
    ASSERT_FALSE(scripts.isEmpty());
    for (const QString &name : scripts) {
        ScriptHost h;
        const QString expected = ReadUtf8(dir.filePath(
            QString(name).replace(QStringLiteral(".pas"), QStringLiteral(".expected"))));
        QStringList want = expected.split(QLatin1Char('\n'));
        // Line ends at the end of the file are dropped; empty lines further up still count.
        while (!want.isEmpty() && want.last().isEmpty())
            want.removeLast();
        // Run joins the output lines with a bar, so the expected lines are joined alike.
        EXPECT_EQ(h.run(ReadUtf8(dir.filePath(name))), want.join(QLatin1Char('|')))
            << name.toStdString();
    }
}
