#include "readers/rostelecom/xml.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/iprogress.h"
#include "core/txexception.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/outsidetext.h"
#include "platform/xml/xmldocument.h"
#include "platform/xml/xmlstartscan.h"
#include "platform/xml/xmlsubtrees.h"
#include "readers/plainfields.h"
#include "readers/rostelecom/common.h"
#include "readers/texttape.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Korimo::Loaders::Rostelecom::XML {

using Korimo::Classes::Common::BeginProgress;
using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;
namespace PlainFields = Korimo::Loaders::PlainFields;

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

// dd.mm.yyyy hh:nn:ss in ASCII with digits where ParseCallDateTime takes them, without the checks
// ParseCallDateTime makes of any other text (these always pass them); false for any other text.
bool FastCallDateTime(QByteArrayView Text, QString &Out) {
    static constexpr int From[14] = {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15, 17, 18};
    if (Text.size() != 19)
        return false;
    for (char c : Text)
        if (uchar(c) >= 0x80)
            return false;
    for (int k : From)
        if (Text[k] < '0' || Text[k] > '9')
            return false;
    Out.resize(14);
    QChar *d = Out.data();
    for (int k = 0; k < 14; ++k)
        d[k] = QLatin1Char(Text[From[k]]);
    return true;
}

// Up to nine ASCII digits of minutes whose seconds fit the duration; false for any other text.
bool FastSeconds(QByteArrayView Minutes, quint32 &Seconds) {
    if (Minutes.isEmpty() || Minutes.size() > 9)
        return false;
    qint64 m = 0;
    for (char c : Minutes) {
        if (c < '0' || c > '9')
            return false;
        m = m * 10 + (c - '0');
    }
    if (m * 60 > qint64(std::numeric_limits<quint32>::max()))
        return false;
    Seconds = quint32(m * 60);
    return true;
}

const QString BillName = QStringLiteral("MDLBILL_ID");
const QString UserName = QStringLiteral("USER_ID");
const QString VendorsName = QStringLiteral("VENDORS");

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

// The attributes a call reads.
enum { Phonea, Codetown, Phoneb, Talkdate, Realdlit, Zname, Townname, Summ, CallAttributes };
constexpr QByteArrayView CallAttributeNames[CallAttributes] = {
    "Phonea", "Codetown", "Phoneb", "Talkdate", "Realdlit", "Zname", "Townname", "Summ"};
constexpr QByteArrayView CallName{"MTRDATA"};

// Texts that many calls repeat, each held once and named by a number from 1; past a bound
// they are held no more (0).
class TRepeats {
public:
    quint64 Id(QByteArrayView Bytes) {
        const auto it = FIds.constFind(QByteArray::fromRawData(Bytes.data(), Bytes.size()));
        if (it != FIds.cend())
            return *it;
        if (FTexts.size() >= Limit)
            return 0;
        FTexts.push_back(Bytes.toByteArray());
        FIds.insert(FTexts.back(), FTexts.size());
        return FTexts.size();
    }
    const std::vector<QByteArray> &Texts() const { return FTexts; } // the text of n at n - 1

private:
    static constexpr size_t Limit = size_t(1) << 16;
    QHash<QByteArray, quint64> FIds;
    std::vector<QByteArray> FTexts;
};

// The document read once with nothing below the children of USER_ID built: whether the nodes
// exist, the children of USER_ID and where its first VENDORS is; and the calls, each the first
// attribute of each name read (null when absent) on a tape, kept for the elements among the
// children of USER_ID from its first VENDORS on.
class TShapeScan : public Platform::TXmlSubtreeReader::IHandler {
public:
    bool Bill = false, User = false;
    int Children = 0; // of USER_ID
    int Vendors = -1; // index of its first VENDORS
    // The calls of one element walked, with its index among the children of USER_ID.
    struct TGroup {
        int Index = 0;
        Korimo::Loaders::TTextTape::TPos First;
        size_t Count = 0;
    };
    std::vector<TGroup> Groups; // in order
    // A call: the numbers of its phone and of its zone and town among the repeated texts (0
    // when written out), then its attributes in the order of CallAttributeNames, null when
    // absent or held as a repeat.
    Korimo::Loaders::TTextTape Calls;
    TRepeats Phones, Zones;

