#include "readers/rostelecom/xml.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/iprogress.h"
#include "core/txexception.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/outsidetext.h"
#include "platform/xml/xmldocument.h"
#include "readers/rostelecom/common.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace Korimo::Loaders::Rostelecom::XML {

using Korimo::Classes::Common::BeginProgress;
using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

// Loads one document on a thread of its own; the creator waits for the end and joins it.
class TXmlLoader {
public:
    TXmlLoader(Platform::TXmlDocument &Document, const QString &FileName)
        : XMLDocument(Document), FileName(FileName) {}
    ~TXmlLoader() {
        if (FThread.joinable())
            FThread.join();
    }
    TXmlLoader(const TXmlLoader &) = delete;
    TXmlLoader &operator=(const TXmlLoader &) = delete;

    void Start() {
        FThread = std::thread([this] { Execute(); });
    }
    bool Done() const { return Loaded.load() || FEnded.load(); }
    // Waits for the thread and raises the error that ended it.
    void Finish() {
        FThread.join();
        if (FError)
            std::rethrow_exception(FError);
    }

    Platform::TXmlDocument &XMLDocument;
    const QString FileName;
    std::atomic<bool> Loaded{false};

private:
    void Execute() {
        try {
            XMLDocument.LoadFromFile(FileName);
            Loaded.store(true);
        } catch (...) {
            FError = std::current_exception();
        }
        FEnded.store(true);
    }

    std::thread FThread;
    std::exception_ptr FError; // written before FEnded, read after the join
    std::atomic<bool> FEnded{false};
};

int MegaBytes(qint64 bytes) {
    return bytes > 0 ? int(bytes / 1048576) : 0;
}

QString ParseCallDateTime(const QString &Text) {
    const QString guid = QStringLiteral("{6A0E1F52-3C59-4B0A-8E51-2F7D6C1B9A43}");
    if (Text.size() != 19)
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(Text)}, {guid});
    const QString t = Text.mid(6, 4) + Text.mid(3, 2) + Text.mid(0, 2) + Text.mid(11, 2) +
                      Text.mid(14, 2) + Text.mid(17, 2);
    return Common::CheckedCallTime(t, Text, guid);
}

Platform::TXmlNode FindChild(const Platform::TXmlNode &Parent, const QString &Name,
                             const QString &Guid) {
    const Platform::TXmlNode n = Parent.ChildNodes().FindNode(Name);
    if (n.IsNull())
        throw TxException(QStringLiteral("Не найден узел: ") + Name, {Guid});
    return n;
}

} // namespace

void OpenXmlDocument(const QString &FileName, Platform::TXmlDocument &Document) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Rtl::EFOpenError(QStringLiteral("Не удается открыть файл \"%1\": %2")
                                   .arg(Rtl::OutsideText(FileName), file.errorString()));
    if (file.size() <= DirectLoadLimit) {
        Document.LoadFromStream(file, FileName);
        return;
    }
    file.close();

    std::unique_ptr<Korimo::Classes::Common::IProgress> progress =
        BeginProgress(QStringLiteral("Открытие файла. Может занять несколько минут!"),
                      QStringLiteral("Потребление памяти программой (Мб): "), nullptr,
                      QStringLiteral("Остановить формирование отчета?"));
    TXmlLoader loader(Document, FileName);
    int maximum = MegaBytes(CommonMethods::GetTotalPhysMemory());
    if (maximum == 4095)
        maximum = 4096;
    int used = MegaBytes(CommonMethods::GetProgramUsedMemory());
    progress->Progress(used, maximum);
    loader.Start();
    while (!loader.Done()) {
        const int now = MegaBytes(CommonMethods::GetProgramUsedMemory());
        if (now != used) {
            used = now;
            progress->Progress(used, maximum);
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::exception_ptr error;
    try {
        loader.Finish();
    } catch (...) {
        error = std::current_exception();
    }
    progress->End();
    progress.reset();
    CommonMethods::wait(100);
    if (error)
        std::rethrow_exception(error);
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Ростелеком: XML"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.xml"), QStringLiteral("*.xml|*.xml|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    Platform::TXmlDocument doc;
    OpenXmlDocument(FileName, doc);
    if (!IsProcessing())
        return;
    const Platform::TXmlNode bill =
        FindChild(doc.DocumentElement(), QStringLiteral("MDLBILL_ID"),
                  QStringLiteral("{0C3B5D7E-91F4-4E2A-A8D6-5B7E2C4F1A90}"));
    const Platform::TXmlNode user = FindChild(
        bill, QStringLiteral("USER_ID"), QStringLiteral("{D47A2E19-6B3C-4F85-9E07-1C8B3A5D6F24}"));
    const int count = user.ChildNodes().Count();
    Platform::TXmlNode node = FindChild(user, QStringLiteral("VENDORS"),
                                        QStringLiteral("{8E2F6A31-C5D7-4B19-A3E4-7F0D9B2C5E68}"));
    const QString call = QStringLiteral("MTRDATA");
    Korimo::Types::TCallRec &rec = CallRec();
    for (int k = 1; !node.IsNull(); ++k, node = node.NextSibling()) {
        const int percent = int(qint64(k) * 100 / count);
        const Platform::TXmlNodeList children = node.ChildNodes();
        for (int c = 0; c < children.Count(); ++c) {
            const Platform::TXmlNode m = children[c];
            if (m.NodeName() != call)
                continue;
            rec.Clear();
            rec.PhoneNum = m.Attribute(QStringLiteral("Phonea"));
            rec.Abonent =
                m.Attribute(QStringLiteral("Codetown")) + m.Attribute(QStringLiteral("Phoneb"));
            rec.AbonentPrep = rec.Abonent;
            rec.CallDateTime = ParseCallDateTime(m.Attribute(QStringLiteral("Talkdate")));
            rec.Duration =
                Common::MinutesToSeconds(m.Attribute(QStringLiteral("Realdlit")),
                                         QStringLiteral("{B1F4C8A2-7D3E-4A69-8C05-E2A9D6F3B714}"));
            rec.Direction = CC::DIR_OUT;
            rec.ServicePrep = CC::SP_CALL;
            rec.ZoneVTK = m.Attribute(QStringLiteral("Zname")) + QStringLiteral(": ") +
                          m.Attribute(QStringLiteral("Townname"));
            rec.Cost = CommonMethods::MyStrToCurr(m.Attribute(QStringLiteral("Summ")));
            LoadCallBack(&rec, percent);
        }
    }
}

} // namespace Korimo::Loaders::Rostelecom::XML
