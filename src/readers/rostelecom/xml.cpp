#include "readers/rostelecom/xml.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/iprogress.h"
#include "core/txexception.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/outsidetext.h"
#include "platform/xml/xmldocument.h"
#include "platform/xml/xmlparser_p.h"
#include "readers/plainfields.h"
#include "readers/rostelecom/common.h"

#include <libxml/parserInternals.h>
#include <libxml/tree.h>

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
#include <memory>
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

// The attributes a call reads.
namespace Attr {
enum { Phonea, Codetown, Phoneb, Talkdate, Realdlit, Zname, Townname, Summ, Count };
constexpr QByteArrayView Names[Count] = {"Phonea",   "Codetown", "Phoneb",   "Talkdate",
                                         "Realdlit", "Zname",    "Townname", "Summ"};
} // namespace Attr

} // namespace

// The texts calls repeat, kept by their bytes.
struct TLoader::TCallTexts {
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

// A call as the document held it: the first attribute of each name, its references replaced,
// in UTF-8.
struct TCallValues {
    QByteArrayView Values[Attr::Count];
    bool Present[Attr::Count] = {};

    bool Has(int k) const { return Present[k]; }
    QByteArrayView Value(int k) const { return Values[k]; }
};

namespace {

// Calls kept in blocks that never move, each as the index of its parent and, per attribute, a
// code (0 absent, 1 the value of the call before, else its length + 2) with the value's bytes.
class TCallStore {
public:
    void Add(int Index, const TCallValues &Call) {
        qsizetype need = 10;
        for (int k = 0; k < Attr::Count; ++k)
            need += 10 + Call.Values[k].size();
        if (FBlocks.empty() || FBlocks.back().Capacity - FBlocks.back().Size < size_t(need)) {
            const size_t capacity = std::max<size_t>(1 << 20, size_t(need));
            FBlocks.push_back({std::make_unique_for_overwrite<char[]>(capacity), 0, capacity});
        }
        TBlock &b = FBlocks.back();
        char *p = b.Data.get() + b.Size;
        PutNumber(p, quint64(Index));
        for (int k = 0; k < Attr::Count; ++k) {
            const QByteArrayView v = Call.Values[k];
            if (!Call.Present[k]) {
                PutNumber(p, 0);
            } else if (FLast.Present[k] && FLast.Values[k] == v) {
                PutNumber(p, 1);
            } else {
                PutNumber(p, quint64(v.size()) + 2);
                std::copy(v.begin(), v.end(), p);
                FLast.Values[k] = QByteArrayView(p, v.size());
                p += v.size();
            }
            FLast.Present[k] = Call.Present[k];
            if (!Call.Present[k])
                FLast.Values[k] = QByteArrayView();
        }
        b.Size = size_t(p - b.Data.get());
    }

    // F(Index, Call) for every call, in order.
    template <class F> void ForEach(F f) const {
        TCallValues call;
        for (const TBlock &b : FBlocks) {
            const char *p = b.Data.get();
            const char *const end = p + b.Size;
            while (p < end) {
                const int index = int(GetNumber(p));
                for (int k = 0; k < Attr::Count; ++k) {
                    const quint64 code = GetNumber(p);
                    call.Present[k] = code != 0;
                    if (code == 0) {
                        call.Values[k] = QByteArrayView();
                    } else if (code > 1) {
                        call.Values[k] = QByteArrayView(p, qsizetype(code - 2));
                        p += code - 2;
                    }
                }
                f(index, call);
            }
        }
    }

private:
    static void PutNumber(char *&p, quint64 v) {
        for (; v >= 0x80; v >>= 7)
            *p++ = char(0x80 | (v & 0x7F));
        *p++ = char(v);
    }
    static quint64 GetNumber(const char *&p) {
        quint64 v = 0;
        for (int shift = 0;; shift += 7) {
            const uchar c = uchar(*p++);
            v |= quint64(c & 0x7F) << shift;
            if (c < 0x80)
                return v;
        }
    }

    struct TBlock {
        std::unique_ptr<char[]> Data;
        size_t Size = 0, Capacity = 0;
    };
    std::vector<TBlock> FBlocks;
    TCallValues FLast;
};

using namespace Platform::XmlInternal;

// The bill read in one pass with nothing built: the nodes the walk needs, found where a loaded
// document has them, and the calls kept until the document has been read to its end (a
// document that cannot be read delivers nothing). The children of USER_ID are counted as the
// tree keeps them: text (blank text only under xml:space="preserve"), CDATA, comments,
// instructions and references, each run of text or CDATA one node.
class TBillScan : public TParseGuard {
public:
    bool Bill = false, User = false;
    int Children = 0; // of USER_ID
    int Vendors = -1; // index of its first VENDORS
    TCallStore Calls;

