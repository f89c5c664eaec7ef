/*
 * Supplies both ends of a reader test: input files in a temporary folder and a receiver for what
 * the loader delivers. Text is encoded first and then written plainly or packed into an archive,
 * and the returned path goes to the loader. The receiver's callback appends deliveries to one list
 * in order of arrival, from which the accessors pick records, percentages or progress-only calls.
 */
#include "testkit/readerkit.h"

#include "platform/zip/zip.h"

#include <QFile>
#include <QStringList>

#include <stdexcept>

namespace TestKit {

using Korimo::Types::TCallRec;

// The callback holds this, and Attach also hands out the address of Processing, so the receiver
// must stay alive and in place for as long as the loader may use them.
Korimo::Types::TLoadCallBack RecordingReceiver::Callback() {
    return [this](const TCallRec *rec, int percent) {
        Delivery d;
        if (rec)
            d.record = *rec;
        d.percent = percent;
        FDeliveries.append(d);
        // Progress-only calls never reach the increment. The test is for equality, so StopAfter
        // must be set before that record arrives; the initial -1 matches no count. Later
        // deliveries are still recorded.
        if (rec && ++FRecords == FStopAfter)
            Processing = false;
    };
}

void RecordingReceiver::Attach(Korimo::Loaders::ILoader &loader) {
    loader.SetInitProperies(&Processing, Callback());
}

QList<TCallRec> RecordingReceiver::Records() const {
    QList<TCallRec> out;
    for (const Delivery &d : FDeliveries)
        if (d.record)
            out.append(*d.record);
    return out;
}

QStringList RecordingReceiver::RecordTexts() const {
    QStringList out;
    for (const Delivery &d : FDeliveries)
        if (d.record)
            out.append(RecordText(*d.record));
    return out;
}

QList<int> RecordingReceiver::Percents() const {
    QList<int> out;
    for (const Delivery &d : FDeliveries)
        out.append(d.percent);
    return out;
}

int RecordingReceiver::ProgressOnlyCount() const {
    int n = 0;
    for (const Delivery &d : FDeliveries)
        n += d.record ? 0 : 1;
    return n;
}

// Keeps the StopAfter limit, which then counts from the first record of the next load.
void RecordingReceiver::Clear() {
    FDeliveries.clear();
    FRecords = 0;
    Processing = true;
}

// Same field order as RecordLine, but with "|" and the cost as Currency prints it.
QString RecordText(const TCallRec &r) {
    return QStringList{
        r.PhoneNum,  r.CallDateTime, r.Abonent,       r.AbonentPrep,    QString::number(r.Duration),
        r.Direction, r.CallType,     r.Service,       r.ServicePrep,    r.SubService,
        r.ZonePC,    r.ZoneVTK,      r.local_MG_roum, r.Cost.ToString()}
        .join(QLatin1Char('|'));
}

QByteArray EncodeText(const QString &text, Platform::TextEncoding encoding, bool bom) {
    return (bom ? Platform::CodePage::Bom(encoding) : QByteArray()) +
           Platform::CodePage::Encode(text, encoding);
}

FixtureDir::FixtureDir() {
    if (!FDir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString FixtureDir::Path(const QString &name) const {
    return FDir.filePath(name);
}

QString FixtureDir::WriteBytes(const QString &name, const QByteArray &bytes) const {
    const QString path = Path(name);
    QFile f(path);
    // A short write counts as a failure too. The file is closed when f goes out of scope, so its
    // content is complete before the caller opens the path.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture " + path.toStdString());
    return path;
}

QString FixtureDir::WriteText(const QString &name, const QString &text,
                              Platform::TextEncoding encoding, bool bom) const {
    return WriteBytes(name, EncodeText(text, encoding, bom));
}

QString FixtureDir::ZipFile(const QString &sourcePath, const QString &archiveName) const {
    const QString path = Path(archiveName);
    Platform::Zip::ZipOneFile(sourcePath, path);
    return path;
}

QString FixtureDir::ZipText(const QString &archiveName, const QString &entryName,
                            const QString &text, Platform::TextEncoding encoding, bool bom) const {
    const QString path = Path(archiveName);
    // The encoded bytes go in from memory, so no plain copy is written here first.
    Platform::Zip::ZipBytes(EncodeText(text, encoding, bom), entryName, path);
    return path;
}

} // namespace TestKit
