#include "readers/rostelecom/xml.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/iprogress.h"
#include "core/txexception.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/outsidetext.h"
#include "platform/xml/xmldocument.h"
#include "platform/xml/xmlsubtrees.h"
#include "readers/rostelecom/common.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace Korimo::Loaders::Rostelecom::XML {

using Korimo::Classes::Common::BeginProgress;
using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

// Reads one document on a thread of its own; the creator waits for the end and joins it.
class TXmlLoader {
public:
    TXmlLoader(const std::function<void()> &Load, const QString &FileName)
        : XMLDocument(Load), FileName(FileName) {}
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
    // Waits up to Period for the end; returns at once when the thread ends meanwhile.
    void WaitFor(std::chrono::milliseconds Period) {
        std::unique_lock<std::mutex> lock(FMutex);
        FEnd.wait_for(lock, Period, [this] { return Done(); });
    }
    // Waits for the thread and raises the error that ended it.
    void Finish() {
        FThread.join();
        if (FError)
            std::rethrow_exception(FError);
    }

    // What reads the document (builds it, or walks it once).
    const std::function<void()> &XMLDocument;
    const QString FileName;
    std::atomic<bool> Loaded{false};

private:
    void Execute() {
        try {
            XMLDocument();
            Loaded.store(true);
        } catch (...) {
            FError = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            FEnded.store(true);
        }
        FEnd.notify_all();
    }

    std::thread FThread;
    std::exception_ptr FError; // written before FEnded, read after the join
    std::atomic<bool> FEnded{false};
    std::mutex FMutex;
    std::condition_variable FEnd;
};

int MegaBytes(qint64 bytes) {
    return bytes > 0 ? int(bytes / 1048576) : 0;
}

QString ParseCallDateTime(const QString &Text) {
    const QString guid = QStringLiteral("{6A0E1F52-3C59-4B0A-8E51-2F7D6C1B9A43}");
    if (Text.size() != 19)
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(Text)}, {guid});
    // Year, month, day, hour, minute, second.
    static constexpr int From[14] = {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15, 17, 18};
    QString t(14, Qt::Uninitialized);
    for (int k = 0; k < 14; ++k)
        t[k] = Text[From[k]];
    return Common::CheckedCallTime(t, Text, guid);
}

const QString BillName = QStringLiteral("MDLBILL_ID");
const QString UserName = QStringLiteral("USER_ID");
const QString VendorsName = QStringLiteral("VENDORS");
const QString CallName = QStringLiteral("MTRDATA");

// How many parents a node has (the root element none).
int Depth(const Platform::TXmlNode &Node) {
    int d = 0;
    for (Platform::TXmlNode n = Node.ParentNode(); !n.IsNull(); n = n.ParentNode())
        ++d;
    return d;
}

// True when User is the first USER_ID of the root's first MDLBILL_ID, as far as the document
// has been read (both are open or complete, so nothing after them can change that).
bool IsBillUser(const Platform::TXmlNode &User) {
    const Platform::TXmlNode bill = User.ParentNode();
    const Platform::TXmlNode root = bill.ParentNode();
    return !root.IsNull() && root.ParentNode().IsNull() &&
           bill == root.ChildNodes().FindNode(BillName) &&
           User == bill.ChildNodes().FindNode(UserName);
}

// The first reading, on the document as a whole with nothing below the children of USER_ID
// built: whether the nodes exist, the children of USER_ID and where the first VENDORS is.
class TShapeScan : public Platform::TXmlSubtreeReader::IHandler {
public:
    bool Bill = false, User = false;
    int Children = 0; // of USER_ID
    int Vendors = -1; // index of its first VENDORS

    bool Node(const Platform::TXmlNode &Node) override {
        const Platform::TXmlNode parent = Node.ParentNode();
        if (!(parent == FParent)) {
            FParent = parent;
            FCount = 0;
            FVendors = -1;
        }
        if (FVendors < 0 && Node.NodeName() == VendorsName)
            FVendors = FCount;
        ++FCount;
        return true;
    }
    bool End(const Platform::TXmlNode &Element) override {
        const int depth = Depth(Element);
        if (depth == 2 && Element.NodeName() == UserName && IsBillUser(Element)) {
            const bool mine = Element == FParent;
            FUser = {mine ? FCount : 0, mine ? FVendors : -1};
        } else if (depth == 0) {
            const Platform::TXmlNode bill = Element.ChildNodes().FindNode(BillName);
            Bill = !bill.IsNull();
            const Platform::TXmlNode user = bill.ChildNodes().FindNode(UserName);
            User = !user.IsNull();
            // A USER_ID that is no element has no children.
            if (User && user.NodeType() == Platform::TXmlNodeType::Element) {
                Children = FUser.first;
                Vendors = FUser.second;
            }
        }
        return true;
    }

private:
    Platform::TXmlNode FParent;
    int FCount = 0, FVendors = -1;
    std::pair<int, int> FUser{0, -1};
};

} // namespace

