/*
 * Builds the texts of the program's exceptions and of the box that reports unhandled ones. Both
 * constructors and CreateFmt end in Compose, which folds the cause's message, GUIDs and texts into
 * the new exception at once. The error box text is a fixed header followed by one ruled section
 * per exception, found by walking the chain of inner exceptions. The handlers only join that text
 * and show it, letting no exception out of the dialog call.
 */
#include "core/txexception.h"

#include "core/version.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/outsidetext.h"

#include <QRegularExpression>

#ifndef TARVEXA_ERROR_REPORT_ADDRESS
// Used only when the build defines no value; a replacement must be a narrow string literal in
// UTF-8, as ErrorReportAddress decodes it so.
#define TARVEXA_ERROR_REPORT_ADDRESS "support@korimo.example"
#endif

namespace Korimo::Classes::Exceptions {

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString Rule() {
    return QString(42, QLatin1Char('='));
}

QString ForeignText(const std::exception &e) {
    // An EOwnError shows its message alone; other types get "Internal ", the class name and a
    // colon on a line above theirs.
    if (dynamic_cast<const Rtl::EOwnError *>(&e))
        return Rtl::ExceptionMessage(e);
    return QStringLiteral("Internal ") + Rtl::ExceptionClassName(e) + QLatin1Char(':') + CRLF +
           Rtl::ExceptionMessage(e);
}

} // namespace

TxException::TxException(const QString &msg, const QStringList &guids,
                         const std::exception *inner) {
    Compose(msg, guids, inner);
}

TxException::TxException(const QString &msg, const QStringList &guids,
                         const std::exception &inner) {
    Compose(msg, guids, &inner);
}

TxException TxException::CreateFmt(const QString &msg, const QList<Rtl::TVarRec> &args,
                                   const QStringList &guids, const std::exception *inner) {
    // The arguments go in whole: a caller cuts a text from outside (a file's field, a name)
    // with Rtl::OutsideText, and the program's own texts (an inner message) stay uncut.
    QString text;
    try {
        text = Rtl::Format(msg, args);
    } catch (const Rtl::Exception &e) {
        // A format that does not fit its arguments must not hide the error being raised.
        text = msg + CRLF + e.Message();
    }
    // On a failed format the reader still gets the raw pattern, the formatter's complaint, the
    // GUID and the cause.
    return TxException(text, guids, inner);
}

void TxException::Compose(const QString &msg, const QStringList &guids,
                          const std::exception *inner) {
    QString m = msg;
    // Taken before the cause is joined on, so OwnText never holds the inner message.
    FOwnText = msg;
    if (inner) {
        QString t;
        // Text "A" with GUID G1 around a TxException "B" with G2 gives the lines G1, A, G2, B,
        // while GUIDs() lists G2, then G1. The inner object is only read here, so it need not
        // outlive the call.
        if (auto *tx = dynamic_cast<const TxException *>(inner)) {
            FGUIDs += tx->GUIDs();
            t = tx->Message();
            FCauseTexts << tx->OwnText() << tx->CauseTexts();
            // A wrapped TxException is not judged itself; it hands on what it learned of its own
            // cause, so the flag survives several wrappings.
            FCausedByFault = tx->CausedByFault();
        } else {
            t = ForeignText(*inner);
            FCauseTexts << Rtl::ExceptionMessage(*inner);
            FCausedByFault = IsProgramFault(*inner);
        }
        // With no text of its own the exception takes the cause's text without a blank line before
        // it.
        m = m.isEmpty() ? t : m + CRLF + t;
    }
    // A wrong GUID argument adds a note to the message instead of throwing, so the original error
    // still gets through.
    if (!CheckGUIDs(guids))
        m += CRLF + BadGuidMessage();
    // For an empty list value(0) gives an empty string, so the message then starts with a line
    // break.
    const QString guid = guids.value(0);
    FGUIDs += guid;
    SetMessage(guid + CRLF + m);
}

