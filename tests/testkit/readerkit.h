#pragma once

#include "core/callrec.h"
#include "import/iloader.h"
#include "import/loadcallback.h"
#include "platform/codepage/codepage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace TestKit {

// A record receiver for reader tests: copies every record it is handed, with its percentage,
// and owns the processing flag it gives the reader.
//
//   TestKit::RecordingReceiver rx;
//   rx.Attach(loader);        // SetInitProperies(&rx.Processing, rx.Callback())
//   rx.StopAfter(3);          // the flag turns false once the third record has arrived
//   loader.LoadDetail(path);
//   EXPECT_EQ(rx.Records().size(), 3);
class RecordingReceiver {
public:
    struct Delivery {
        std::optional<Korimo::Types::TCallRec> record; // empty: progress only
        int percent = 0;
    };

    bool Processing = true;

    Korimo::Types::TLoadCallBack Callback();
    void Attach(Korimo::Loaders::ILoader &loader);
    // Turns Processing false when the n-th record (not counting progress-only calls) arrives.
    void StopAfter(int n) { FStopAfter = n; }

    const QList<Delivery> &Deliveries() const { return FDeliveries; }
    // The delivered records, without the progress-only calls.
    QList<Korimo::Types::TCallRec> Records() const;
    // RecordText of every delivered record.
    QStringList RecordTexts() const;
    QList<int> Percents() const;
    int ProgressOnlyCount() const;
    void Clear();

private:
    QList<Delivery> FDeliveries;
    int FRecords = 0;
    int FStopAfter = -1;
};

// One line per record for compact expectations: the fields in declaration order joined by
// "|", Duration as a number and Cost as Currency::ToString ("12.5").
QString RecordText(const Korimo::Types::TCallRec &rec);

// The bytes of text in an encoding, with its byte-order mark when bom is set.
QByteArray EncodeText(const QString &text, Platform::TextEncoding encoding, bool bom = false);

// A temporary folder for fixture files, removed with the object.
class FixtureDir {
public:
    FixtureDir();
    QString Path(const QString &name) const;
    // Writes bytes / encoded text to name and returns the full path.
    QString WriteBytes(const QString &name, const QByteArray &bytes) const;
    QString WriteText(const QString &name, const QString &text,
                      Platform::TextEncoding encoding = Platform::TextEncoding::Windows1251,
                      bool bom = false) const;
    // Zips an existing file into archiveName (entry: the file's own name) and returns the
    // archive's path.
    QString ZipFile(const QString &sourcePath, const QString &archiveName) const;
    // Writes an archive holding one entry with the encoded text.
    QString ZipText(const QString &archiveName, const QString &entryName, const QString &text,
                    Platform::TextEncoding encoding = Platform::TextEncoding::Windows1251,
                    bool bom = false) const;

private:
    QTemporaryDir FDir;
};

} // namespace TestKit