// The second reading: the children of USER_ID's first VENDORS and of its later siblings, one
// at a time; the MTRDATA elements among them are the calls.
class TLoader::TCallScan : public Platform::TXmlSubtreeReader::IHandler {
public:
    TCallScan(TLoader &Loader, int Children, int Vendors)
        : FLoader(Loader), FChildren(Children), FVendors(Vendors) {}

    bool Node(const Platform::TXmlNode &Node) override {
        const Platform::TXmlNode walked = Node.ParentNode();
        if (!(walked == FWalked)) {
            FWalked = walked;
            const Platform::TXmlNode user = walked.ParentNode();
            if (!(user == FUser)) {
                FUser = user;
                FMine = IsBillUser(user);
                FSibling = Platform::TXmlNode();
                FIndex = -1;
            }
            if (FMine) {
                // The children of USER_ID stay in the tree: count up to this one.
                for (Platform::TXmlNode n = FSibling.IsNull() ? user.FirstChild()
                                                              : FSibling.NextSibling();
                     !n.IsNull(); n = n.NextSibling()) {
                    ++FIndex;
                    if (n == walked)
                        break;
                }
                FSibling = walked;
            }
        }
        if (FMine && FIndex >= FVendors && Node.NodeName() == CallName)
            FLoader.LoadCall(Node, int(qint64(FIndex - FVendors + 1) * 100 / FChildren));
        return true;
    }
    bool End(const Platform::TXmlNode &) override { return true; }

private:
    TLoader &FLoader;
    const int FChildren, FVendors;
    Platform::TXmlNode FWalked, FUser, FSibling;
    bool FMine = false;
    int FIndex = -1;
};

void OpenXmlDocument(const QString &FileName, Platform::TXmlDocument &Document) {
    OpenXmlDocument(FileName, [&Document, &FileName] { Document.LoadFromFile(FileName); });
}

void OpenXmlDocument(const QString &FileName, const std::function<void()> &Open) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Rtl::EFOpenError(QStringLiteral("Не удается открыть файл \"%1\": %2")
                                   .arg(Rtl::OutsideText(FileName), file.errorString()));
    const qint64 size = file.size();
    file.close();
    if (size <= DirectLoadLimit) {
        Open();
        return;
    }

    std::unique_ptr<Korimo::Classes::Common::IProgress> progress =
        BeginProgress(QStringLiteral("Открытие файла. Может занять несколько минут!"),
                      QStringLiteral("Потребление памяти программой (Мб): "), nullptr,
                      QStringLiteral("Остановить формирование отчета?"));
    TXmlLoader loader(Open, FileName);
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
        loader.WaitFor(std::chrono::milliseconds(50));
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
    // The document is read twice and never held whole: first checked to its end (on the worker
    // for a large file) and measured, then walked for its calls.
    TShapeScan shape;
    OpenXmlDocument(FileName,
                    [&] { Platform::TXmlSubtreeReader(3, true).ReadFile(FileName, shape); });
    if (!IsProcessing())
        return;
    if (!shape.Bill)
        throw TxException(QStringLiteral("Не найден узел: ") + BillName,
                          {QStringLiteral("{0C3B5D7E-91F4-4E2A-A8D6-5B7E2C4F1A90}")});
    if (!shape.User)
        throw TxException(QStringLiteral("Не найден узел: ") + UserName,
                          {QStringLiteral("{D47A2E19-6B3C-4F85-9E07-1C8B3A5D6F24}")});
    if (shape.Vendors < 0)
        throw TxException(QStringLiteral("Не найден узел: ") + VendorsName,
                          {QStringLiteral("{8E2F6A31-C5D7-4B19-A3E4-7F0D9B2C5E68}")});
    TCallScan calls(*this, shape.Children, shape.Vendors);
    Platform::TXmlSubtreeReader(4, false).ReadFile(FileName, calls);
}

void TLoader::LoadCall(const Platform::TXmlNode &Call, int Percent) {
    Korimo::Types::TCallRec &rec = CallRec();
    rec.Clear();
    rec.PhoneNum = Call.Attribute(QStringLiteral("Phonea"));
    rec.Abonent =
        Call.Attribute(QStringLiteral("Codetown")) + Call.Attribute(QStringLiteral("Phoneb"));
    rec.AbonentPrep = rec.Abonent;
    rec.CallDateTime = ParseCallDateTime(Call.Attribute(QStringLiteral("Talkdate")));
    rec.Duration =
        Common::MinutesToSeconds(Call.Attribute(QStringLiteral("Realdlit")),
                                 QStringLiteral("{B1F4C8A2-7D3E-4A69-8C05-E2A9D6F3B714}"));
    rec.Direction = CC::DIR_OUT;
    rec.ServicePrep = CC::SP_CALL;
    rec.ZoneVTK = Call.Attribute(QStringLiteral("Zname")) + QStringLiteral(": ") +
                  Call.Attribute(QStringLiteral("Townname"));
    rec.Cost = CommonMethods::MyStrToCurr(Call.Attribute(QStringLiteral("Summ")));
    LoadCallBack(&rec, Percent);
}

} // namespace Korimo::Loaders::Rostelecom::XML
