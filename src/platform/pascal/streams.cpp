#include "platform/pascal/internal.h"
#include "platform/pascal/stringlist.h"

#include "platform/codepage/codepage.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Platform::Pascal {

namespace {

// The bytes of a script stream. Streams read only: a file stream holds the file's bytes,
// read whole when it is created; a string stream the UTF-8 of its text.
struct ScriptStream {
    QByteArray data;
    qint64 pos = 0;
};

constexpr qint64 fmCreate = 0xFFFF;

} // namespace

void RegisterStreamClasses(EngineData &eng) {
    Engine &e = *eng.self;
    EngineData *ep = &eng;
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

    auto S = [](CallArgs &a) { return a.selfAs<ScriptStream>(); };
    HostClass &stream = e.registerClass(QStringLiteral("TStream"));
    // Buffer receives the bytes read, one character per byte.
    stream.method(QStringLiteral("function Read(var Buffer: string; Count: Longint): Longint;"),
                  [=](CallArgs &a) {
                      ScriptStream *s = S(a);
                      const qint64 n = std::clamp<qint64>(a.integer(1), 0, s->data.size() - s->pos);
                      a[0] = Value::Str(QString::fromLatin1(s->data.mid(s->pos, n)));
                      s->pos += n;
                      return Value::Int(n);
                  });
    stream.method(
        QStringLiteral("function Seek(Offset: Longint; Origin: Word): Longint;"), [=](CallArgs &a) {
            ScriptStream *s = S(a);
            const qint64 base = a.integer(1) == 1 ? s->pos : a.integer(1) == 2 ? s->data.size() : 0;
            s->pos = std::clamp<qint64>(base + a.integer(0), 0, s->data.size());
            return Value::Int(s->pos);
        });
    stream.property(
        QStringLiteral("property Position: Longint;"),
        [=](CallArgs &a) { return Value::Int(S(a)->pos); },
        [=](CallArgs &a) {
            S(a)->pos = std::clamp<qint64>(a.integer(0), 0, S(a)->data.size());
            return Value();
        });
    stream.property(QStringLiteral("property Size: Longint;"),
                    [=](CallArgs &a) { return Value::Int(S(a)->data.size()); });

    HostClass &file = e.registerClass(QStringLiteral("TFileStream"), QStringLiteral("TStream"));
    const HostClass *fileCls = &file;
    file.constructor(
        QStringLiteral("constructor Create(const FileName: string; Mode: Word);"),
        [=](CallArgs &a) {
            const qint64 mode = a.integer(1);
            if (mode == fmCreate || (mode & 3) != 0)
                ThrowRun(QStringLiteral("Writing files is not allowed for this script"),
                         QStringLiteral("EScriptSecurity"));
            const QString name = a.str(0);
            a.engine().checkFileReading(name);
            QFile f(name);
            if (!f.open(QIODevice::ReadOnly))
                ThrowRun(QStringLiteral("Cannot open file \"%1\". %2").arg(name, f.errorString()),
                         QStringLiteral("EFOpenError"));
            if (f.size() > ep->maxMemory / 4)
                throw ScriptFatal{QStringLiteral("Out of script memory (file too large)")};
            auto s = std::make_shared<ScriptStream>();
            s->data = f.readAll();
            return OwnObject(fileCls, s);
        });

    HostClass &str = e.registerClass(QStringLiteral("TStringStream"), QStringLiteral("TStream"));
    const HostClass *strCls = &str;
    str.constructor(QStringLiteral("constructor Create(const AString: string);"), [=](CallArgs &a) {
        auto s = std::make_shared<ScriptStream>();
        s->data = a.str(0).toUtf8();
        return OwnObject(strCls, s);
    });
    str.property(QStringLiteral("property DataString: string;"),
                 [=](CallArgs &a) { return Value::Str(QString::fromUtf8(S(a)->data)); });
    str.method(QStringLiteral("function ReadString(Count: Longint): string;"), [=](CallArgs &a) {
        ScriptStream *s = S(a);
        const qint64 n = std::clamp<qint64>(a.integer(0), 0, s->data.size() - s->pos);
        QByteArray bytes = s->data.mid(s->pos, n);
        s->pos += n;
        return Value::Str(QString::fromUtf8(bytes));
    });

    // The rest of the stream from its position; a byte-order mark selects the encoding, else
    // Windows-1251.
    eng.stringList->method(
        QStringLiteral("procedure LoadFromStream(Stream: TStream);"), [=](CallArgs &a) {
            ScriptStream *s = a[0].as<ScriptStream>();
            if (!s)
                ThrowRun(QStringLiteral("Access to a nil object"),
                         QStringLiteral("EAccessViolation"));
            const QByteArray rest = s->data.mid(s->pos);
            s->pos = s->data.size();
            a.selfAs<TStringList>()->SetText(CodePage::DecodeText(rest));
            if (qint64(a.selfAs<TStringList>()->Count()) * 64 > ep->maxMemory)
                throw ScriptFatal{QStringLiteral("Out of script memory (string list too long)")};
            return Value();
        });
}

} // namespace Platform::Pascal