    void ReadFile(const QString &Path) {
        QFile input;
        QString readError;
        FCtxt = OpenPushParser(input, Path, readError);
        FCtxt->_private = this;
        // The library's own handlers keep the declarations (entities for the references in
        // values); the content builds nothing.
        xmlSAXHandlerPtr sax = FCtxt->sax;
        sax->serror = [](void *ctx, xmlErrorPtr error) {
            if (TBillScan *s = StateOf(ctx))
                GuardError(*s, error);
        };
        sax->getEntity = [](void *ctx, const xmlChar *name) {
            return GuardedEntity(ctx, *StateOf(ctx), name);
        };
        sax->resolveEntity = RefuseExternal;
        sax->externalSubset = nullptr;
        sax->startElement = nullptr;
        sax->endElement = nullptr;
        sax->startElementNs = [](void *ctx, const xmlChar *localname, const xmlChar *prefix,
                                 const xmlChar *, int, const xmlChar **, int nb_attributes,
                                 int nb_defaulted, const xmlChar **attributes) {
            if (TBillScan *s = MainState(ctx))
                s->Guarded([&] {
                    // Attributes defaulted by the internal subset are not in the tree.
                    const int count = (s->FCtxt->loadsubset & XML_COMPLETE_ATTRS)
                                          ? nb_attributes
                                          : nb_attributes - nb_defaulted;
                    s->StartElement(localname, prefix, attributes, count);
                });
        };
        sax->endElementNs = [](void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
            if (TBillScan *s = MainState(ctx))
                s->EndElement();
        };
        sax->characters = [](void *ctx, const xmlChar *ch, int len) {
            if (TBillScan *s = MainState(ctx))
                s->Characters(ch, len);
        };
        sax->ignorableWhitespace = sax->characters;
        sax->cdataBlock = [](void *ctx, const xmlChar *, int) {
            if (TBillScan *s = MainState(ctx))
                s->Content(TRun::CData);
        };
        sax->comment = [](void *ctx, const xmlChar *) {
            if (TBillScan *s = MainState(ctx))
                s->Content(TRun::None);
        };
        sax->processingInstruction = [](void *ctx, const xmlChar *target, const xmlChar *) {
            if (TBillScan *s = MainState(ctx))
                s->Guarded([&] { s->Named(target); });
        };
        sax->reference = [](void *ctx, const xmlChar *name) {
            if (TBillScan *s = MainState(ctx))
                s->Guarded([&] { s->Named(name); });
        };
        xmlCtxtUseOptions(FCtxt, SafeOptions);
        const auto going = [&] {
            return readError.isNull() && FirstError.isNull() && !EntityLimit && !FRaised;
        };
        if (!FeedPushParser(input, FCtxt, going))
            readError = input.errorString();
        EndPushParser(std::exchange(FCtxt, nullptr), FRaised, false, readError, FirstError, Line,
                      Column);
    }

private:
    enum class TRun { None, Text, CData };
    // What the open elements at depths 0 to 3 are to the walk.
    enum class TPlace { Other, Root, Bill, User, Walked };

    static TBillScan *StateOf(void *ctx) {
        return static_cast<TBillScan *>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }
    // Null for the parse of an entity's content, which the library runs on a context of its
    // own: a loaded document keeps that content out of the tree.
    static TBillScan *MainState(void *ctx) {
        TBillScan *s = StateOf(ctx);
        return s && ctx == s->FCtxt && !s->FRaised ? s : nullptr;
    }
    template <class F> void Guarded(F f) {
        try {
            f();
        } catch (...) {
            FRaised = std::current_exception();
            xmlStopParser(FCtxt);
        }
    }

    static bool IsName(const xmlChar *Prefix, const xmlChar *Local, QByteArrayView Name) {
        const QByteArrayView local(reinterpret_cast<const char *>(Local));
        if (!Prefix)
            return local == Name;
        const QByteArrayView prefix(reinterpret_cast<const char *>(Prefix));
        return Name.size() == prefix.size() + 1 + local.size() && Name.startsWith(prefix) &&
               Name[prefix.size()] == ':' && Name.sliced(prefix.size() + 1) == local;
    }
    TPlace Parent() const { return FOpen > 0 && FOpen <= 4 ? FPlace[FOpen - 1] : TPlace::Other; }

