#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace TestKit {

// A test whose documents are files: Write puts the bytes in a new file of its own folder.
class XmlFileTest : public testing::Test {
protected:
    QString Write(const QByteArray &bytes) {
        const QString path = FDir.filePath(QStringLiteral("doc%1.xml").arg(FCount++));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

private:
    QTemporaryDir FDir;
    int FCount = 0;
};

} // namespace TestKit
