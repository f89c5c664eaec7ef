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

#include <QCoreApplication>
#include <QFile>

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

// The first reading, on the document as a whole with nothing below the children of USER_ID
// built: whether the nodes exist, the children of USER_ID, where the first VENDORS is, and
// where the bill's nodes and the elements among the children of USER_ID stand, for the second.
class TShapeScan : public Platform::TXmlSubtreeReader::IHandler {
public:
    bool Bill = false, User = false;
    int Children = 0; // of USER_ID
    int Vendors = -1; // index of its first VENDORS
    // Of MDLBILL_ID among the root's elements and of USER_ID among its own, from 1.
    int BillElement = 0, UserElement = 0;
    // The index among the children of USER_ID of each of its elements, in order.
    std::vector<int> ElementIndexes;

    bool Node(const Platform::TXmlNode &Node) override {
        const Platform::TXmlNode parent = Node.ParentNode();
        if (!(parent == FParent)) {
            FParent = parent;
            FCount = 0;
            FVendors = -1;
            FIndexes.clear();
            FParentIsUser = IsBillUser(parent);
        }
        if (FVendors < 0 && Node.NodeName() == VendorsName)
            FVendors = FCount;
        if (FParentIsUser && Node.NodeType() == Platform::TXmlNodeType::Element)
            FIndexes.push_back(FCount);
        ++FCount;
        return true;
    }
    bool End(const Platform::TXmlNode &Element) override {
        const int depth = Depth(Element);
        if (depth == 2 && Element.NodeName() == UserName && IsBillUser(Element)) {
            const bool mine = Element == FParent;
            FUser = {mine ? FCount : 0, mine ? FVendors : -1};
            FUserIndexes = mine ? std::move(FIndexes) : std::vector<int>();
            FIndexes.clear();
        } else if (depth == 0) {
            const Platform::TXmlNode bill = Element.ChildNodes().FindNode(BillName);
            Bill = !bill.IsNull();
            const Platform::TXmlNode user = bill.ChildNodes().FindNode(UserName);
            User = !user.IsNull();
            // A USER_ID that is no element has no children.
            if (User && user.NodeType() == Platform::TXmlNodeType::Element) {
                Children = FUser.first;
                Vendors = FUser.second;
                ElementIndexes = std::move(FUserIndexes);
                BillElement = ElementOrdinal(bill);
                UserElement = ElementOrdinal(user);
            }
        }
        return true;
    }

private:
    static int ElementOrdinal(const Platform::TXmlNode &Node) {
        int k = 0;
        for (Platform::TXmlNode n = Node.ParentNode().FirstChild(); !n.IsNull();
             n = n.NextSibling()) {
            if (n.NodeType() == Platform::TXmlNodeType::Element)
                ++k;
            if (n == Node)
                break;
        }
        return k;
    }

    Platform::TXmlNode FParent;
    bool FParentIsUser = false;
    int FCount = 0, FVendors = -1;
    std::vector<int> FIndexes, FUserIndexes;
    std::pair<int, int> FUser{0, -1};
};

} // namespace

// The attributes a call reads, and the texts calls repeat, kept by their bytes.
struct TLoader::TCallTexts {
    enum { Phonea, Codetown, Phoneb, Talkdate, Realdlit, Zname, Townname, Summ, Count };
    static constexpr QByteArrayView Names[Count] = {"Phonea",   "Codetown", "Phoneb",   "Talkdate",
                                                    "Realdlit", "Zname",    "Townname", "Summ"};
    // Texts made from attribute bytes, kept by the bytes in a few slots.
    class TKept {
    public:
        // The text of Bytes; Make builds it when the slot does not hold it.
        template <class F> const QString &Text(QByteArrayView Bytes, F Make) {
            TSlot &s = FSlots[qHash(Bytes) % FSlots.size()];
            if (!s.Valid || s.Bytes != Bytes) {
                s.Bytes = Bytes.toByteArray();
                s.Text = Make();
                s.Valid = true;
            }
            return s.Text;
        }

    private:
        struct TSlot {
            QByteArray Bytes;
            QString Text;
            bool Valid = false;
        };
        std::array<TSlot, 256> FSlots;
    };
    TKept Phones, Zones;
};

// The second reading, with nothing built: the children of USER_ID's first VENDORS and of its
// later siblings, found by where the first reading saw them; those named MTRDATA are the calls.
class TLoader::TCallScan : public Platform::TXmlStartScan::IHandler {
public:
    TCallScan(TLoader &Loader, const TShapeScan &Shape) : FLoader(Loader), FShape(Shape) {}