    // A node of USER_ID begins: a run of text or CDATA goes on with one of its kind.
    void UserNode(TRun Run) {
        if (Run != TRun::None && Run == FRun)
            return;
        EndRun();
        FRun = Run;
        if (Run == TRun::None)
            ++Children;
    }
    void EndRun() {
        if (FRun == TRun::CData || (FRun == TRun::Text && (FRunKept || FPreserve[2])))
            ++Children;
        FRun = TRun::None;
        FRunKept = false;
    }

    // A node named Name at the parser's depth that is no element.
    void Named(const xmlChar *Name) {
        const QByteArrayView name(reinterpret_cast<const char *>(Name));
        const TPlace parent = Parent();
        if (parent == TPlace::Root && !FBillSeen && name == BillUtf8) {
            FBillSeen = Bill = true;
        } else if (parent == TPlace::Bill && !FUserSeen && name == UserUtf8) {
            FUserSeen = User = true;
        } else if (parent == TPlace::User) {
            EndRun();
            if (Vendors < 0 && name == VendorsUtf8)
                Vendors = Children;
            ++Children;
        } else if (parent == TPlace::Walked && name == CallUtf8) {
            AddCall(nullptr, 0);
        }
    }

    void StartElement(const xmlChar *Local, const xmlChar *Prefix, const xmlChar **Attributes,
                      int Count) {
        const TPlace parent = Parent();
        TPlace place = TPlace::Other;
        if (FOpen == 0) {
            place = TPlace::Root;
        } else if (parent == TPlace::Root && !FBillSeen && IsName(Prefix, Local, BillUtf8)) {
            FBillSeen = Bill = true;
            place = TPlace::Bill;
        } else if (parent == TPlace::Bill && !FUserSeen && IsName(Prefix, Local, UserUtf8)) {
            FUserSeen = User = true;
            place = TPlace::User;
        } else if (parent == TPlace::User) {
            EndRun();
            if (Vendors < 0 && IsName(Prefix, Local, VendorsUtf8))
                Vendors = Children;
            if (Vendors >= 0) {
                place = TPlace::Walked;
                FIndex = Children;
            }
            ++Children;
        } else if (parent == TPlace::Walked && IsName(Prefix, Local, CallUtf8)) {
            AddCall(Attributes, Count);
        }
        if (FOpen < 4) {
            FPlace[FOpen] = place;
            FPreserve[FOpen] = SpacePreserved(Attributes, Count, FOpen > 0 && FPreserve[FOpen - 1]);
        }
        ++FOpen;
    }
    void EndElement() {
        --FOpen;
        if (FOpen < 4 && FPlace[FOpen] == TPlace::User)
            EndRun();
        if (FOpen < 4)
            FPlace[FOpen] = TPlace::Other;
    }
    void Characters(const xmlChar *Text, int Length) {
        if (Parent() != TPlace::User)
            return;
        UserNode(TRun::Text);
        for (int i = 0; !FRunKept && i < Length; ++i)
            FRunKept = Text[i] != ' ' && Text[i] != '\t' && Text[i] != '\n' && Text[i] != '\r';
    }
    // A comment, or a CDATA section.
    void Content(TRun Run) {
        if (Parent() == TPlace::User)
            UserNode(Run);
    }

    // Whether blank text is kept in the element: its xml:space, else its parent's.
    static bool SpacePreserved(const xmlChar **Attributes, int Count, bool Inherited) {
        for (int i = 0; i < Count; ++i) {
            const xmlChar **a = Attributes + 5 * i;
            if (a[1] && IsName(nullptr, a[1], "xml") && IsName(nullptr, a[0], "space")) {
                const QByteArrayView v(reinterpret_cast<const char *>(a[3]), a[4] - a[3]);
                if (v == "preserve")
                    return true;
                if (v == "default")
                    return false;
            }
        }
        return Inherited;
    }

