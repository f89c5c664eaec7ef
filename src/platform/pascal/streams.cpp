/*
 * Gives Pascal scripts their stream classes and the stream and file methods of the string list.
 * The method handlers work on the ScriptStream interface, so the TStream methods run unchanged
 * over a byte array in memory or an open file. A script constructor makes the matching C++ object
 * and hands it to OwnObject with its class, and later calls get it back through selfAs. Memory
 * streams report their size to a shared meter, and file streams list their file in a handle table
 * where THandleStream finds it. RegisterStreamClasses needs eng.self and eng.stringList to be set,
 * as it uses both straight away.
 */
#include "platform/pascal/internal.h"
#include "platform/pascal/stringlist.h"

#include "platform/codepage/codepage.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Platform::Pascal {

namespace {

// The bytes of a script stream: a memory stream (string streams too) holds them itself, a
// file stream reads and writes its open file.
struct ScriptStream {
    virtual ~ScriptStream() = default;
    virtual qint64 size() const = 0;
    virtual qint64 pos() const = 0;
    virtual void seek(qint64 p) = 0;
    virtual QByteArray read(qint64 n) = 0;
    virtual qint64 write(const QByteArray &bytes) = 0;
    virtual void resize(qint64 n) = 0;
};

// Keeps 0 <= at <= data.size(). read() and write() rely on this, so code that replaces data
// directly must also put the position back in range and call recount().
struct MemoryStream : ScriptStream {
    QByteArray data;
    qint64 at = 0;
    // Running total shared with the engine and its other memory streams. It may be null, and then
    // nothing is counted. Shared ownership keeps the total alive for a stream destroyed late.
    std::shared_ptr<qint64> meter;
    // The part of the meter this stream has added so far, so that the destructor takes back
    // exactly that amount.
    qint64 counted = 0;
    ~MemoryStream() override {
        if (meter)
            *meter -= counted;
    }
    // Adds only the change since the last call: growing from 100 to 150 bytes adds 50, shrinking
    // to 20 then subtracts 130. Calling it again without a change adds nothing.
    void recount() {
        if (!meter)
            return;
        *meter += data.size() - counted;
        counted = data.size();
    }
    qint64 size() const override { return data.size(); }
    qint64 pos() const override { return at; }
    void seek(qint64 p) override { at = std::clamp<qint64>(p, 0, data.size()); }
    QByteArray read(qint64 n) override {
        // A negative count becomes 0 and a count past the end becomes what is left, so reading at
        // the end gives an empty array, not an error. The upper bound is never negative because
        // the position stays within the data.
        n = std::clamp<qint64>(n, 0, data.size() - at);
        QByteArray r = data.mid(at, n);
        at += n;
        return r;
    }
    // Overwrites from the position and grows the data only for what sticks out past the end. With
    // 5 bytes and the position at 3, writing 4 bytes replaces the last 2, adds 2 and leaves both
    // size and position at 7.
    qint64 write(const QByteArray &bytes) override {
        if (at + bytes.size() > data.size())
            data.resize(at + bytes.size());
        std::copy(bytes.begin(), bytes.end(), data.begin() + at);
        at += bytes.size();
        recount();
        return bytes.size();
    }
    void resize(qint64 n) override {
        data.resize(std::max<qint64>(0, n));
        // Shrinking can leave the position past the new end, so it is pulled back; growing leaves
        // it where it was.
        at = std::min<qint64>(at, data.size());
        recount();
    }
};

// A stream over an open file, shared by a file stream and the handle streams made from its
// Handle: they share its position, and freeing the file stream closes the file for them too.
struct HandleStream : ScriptStream {
    std::shared_ptr<QFile> shared;
    qint64 handle = 0;
    // Must stay declared after shared: members are initialised in declaration order, and this
    // reference is bound to what shared points to.
    QFile &file = *shared;
    explicit HandleStream(std::shared_ptr<QFile> f, qint64 h) : shared(std::move(f)), handle(h) {}
    qint64 size() const override { return file.size(); }
    qint64 pos() const override { return file.pos(); }
    void seek(qint64 p) override { file.seek(std::clamp<qint64>(p, 0, file.size())); }
    QByteArray read(qint64 n) override {
        // QFile::read returns an empty array when it fails, which a script could not tell from the
        // end of the file. A file that is closed or open only for writing therefore raises an
        // exception first.
        if (!file.isReadable())
            ThrowRun(QStringLiteral("Stream read error"), QStringLiteral("EReadError"));
        return file.read(std::max<qint64>(0, n));
    }
    qint64 write(const QByteArray &bytes) override {
        // A partial write counts as a failure too, so a normal return means that the file took all
        // the bytes. The isWritable() test also catches a file already closed by its file stream.
        if (!file.isWritable() || file.write(bytes) != bytes.size())
            ThrowRun(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
        return bytes.size();
    }
    void resize(qint64 n) override {
        if (!file.isWritable() || !file.resize(std::max<qint64>(0, n)))
            ThrowRun(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
    }
};

// The owner of an open file. It enters the still unopened QFile in the handle table when
// constructed, so whoever looks up a handle must also test that the file is open.
struct FileStream : HandleStream {
    // Held by shared pointer because the destructor still needs the table. The entries in it are
    // weak, so being listed does not keep a file alive.
    std::shared_ptr<EngineData::FileHandles> handles;
    FileStream(std::shared_ptr<EngineData::FileHandles> table, qint64 h)
        : HandleStream(std::make_shared<QFile>(), h), handles(std::move(table)) {
        (*handles)[h] = shared;
    }
    ~FileStream() override {
        // Closed explicitly because handle streams may still share the QFile, and dropping this
        // reference alone would leave it open. Their later reads and writes then raise the stream
        // errors.
        file.close();
        handles->erase(handle);
    }
};

// A resource the program carries: its bytes, never written.
struct ResourceStream : MemoryStream {
    qint64 write(const QByteArray &) override {
        ThrowRun(QStringLiteral("Can't write to a read-only resource stream"),
                 QStringLiteral("EStreamError"));
    }
    void resize(qint64) override {
        ThrowRun(QStringLiteral("Can't write to a read-only resource stream"),
                 QStringLiteral("EStreamError"));
    }
};

constexpr qint64 fmCreate = 0xFFFF;

// A script's text as bytes, one byte per character (the low byte).
QByteArray Bytes(const QString &s, qint64 count) {
    count = std::clamp<qint64>(count, 0, s.size());
    QByteArray b(count, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i)
        b[i] = char(s[int(i)].unicode() & 0xFF);
    return b;
}

// Turns a null result into a script exception, so callers can use the returned pointer without a
// test.
ScriptStream *StreamArg(const Value &v) {
    auto *s = v.as<ScriptStream>();
    if (!s)
        ThrowRun(QStringLiteral("Access to a nil object"), QStringLiteral("EAccessViolation"));
    return s;
}

} // namespace

void RegisterStreamClasses(EngineData &eng) {
    Engine &e = *eng.self;
    EngineData *ep = &eng;
    // Pascal allows a function without parameters to be called by its bare name, so a script uses
    // these like constants.
    auto constant = [&e](const char *name, qint64 value) {
        e.registerFunction(QStringLiteral("function %1: Word;").arg(QLatin1String(name)),
                           [value](CallArgs &) { return Value::Int(value); });
    };
    constant("fmCreate", fmCreate);
    constant("fmOpenRead", 0x0000);
    constant("fmOpenWrite", 0x0001);
    constant("fmOpenReadWrite", 0x0002);
    constant("fmShareCompat", 0x0000);
    constant("fmShareExclusive", 0x0010);
    constant("fmShareDenyWrite", 0x0020);
    constant("fmShareDenyRead", 0x0030);
    constant("fmShareDenyNone", 0x0040);
    constant("soFromBeginning", 0);
    constant("soFromCurrent", 1);
    constant("soFromEnd", 2);

    // The handlers copy these small helpers and the ep pointer, and run long after this function
    // has returned. The EngineData must therefore outlive them.
    auto S = [](CallArgs &a) { return a.selfAs<ScriptStream>(); };
    auto memory = [ep] {
        auto m = std::make_shared<MemoryStream>();
        m->meter = ep->meter;
        return m;
    };
    // Only asks the engine about an amount before it is allocated; the meter itself is moved by
    // recount().
    auto checkGrowth = [ep](qint64 bytes) { ep->checkMemory(bytes); };

    HostClass &stream = e.registerClass(QStringLiteral("TStream"));
    // Buffer receives the bytes read, one character per byte.
    stream.method(QStringLiteral("function Read(var Buffer: string; Count: Longint): Longint;"),
                  [=](CallArgs &a) {
                      ScriptStream *s = S(a);
                      // The request is capped at the stream's size, so a huge Count is not passed
                      // on to a file read. A negative Count passes the cap and becomes 0 in
                      // read().
                      const QByteArray b = s->read(std::min<qint64>(a.integer(1), s->size()));
                      // Latin-1 maps each byte to the character with the same number, so Bytes()
                      // turns the buffer back into the same bytes when the script writes it out.
                      a[0] = Value::Str(QString::fromLatin1(b));
                      return Value::Int(b.size());
                  });
    // The first Count characters of Buffer, one byte each.
    stream.method(QStringLiteral("function Write(const Buffer: string; Count: Longint): Longint;"),
                  [=](CallArgs &a) {
                      const QByteArray b = Bytes(a.str(0), a.integer(1));
                      checkGrowth(b.size());
                      return Value::Int(S(a)->write(b));
                  });
    stream.method(
        QStringLiteral("function Seek(Offset: Longint; Origin: Word): Longint;"), [=](CallArgs &a) {
            ScriptStream *s = S(a);
            // Origin 1 counts from the position, 2 from the end, and other values from the start.
            // In a 10-byte stream, Seek(-3, 2) goes to 7, while Seek(5, 2) aims at 15 and is held
            // at 10. The result is the position actually reached.
            const qint64 base = a.integer(1) == 1 ? s->pos() : a.integer(1) == 2 ? s->size() : 0;
            s->seek(base + a.integer(0));
            return Value::Int(s->pos());
        });
    stream.method(QStringLiteral("function CopyFrom(Source: TStream; Count: Int64): Int64;"),
                  [=](CallArgs &a) {
                      ScriptStream *from = StreamArg(a[0]);
                      qint64 n = a.integer(1);
                      // A zero or negative Count means the whole source: it is rewound and read in
                      // full wherever its position was. A positive Count copies from the current
                      // position and may return less than asked when the source ends early.
                      if (n <= 0) {
                          from->seek(0);
                          n = from->size();
                      }
                      // The block is read completely before the write starts, so the source and
                      // the target may be the same stream.
                      const QByteArray b = from->read(n);
                      checkGrowth(b.size());
                      return Value::Int(S(a)->write(b));
                  });
    stream.property(
        QStringLiteral("property Position: Longint;"),
        [=](CallArgs &a) { return Value::Int(S(a)->pos()); },
        [=](CallArgs &a) {
            S(a)->seek(a.integer(0));
            return Value();
        });
    stream.property(
        QStringLiteral("property Size: Longint;"),
        [=](CallArgs &a) { return Value::Int(S(a)->size()); },
        [=](CallArgs &a) {
            // The check gets the difference in size, which is negative when the stream shrinks.
            checkGrowth(a.integer(0) - S(a)->size());
            S(a)->resize(a.integer(0));
            return Value();
        });

    // A handle stream reads and writes the file of a file stream of this script, named by
    // that stream's Handle; any other number is no handle.
    HostClass &handle = e.registerClass(QStringLiteral("THandleStream"), QStringLiteral("TStream"));
    // The constructor handler keeps this address, so the HostClass must stay in place while
    // further classes are registered. The same holds for the other class pointers below.
    const HostClass *handleCls = &handle;
    handle.constructor(QStringLiteral("constructor Create(AHandle: Integer);"), [=](CallArgs &a) {
        const qint64 h = a.integer(0);
        const auto it = ep->fileHandles->find(h);
        // The table entry is weak, so lock() gives null once the file is gone. A missing number,
        // an expired entry and a closed file all end in the same exception.
        std::shared_ptr<QFile> f = it == ep->fileHandles->end() ? nullptr : it->second.lock();
        if (!f || !f->isOpen())
            ThrowRun(QStringLiteral("Invalid handle %1").arg(h), QStringLiteral("EStreamError"));
        return OwnObject(handleCls, std::make_shared<HandleStream>(f, h));
    });
    handle.property(QStringLiteral("property Handle: Integer;"),
                    [](CallArgs &a) { return Value::Int(a.selfAs<HandleStream>()->handle); });

    HostClass &file =
        e.registerClass(QStringLiteral("TFileStream"), QStringLiteral("THandleStream"));
    const HostClass *fileCls = &file;
    // Mode: fmCreate (a new, empty file), else fmOpenRead, fmOpenWrite or fmOpenReadWrite with
    // any share flag (sharing is not enforced).
    file.constructor(
        QStringLiteral("constructor Create(const FileName: string; Mode: Word);"),
        [=](CallArgs &a) {
            const qint64 mode = a.integer(1);
            const QString name = a.str(0);
            QIODevice::OpenMode open;
            // Tested before the low bits are looked at, because 0xFFFF also has both of them set
            // and would be taken for an open mode.
            if (mode == fmCreate) {
                a.engine().checkFileWriting(name);
                open = QIODevice::ReadWrite | QIODevice::Truncate;
            } else if ((mode & 3) == 0) {
                a.engine().checkFileReading(name);
                open = QIODevice::ReadOnly;
            } else {
                a.engine().checkFileWriting(name);
                // The low two bits hold the access and the share flags lie above them:
                // fmOpenReadWrite with fmShareDenyWrite is 0x22, and 0x22 & 3 is 2. That mode
                // needs permission to read as well as to write.
                if ((mode & 3) == 2)
                    a.engine().checkFileReading(name);
                open = (mode & 3) == 1 ? QIODevice::WriteOnly : QIODevice::ReadWrite;
                // Qt creates a missing file when it opens one for writing, so its absence has to
                // be found beforehand. In the read-only case open() itself fails.
                if (!QFileInfo::exists(name))
                    ThrowRun(QStringLiteral("Cannot open file \"%1\". The file does not exist")
                                 .arg(name),
                             QStringLiteral("EFOpenError"));
            }
            // The counter goes up for each attempt, so a new stream does not take over the number
            // of an earlier one. If opening fails below, the exception destroys s, and its
            // destructor removes the table entry again.
            auto s = std::make_shared<FileStream>(ep->fileHandles, ++ep->lastFileHandle);
            s->file.setFileName(name);
            if (!s->file.open(open))
                ThrowRun(
                    QStringLiteral("Cannot %1 file \"%2\". %3")
                        .arg(mode == fmCreate ? QStringLiteral("create") : QStringLiteral("open"),
                             name, s->file.errorString()),
                    mode == fmCreate ? QStringLiteral("EFCreateError")
                                     : QStringLiteral("EFOpenError"));
            return OwnObject(fileCls, s);
        });
    file.property(QStringLiteral("property FileName: string;"),
                  [](CallArgs &a) { return Value::Str(a.selfAs<FileStream>()->file.fileName()); });

    HostClass &mem = e.registerClass(QStringLiteral("TMemoryStream"), QStringLiteral("TStream"));
    const HostClass *memCls = &mem;
    mem.constructor(QStringLiteral("constructor Create;"),
                    [=](CallArgs &) { return OwnObject(memCls, memory()); });
    // Resizing to 0 also moves the position to 0 and gives the counted bytes back to the meter.
    mem.method(QStringLiteral("procedure Clear;"), [](CallArgs &a) {
        a.selfAs<MemoryStream>()->resize(0);
        return Value();
    });
    mem.method(QStringLiteral("procedure LoadFromFile(const FileName: string);"), [=](CallArgs &a) {
        const QString name = a.str(0);
        a.engine().checkFileReading(name);
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            ThrowRun(QStringLiteral("Cannot open file \"%1\". %2").arg(name, f.errorString()),
                     QStringLiteral("EFOpenError"));
        // Asked before the file is read, and for its full size, although the old contents are
        // about to be replaced.
        checkGrowth(f.size());
        auto *m = a.selfAs<MemoryStream>();
        m->data = f.readAll();
        // The data was replaced without write(), so the position and the meter are brought into
        // line by hand.
        m->at = 0;
        m->recount();
        return Value();
    });
    // Replaces the contents of an existing file. It does not ask for permission itself, so callers
    // run checkFileWriting first.
    const auto saveTo = [](const QString &name, const QByteArray &bytes) {
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ThrowRun(QStringLiteral("Cannot create file \"%1\". %2").arg(name, f.errorString()),
                     QStringLiteral("EFCreateError"));
        if (f.write(bytes) != bytes.size())
            ThrowRun(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
    };
    mem.method(QStringLiteral("procedure SaveToFile(const FileName: string);"), [=](CallArgs &a) {
        a.engine().checkFileWriting(a.str(0));
        saveTo(a.str(0), a.selfAs<MemoryStream>()->data);
        return Value();
    });

    // The program's resources are its Qt resources ":/<type>/<name>" (type and name as given,
    // else in capitals); the instance is not looked at.
    e.registerFunction(QStringLiteral("function HInstance: Integer;"),
                       [](CallArgs &) { return Value::Int(0); });
    e.registerFunction(QStringLiteral("function RT_RCDATA: string;"),
                       [](CallArgs &) { return Value::Str(QStringLiteral("RCDATA")); });
    HostClass &res = e.registerClass(QStringLiteral("TResourceStream"), QStringLiteral("TStream"));
    const HostClass *resCls = &res;
    res.constructor(
        QStringLiteral(
            "constructor Create(Instance: Integer; const ResName: string; ResType: string);"),
        [=](CallArgs &a) {
            const QString name = a.str(1), type = a.str(2);
            QFile f(QStringLiteral(":/%1/%2").arg(type, name));
            // The second try puts both parts in capitals together: "rcdata" and "logo" are looked
            // for as ":/rcdata/logo", then as ":/RCDATA/LOGO".
            if (!f.exists())
                f.setFileName(QStringLiteral(":/%1/%2").arg(type.toUpper(), name.toUpper()));
            // A slash in either part would reach into other levels of the resource tree, so such a
            // name is reported as not found.
            if (name.contains(QLatin1Char('/')) || type.contains(QLatin1Char('/')) ||
                !f.open(QIODevice::ReadOnly))
                ThrowRun(QStringLiteral("Resource %1 not found").arg(name),
                         QStringLiteral("EResNotFound"));
            checkGrowth(f.size());
            auto r = std::make_shared<ResourceStream>();
            // Set before recount(), which does nothing without a meter.
            r->meter = ep->meter;
            r->data = f.readAll();
            r->recount();
            return OwnObject(resCls, r);
        });

    HostClass &str = e.registerClass(QStringLiteral("TStringStream"), QStringLiteral("TStream"));
    const HostClass *strCls = &str;
    // The text's UTF-8 bytes.
    str.constructor(QStringLiteral("constructor Create(const AString: string);"), [=](CallArgs &a) {
        auto s = memory();
        const QByteArray b = a.str(0).toUtf8();
        checkGrowth(b.size());
        s->data = b;
        s->recount();
        return OwnObject(strCls, s);
    });
    // Decodes the whole contents whatever the position is, and does not move it.
    str.property(QStringLiteral("property DataString: string;"), [](CallArgs &a) {
        return Value::Str(QString::fromUtf8(a.selfAs<MemoryStream>()->data));
    });
    // Count is in bytes, not characters: a Cyrillic letter takes two in UTF-8, so reading three
    // such letters needs a Count of 6.
    str.method(QStringLiteral("function ReadString(Count: Longint): string;"), [=](CallArgs &a) {
        return Value::Str(QString::fromUtf8(S(a)->read(a.integer(0))));
    });
    str.method(QStringLiteral("procedure WriteString(const AString: string);"), [=](CallArgs &a) {
        const QByteArray b = a.str(0).toUtf8();
        checkGrowth(b.size());
        S(a)->write(b);
        return Value();
    });

    // The rest of the stream from its position; a byte-order mark selects the encoding, else
    // Windows-1251.
    eng.stringList->method(
        QStringLiteral("procedure LoadFromStream(Stream: TStream);"), [=](CallArgs &a) {
            ScriptStream *s = StreamArg(a[0]);
            const QByteArray rest = s->read(s->size() - s->pos());
            a.selfAs<TStringList>()->SetText(CodePage::DecodeText(rest));
            // Each line counts as 64 against maxMemory, so a limit of 6400 allows 100 lines and
            // stops at 101. The count is known only after the text has been split, hence the test
            // after SetText.
            if (qint64(a.selfAs<TStringList>()->Count()) * 64 > ep->maxMemory)
                throw ScriptFatal{QStringLiteral("Out of script memory (string list too long)")};
            return Value();
        });
    // The text, each line ended by CR LF, in Windows-1251 when every character has a byte
    // there, else in UTF-8 with its byte-order mark (so nothing is lost).
    const auto encoded = [](const TStringList &l) {
        const QString text = l.Text();
        const QByteArray ansi = CodePage::EncodeAnsi(text);
        // Decoding the bytes again shows whether anything was lost: a character without a
        // Windows-1251 byte does not come back as itself, so the texts differ and UTF-8 is used.
        if (CodePage::DecodeAnsi(ansi) == text)
            return ansi;
        return CodePage::Bom(TextEncoding::Utf8) + text.toUtf8();
    };
    eng.stringList->method(QStringLiteral("procedure SaveToStream(Stream: TStream);"),
                           [=](CallArgs &a) {
                               const QByteArray b = encoded(*a.selfAs<TStringList>());
                               checkGrowth(b.size());
                               // Writes at the stream's current position and leaves it after the
                               // text. A script that wants to load the same text back must first
                               // move the position to where it began.
                               StreamArg(a[0])->write(b);
                               return Value();
                           });
    eng.stringList->method(QStringLiteral("procedure SaveToFile(const FileName: string);"),
                           [=](CallArgs &a) {
                               a.engine().checkFileWriting(a.str(0));
                               saveTo(a.str(0), encoded(*a.selfAs<TStringList>()));
                               return Value();
                           });
}

} // namespace Platform::Pascal
