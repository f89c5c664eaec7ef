#pragma once

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>

class QObject;

namespace Korimo::Classes::Exceptions {

// The system's exception: one GUID per raise site, optionally wrapping the exception that
// caused it. The message is composed once: GUID, CR LF, the text, then the inner message.
class TxException : public Rtl::Exception {
public:
    TxException(const QString &msg, const QStringList &guids,
                const std::exception *inner = nullptr);
    TxException(const QString &msg, const QStringList &guids, const std::exception &inner);

    // Formats msg with args by Rtl::Format (process-wide settings), then as the constructor.
    // The arguments go in whole: a text from outside is cut by the caller (Rtl::OutsideText).
    static TxException CreateFmt(const QString &msg, const QList<Rtl::TVarRec> &args,
                                 const QStringList &guids, const std::exception *inner = nullptr);

    QString ClassName() const override { return QStringLiteral("TxException"); }

    // Those of a wrapped TxException first, in their order, then this exception's own.
    const QStringList &GUIDs() const { return FGUIDs; }
    // The text given to this exception, without its GUID and its cause's message.
    const QString &OwnText() const { return FOwnText; }
    // The texts of its causes, outermost first: a wrapped TxException's own text and causes,
    // or the message of another exception.
    const QStringList &CauseTexts() const { return FCauseTexts; }
    // Whether a cause, however deep, was a fault of the program or its storage (see
    // IsProgramFault) rather than the program's words on its input.
    bool CausedByFault() const { return FCausedByFault; }
    // A database error, lack of memory, a list index or range, a bad argument, or an exception
    // from outside the run-time family.
    static bool IsProgramFault(const std::exception &e);

    // The message appended when the GUID argument is not exactly one GUID text.
    static QString BadGuidMessage();
    // True when guids holds exactly one text that parses as a braced GUID.
    static bool CheckGUIDs(const QStringList &guids);

    // The address for error reports shown in the error box (a build setting).
    static QString ErrorReportAddress();
    // The text of the error box for an exception and its run-time chain.
    static QString ErrorBoxText(std::exception_ptr e);
    static QString ErrorBoxText(const std::exception &e);
    // The application-wide handler of unhandled exceptions: shows the error box (application
    // title, error icon, OK) and returns when it is closed.
    static void ApplicationException(QObject *sender, std::exception_ptr e);
    static void ApplicationException(QObject *sender, const std::exception &e);

private:
    void Compose(const QString &msg, const QStringList &guids, const std::exception *inner);

    QStringList FGUIDs;
    QString FOwnText;
    QStringList FCauseTexts;
    bool FCausedByFault = false;
};

} // namespace Korimo::Classes::Exceptions