    void AddCall(const xmlChar **Attributes, int Count) {
        TCallValues call;
        // References replaced as a loaded document's attribute node has them.
        QByteArray replaced[Attr::Count];
        for (int i = 0; i < Count; ++i) {
            const xmlChar **a = Attributes + 5 * i;
            if (a[1]) // a prefixed name is none of them
                continue;
            const QByteArrayView name(reinterpret_cast<const char *>(a[0]));
            for (int k = 0; k < Attr::Count; ++k) {
                if (call.Present[k] || name != Attr::Names[k])
                    continue;
                call.Present[k] = true;
                call.Values[k] = QByteArrayView(reinterpret_cast<const char *>(a[3]), a[4] - a[3]);
                if (call.Values[k].contains('&')) {
                    xmlDocPtr doc = FCtxt->myDoc;
                    xmlNodePtr list = xmlStringLenGetNodeList(doc, a[3], int(a[4] - a[3]));
                    xmlChar *text = xmlNodeListGetString(doc, list, 1);
                    replaced[k] = QByteArray(text ? reinterpret_cast<const char *>(text) : "");
                    xmlFree(text);
                    xmlFreeNodeList(list);
                    call.Values[k] = replaced[k];
                }
                break;
            }
        }
        Calls.Add(FIndex, call);
    }

    static constexpr QByteArrayView BillUtf8{"MDLBILL_ID"}, UserUtf8{"USER_ID"},
        VendorsUtf8{"VENDORS"}, CallUtf8{"MTRDATA"};
    xmlParserCtxtPtr FCtxt = nullptr;
    std::exception_ptr FRaised;
    int FOpen = 0; // elements open at the parser's position
    TPlace FPlace[4] = {};
    bool FPreserve[4] = {};
    bool FBillSeen = false, FUserSeen = false;
    int FIndex = 0; // of the walked element open at depth 3
    TRun FRun = TRun::None;
    bool FRunKept = false; // the run of text holds more than blanks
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
    CommonMethods::wait(100);
    if (error)
        std::rethrow_exception(error);
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Ростелеком: XML"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.xml"), QStringLiteral("*.xml|*.xml|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    // The document is read once, on the worker for a large file, and never held whole; its
    // calls are kept until it has been read to its end.
    TBillScan bill;
    OpenXmlDocument(FileName, [&] { bill.ReadFile(FileName); });
    if (!IsProcessing())
        return;
    if (!bill.Bill)
        throw TxException(QStringLiteral("Не найден узел: ") + BillName,
                          {QStringLiteral("{0C3B5D7E-91F4-4E2A-A8D6-5B7E2C4F1A90}")});
    if (!bill.User)
        throw TxException(QStringLiteral("Не найден узел: ") + UserName,
                          {QStringLiteral("{D47A2E19-6B3C-4F85-9E07-1C8B3A5D6F24}")});
    if (bill.Vendors < 0)
        throw TxException(QStringLiteral("Не найден узел: ") + VendorsName,
                          {QStringLiteral("{8E2F6A31-C5D7-4B19-A3E4-7F0D9B2C5E68}")});
    TCallTexts texts;
    bill.Calls.ForEach([&](int Index, const TCallValues &Call) {
        LoadCall(Call, int(qint64(Index - bill.Vendors + 1) * 100 / bill.Children), texts);
    });
}

void TLoader::LoadCall(const TCallValues &Call, int Percent, TCallTexts &Texts) {
    namespace T = Attr;
    // An absent attribute reads as the null text, as in a loaded document.
    const auto attr = [&](int k) {
        return Call.Has(k) ? QString::fromUtf8(Call.Value(k)) : QString();
    };
    const auto plain = [&](int k, QByteArrayView &v) {
        if (!Call.Has(k))
            return false;
        v = Call.Value(k);
        return true;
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
    // Absent or empty, a part reads the same in the zone; names hold no NUL.
    QByteArrayView zone, town;
    plain(T::Zname, zone);
    plain(T::Townname, town);
    QVarLengthArray<char, 128> key(zone.size() + 1 + town.size());
    std::copy(zone.begin(), zone.end(), key.begin());
    key[zone.size()] = 0;
    std::copy(town.begin(), town.end(), key.begin() + zone.size() + 1);
    rec.ZoneVTK = Texts.Zones.Text(QByteArrayView(key.data(), key.size()), zoneVTK);
    QByteArrayView summ;
    if (!(plain(T::Summ, summ) && PlainFields::Money(summ, rec.Cost)))
        rec.Cost = CommonMethods::MyStrToCurr(attr(T::Summ));
    LoadCallBack(&rec, Percent);
}

} // namespace Korimo::Loaders::Rostelecom::XML