    bool Start(int Depth, const Platform::TXmlStartTag &Tag) override {
        switch (Depth) {
        case 1:
            FInBill = ++FRootElements == FShape.BillElement;
            FBillElements = 0;
            break;
        case 2:
            FInUser = FInBill && ++FBillElements == FShape.UserElement;
            FUserElements = 0;
            break;
        case 3:
            FWalked = false;
            if (FInUser && size_t(FUserElements) < FShape.ElementIndexes.size()) {
                const int index = FShape.ElementIndexes[size_t(FUserElements)];
                FWalked = index >= FShape.Vendors;
                FPercent = int(qint64(index - FShape.Vendors + 1) * 100 / FShape.Children);
            }
            ++FUserElements;
            break;
        case 4:
            if (FWalked && Tag.HasName(CallNameUtf8))
                FLoader.LoadCall(&Tag, FPercent, FTexts);
            break;
        default:
            break;
        }
        return true;
    }
    bool End(int Depth) override {
        if (Depth == 1)
            FInBill = false;
        else if (Depth == 2)
            FInUser = false;
        else if (Depth == 3)
            FWalked = false;
        return true;
    }
    // A processing instruction or entity reference of that name is a node named so, with no
    // attributes.
    bool Named(int Depth, QByteArrayView Name) override {
        if (Depth == 4 && FWalked && Name == CallNameUtf8)
            FLoader.LoadCall(nullptr, FPercent, FTexts);
        return true;
    }

private:
    static constexpr QByteArrayView CallNameUtf8{"MTRDATA"};
    TLoader &FLoader;
    const TShapeScan &FShape;
    int FRootElements = 0, FBillElements = 0, FUserElements = 0;
    bool FInBill = false, FInUser = false, FWalked = false;
    int FPercent = 0;
    TCallTexts FTexts;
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
    TCallScan calls(*this, shape);
    Platform::TXmlStartScan().ReadFile(FileName, calls);
}

void TLoader::LoadCall(const Platform::TXmlStartTag *Call, int Percent, TCallTexts &Texts) {
    using T = TCallTexts;
    // The first attribute of each name, found in one walk.
    int at[T::Count];
    std::fill(std::begin(at), std::end(at), -1);
    const int count = Call ? Call->AttributeCount() : 0;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < T::Count; ++k)
            if (at[k] < 0 && Call->AttributeHasName(i, T::Names[k])) {
                at[k] = i;
                break;
            }
    // An absent attribute reads as the null text, as in a loaded document.
    const auto attr = [&](int k) { return at[k] < 0 ? QString() : Call->AttributeValue(at[k]); };
    const auto plain = [&](int k, QByteArrayView &v) {
        return at[k] >= 0 && Call->PlainAttributeValue(at[k], v);
    };
    Korimo::Types::TCallRec &rec = CallRec();
    rec.Clear();
    QByteArrayView phone;
    rec.PhoneNum = plain(T::Phonea, phone)
                       ? Texts.Phones.Text(phone, [&] { return QString::fromUtf8(phone); })
                       : attr(T::Phonea);
    QByteArrayView code, number;
    if (plain(T::Codetown, code) && plain(T::Phoneb, number)) {
        QVarLengthArray<char, 64> both(code.size() + number.size());
        std::copy(code.begin(), code.end(), both.begin());
        std::copy(number.begin(), number.end(), both.begin() + code.size());
        rec.Abonent = QString::fromUtf8(QByteArrayView(both.data(), both.size()));
    } else {
        rec.Abonent = attr(T::Codetown) + attr(T::Phoneb);
    }
    rec.AbonentPrep = rec.Abonent;
    QByteArrayView talk;
    if (!(plain(T::Talkdate, talk) && FastCallDateTime(talk, rec.CallDateTime)))
        rec.CallDateTime = ParseCallDateTime(attr(T::Talkdate));
    QByteArrayView minutes;
    quint32 seconds = 0;
    rec.Duration =
        plain(T::Realdlit, minutes) && FastSeconds(minutes, seconds)
            ? seconds
            : Common::MinutesToSeconds(attr(T::Realdlit),
                                       QStringLiteral("{B1F4C8A2-7D3E-4A69-8C05-E2A9D6F3B714}"));
    rec.Direction = CC::DIR_OUT;
    rec.ServicePrep = CC::SP_CALL;
    const auto zoneVTK = [&] { return attr(T::Zname) + QStringLiteral(": ") + attr(T::Townname); };
    QByteArrayView zone, town;
    // Absent or empty, a part reads the same in the zone.
    const bool zonePlain = at[T::Zname] < 0 || plain(T::Zname, zone);
    const bool townPlain = at[T::Townname] < 0 || plain(T::Townname, town);
    if (zonePlain && townPlain) {
        // Names hold no NUL.
        QVarLengthArray<char, 128> key(zone.size() + 1 + town.size());
        std::copy(zone.begin(), zone.end(), key.begin());
        key[zone.size()] = 0;
        std::copy(town.begin(), town.end(), key.begin() + zone.size() + 1);
        rec.ZoneVTK = Texts.Zones.Text(QByteArrayView(key.data(), key.size()), zoneVTK);
    } else {
        rec.ZoneVTK = zoneVTK();
    }
    QByteArrayView summ;
    if (!(plain(T::Summ, summ) && PlainFields::Money(summ, rec.Cost)))
        rec.Cost = CommonMethods::MyStrToCurr(attr(T::Summ));
    LoadCallBack(&rec, Percent);
}

} // namespace Korimo::Loaders::Rostelecom::XML