bool TxException::IsProgramFault(const std::exception &e) {
    // Anything outside the Rtl family counts, std::bad_alloc for one; a plain TxException does
    // not, as it derives straight from Rtl::Exception.
    return !dynamic_cast<const Rtl::Exception *>(&e) ||
           dynamic_cast<const Rtl::EDatabaseError *>(&e) ||
           dynamic_cast<const Rtl::EOutOfMemory *>(&e) ||
           dynamic_cast<const Rtl::EListError *>(&e) ||
           dynamic_cast<const Rtl::ERangeError *>(&e) ||
           dynamic_cast<const Rtl::EArgumentException *>(&e);
}

QString TxException::BadGuidMessage() {
    return QStringLiteral("Ошибка при создании исключени¤ TxException: некорректный GUID");
}

bool TxException::CheckGUIDs(const QStringList &guids) {
    static const QRegularExpression re(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    // The size is tested first because first() needs a list that is not empty.
    return guids.size() == 1 && re.match(guids.first()).hasMatch();
}

QString TxException::ErrorReportAddress() {
    return QString::fromUtf8(TARVEXA_ERROR_REPORT_ADDRESS);
}

namespace {

QString Header() {
    const QString rule = Rule();
    return QStringLiteral("Неожиданная ошибка!") + CRLF +
           QStringLiteral("Программа: \"Tarvexa\" ") + Version::GetFullVersion() + CRLF + rule +
           CRLF + QStringLiteral("Пришлите, пожалуйста, копию этого окна на адрес") + CRLF +
           TxException::ErrorReportAddress() + CRLF +
           QStringLiteral("С описанием действий, которые привели к ошибке") + CRLF + rule + CRLF +
           QStringLiteral("Описание и путь до ошибки: ") + CRLF + rule;
}

QString Section(const std::exception &e) {
    // A TxException's message already opens with its GUID and includes its causes, so it goes in
    // without a class name.
    if (auto *tx = dynamic_cast<const TxException *>(&e))
        return CRLF + tx->Message() + CRLF + Rule();
    return CRLF + ForeignText(e) + CRLF + Rule();
}

// The run-time chain from e; a cycle or a very deep chain stops after a fixed number of links.
QString Chain(std::exception_ptr e) {
    QString text;
    for (int depth = 0; e && depth < 64; ++depth) {
        // Stays null unless the link is an Rtl::Exception, the one type here that knows its inner
        // exception; a null ends the walk.
        std::exception_ptr next;
        try {
            // An exception_ptr can be inspected only by rethrowing it. The Rtl handler must stand
            // before the std::exception one, which would catch those too and lose the rest of the
            // chain.
            std::rethrow_exception(e);
        } catch (const Rtl::Exception &x) {
            text += Section(x);
            next = x.InnerException();
        } catch (const std::exception &x) {
            text += Section(x);
        } catch (...) {
            text += CRLF + QStringLiteral("Internal unknown exception:") + CRLF + CRLF + Rule();
        }
        e = next;
    }
    return text;
}

void Show(const QString &text) {
    try {
        Platform::Dialogs::Error(text, Platform::Dialogs::ApplicationTitle());
    } catch (...) {
        // The handler of last resort never lets an exception out.
    }
}

} // namespace

QString TxException::ErrorBoxText(std::exception_ptr e) {
    // A null pointer gives the header alone.
    return Header() + Chain(e);
}

QString TxException::ErrorBoxText(const std::exception &e) {
    auto *own = dynamic_cast<const Rtl::Exception *>(&e);
    // The exception comes by reference, with no pointer for Chain to start from, so its section is
    // written directly and the walk begins at its inner exception.
    return Header() + Section(e) + (own ? Chain(own->InnerException()) : QString());
}

void TxException::ApplicationException(QObject *sender, std::exception_ptr e) {
    Q_UNUSED(sender);
    Show(ErrorBoxText(e));
}

void TxException::ApplicationException(QObject *sender, const std::exception &e) {
    Q_UNUSED(sender);
    Show(ErrorBoxText(e));
}

} // namespace Korimo::Classes::Exceptions