    bool Node(const Platform::TXmlNode &Node) override {
        const Platform::TXmlNode parent = Node.ParentNode();
        if (!(parent == FParent)) {
            FParent = parent;
            FCount = 0;
            FVendors = -1;
            FParentIsUser = IsBillUser(parent);
        }
        if (FVendors < 0 && Node.NodeName() == VendorsName)
            FVendors = FCount;
        // The calls read inside the node belong to it.
        if (FPending.Count) {
            if (FParentIsUser && FVendors >= 0 &&
                Node.NodeType() == Platform::TXmlNodeType::Element) {
                FPending.Index = FCount;
                Groups.push_back(FPending);
            } else {
                Calls.Truncate(FPendingMark);
            }
            FPending = TGroup();
        }
        ++FCount;
        return true;
    }
    bool StartBelow(int Depth, const Platform::TXmlStartTag &Tag) override {
        if (Depth == 4 && Tag.HasName(CallName))
            Pending(&Tag);
        return true;
    }
    // A processing instruction or entity reference of that name is a node named so, with no
    // attributes.
    bool NamedBelow(int Depth, QByteArrayView Name) override {
        if (Depth == 4 && Name == CallName)
            Pending(nullptr);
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
    // A call inside the element at depth 3 now open, held until that element is handed over.
    void Pending(const Platform::TXmlStartTag *Call) {
        // The first attribute of each name, found in one walk.
        int at[CallAttributes];
        std::fill(std::begin(at), std::end(at), -1);
        const int count = Call ? Call->AttributeCount() : 0;
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < CallAttributes; ++k)
                if (at[k] < 0 && Call->AttributeHasName(i, CallAttributeNames[k])) {
                    at[k] = i;
                    break;
                }
        QByteArrayView values[CallAttributes];
        QByteArray replaced[CallAttributes]; // values with references replaced
        for (int k = 0; k < CallAttributes; ++k) {
            if (at[k] < 0 || Call->PlainAttributeValue(at[k], values[k]))
                continue;
            replaced[k] = Call->AttributeValue(at[k]).toUtf8();
            values[k] = replaced[k].isEmpty() ? QByteArrayView("", 0) : QByteArrayView(replaced[k]);
        }
        quint64 ids[2] = {0, 0};
        if (!values[Phonea].isNull() && (ids[0] = Phones.Id(values[Phonea])) != 0)
            values[Phonea] = QByteArrayView();
        // Absent or empty, a part reads the same in the zone; names hold no NUL.
        const QByteArrayView zone = values[Zname], town = values[Townname];
        QVarLengthArray<char, 128> key(zone.size() + 1 + town.size());
        std::copy(zone.begin(), zone.end(), key.begin());
        key[zone.size()] = 0;
        std::copy(town.begin(), town.end(), key.begin() + zone.size() + 1);
        if ((ids[1] = Zones.Id(QByteArrayView(key.data(), key.size()))) != 0)
            values[Zname] = values[Townname] = QByteArrayView();
        if (FPending.Count == 0)
            FPendingMark = Calls.Mark();
        const Korimo::Loaders::TTextTape::TPos pos = Calls.Write(ids, values);
        if (FPending.Count++ == 0)
            FPending.First = pos;
    }

    Platform::TXmlNode FParent;
    bool FParentIsUser = false;
    int FCount = 0, FVendors = -1;
    std::pair<int, int> FUser{0, -1};
    TGroup FPending;
    Korimo::Loaders::TTextTape::TMark FPendingMark;
};

} // namespace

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
    // The windows the progress covered are drawn again; nothing else waits for it.
    QCoreApplication::processEvents();
    if (error)
        std::rethrow_exception(error);
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Ростелеком: XML"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.xml"), QStringLiteral("*.xml|*.xml|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    // The document is read once (on the worker for a large file) and never held whole: checked
    // to its end, measured and its calls gathered; they are delivered after it.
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
    // The repeated texts as strings, each made once.
    std::vector<QString> phones, zones;
    for (const QByteArray &phone : shape.Phones.Texts())
        phones.push_back(QString::fromUtf8(phone));
    for (const QByteArray &key : shape.Zones.Texts()) {
        const qsizetype end = key.indexOf('\0');
        zones.push_back(QString::fromUtf8(key.left(end)) + QStringLiteral(": ") +
                        QString::fromUtf8(key.mid(end + 1)));
    }
    for (const TShapeScan::TGroup &g : shape.Groups) {
        const int percent = int(qint64(g.Index - shape.Vendors + 1) * 100 / shape.Children);
        Korimo::Loaders::TTextTape::TPos at = g.First;
        for (size_t i = 0; i < g.Count; ++i) {
            quint64 ids[2];
            QByteArrayView values[CallAttributes];
            shape.Calls.Read(at, ids, values);
            LoadCall(values, ids[0] ? &phones[ids[0] - 1] : nullptr,
                     ids[1] ? &zones[ids[1] - 1] : nullptr, percent);
        }
    }
}

void TLoader::LoadCall(const QByteArrayView *Values, const QString *Phone, const QString *Zone,
                       int Percent) {
    // An absent attribute reads as the null text, as in a loaded document.
    const auto attr = [&](int k) {
        return Values[k].isNull() ? QString() : QString::fromUtf8(Values[k]);
    };
    const auto plain = [&](int k, QByteArrayView &v) {
        v = Values[k];
        return !v.isNull();
    };
    Korimo::Types::TCallRec &rec = CallRec();
    rec.Clear();
    rec.PhoneNum = Phone ? *Phone : attr(Phonea);
    QByteArrayView code, number;
    if (plain(Codetown, code) && plain(Phoneb, number)) {
        QVarLengthArray<char, 64> both(code.size() + number.size());
        std::copy(code.begin(), code.end(), both.begin());
        std::copy(number.begin(), number.end(), both.begin() + code.size());
        rec.Abonent = QString::fromUtf8(QByteArrayView(both.data(), both.size()));
    } else {
        rec.Abonent = attr(Codetown) + attr(Phoneb);
    }
    rec.AbonentPrep = rec.Abonent;
    QByteArrayView talk;
    if (!(plain(Talkdate, talk) && FastCallDateTime(talk, rec.CallDateTime)))
        rec.CallDateTime = ParseCallDateTime(attr(Talkdate));
    QByteArrayView minutes;
    quint32 seconds = 0;
    rec.Duration =
        plain(Realdlit, minutes) && FastSeconds(minutes, seconds)
            ? seconds
            : Common::MinutesToSeconds(attr(Realdlit),
                                       QStringLiteral("{B1F4C8A2-7D3E-4A69-8C05-E2A9D6F3B714}"));
    rec.Direction = CC::DIR_OUT;
    rec.ServicePrep = CC::SP_CALL;
    rec.ZoneVTK = Zone ? *Zone : attr(Zname) + QStringLiteral(": ") + attr(Townname);
    QByteArrayView summ;
    if (!(plain(Summ, summ) && PlainFields::Money(summ, rec.Cost)))
        rec.Cost = CommonMethods::MyStrToCurr(attr(Summ));
    LoadCallBack(&rec, Percent);
}

} // namespace Korimo::Loaders::Rostelecom::XML
