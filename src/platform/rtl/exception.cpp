/*
 * Captures call stacks and renders them as text, and gives names and messages for exceptions of
 * this family and others. Constructing an Exception stores only raw return addresses; the costlier
 * symbol lookup and demangling wait until StackTrace is called.
 */
#include "platform/rtl/exception.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <typeinfo>

namespace Rtl {

namespace {

constexpr int MaxFrames = 48;

// Frame 0 is normally this function, so callers include it in skip. Skipped frames count towards
// MaxFrames, and a skip beyond the depth gives an empty list.
QList<void *> CaptureFrames(int skip) {
    void *frames[MaxFrames];
    const int n = backtrace(frames, MaxFrames);
    QList<void *> out;
    for (int i = skip; i < n; ++i)
        out.append(frames[i]);
    return out;
}

QString RenderFrames(const QList<void *> &frames) {
    if (frames.isEmpty())
        return QString();
    char **symbols = backtrace_symbols(frames.constData(), int(frames.size()));
    QString out;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        // "module(function+offset) [address]": demangle the function where present.
        QString line = symbols ? QString::fromLocal8Bit(symbols[i])
                               : QStringLiteral("[0x%1]").arg(quintptr(frames[i]), 0, 16);
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype plus = line.indexOf(QLatin1Char('+'), open + 1);
        // Needs a name between "(" and "+": "app(_Z3foov+0x1a)" becomes "app(foo()+0x1a)", while
        // "app(+0x1a)" stays as it is.
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
            int status = 0;
            char *name = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
            if (status == 0 && name)
                line = line.left(open + 1) + QString::fromLatin1(name) + line.mid(plus);
            std::free(name);
        }
        out += QStringLiteral("#%1 ").arg(i) + line + QLatin1Char('\n');
    }
    // backtrace_symbols returns one allocated block, so the strings in it are not freed singly.
    std::free(symbols);
    return out;
}

} // namespace

Exception::Exception(const QString &message, std::exception_ptr inner)
    : FMessage(message), FWhat(message.toUtf8()), FInner(inner), FFrames(CaptureFrames(2)) {}

Exception::~Exception() = default;

const char *Exception::what() const noexcept {
    return FWhat.constData();
}

// Both forms change together, as what() hands out the stored bytes; a pointer obtained from it
// earlier may no longer be valid.
void Exception::SetMessage(const QString &message) {
    FMessage = message;
    FWhat = message.toUtf8();
}

QString Exception::StackTrace() const {
    return RenderFrames(FFrames);
}

QString ExceptionClassName(const std::exception &e) {
    if (auto *own = dynamic_cast<const Exception *>(&e))
        return own->ClassName();
    const char *raw = typeid(e).name();
    int status = 0;
    char *name = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    // Falls back to the mangled name, and copies the text before the buffer is freed.
    const QString result = QString::fromLatin1(status == 0 && name ? name : raw);
    std::free(name);
    return result;
}

QString ExceptionMessage(const std::exception &e) {
    if (auto *own = dynamic_cast<const Exception *>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

// The 2 covers CaptureFrames and this function, so skip 0 starts at the caller.
QString CurrentStackTrace(int skip) {
    return RenderFrames(CaptureFrames(skip + 2));
}

} // namespace Rtl
