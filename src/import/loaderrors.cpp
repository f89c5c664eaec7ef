#include "import/loaderrors.h"

#include "core/txexception.h"
#include "import/customloader.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/exception.h"

#include <QRegularExpression>

namespace Korimo::Loaders::LoadErrors {

using Korimo::Classes::Exceptions::TxException;

QString TextWithoutFileName(int Line) {
    return QStringLiteral("Ошибка во время загрузки файла , строка ") + QString::number(Line) +
           QStringLiteral(":\r\n");
}

void ShowWithoutFileName(int Line, const std::exception &e) {
    Platform::Dialogs::Error(TextWithoutFileName(Line) + Rtl::ExceptionMessage(e),
                             QStringLiteral("Ошибка"));
}

void Raise(const QString &FileName, int Line, const std::exception &e, const QString &guid) {
    // The text of the load-error box; wrapping e then appends its message once more.
    throw TxException(TCustomLoader::LoadErrorText(FileName, Line) + Rtl::ExceptionMessage(e),
                      {guid}, e);
}

namespace {

// The links of the run-time chain from e, outermost first; a cycle or a very deep chain stops.
template <class F> void ForEachLink(const std::exception &e, F f) {
    f(e);
    const auto *own = dynamic_cast<const Rtl::Exception *>(&e);
    std::exception_ptr next = own ? own->InnerException() : nullptr;
    for (int depth = 0; next && depth < 64; ++depth) {
        std::exception_ptr inner;
        try {
            std::rethrow_exception(next);
        } catch (const Rtl::Exception &x) {
            f(x);
            inner = x.InnerException();
        } catch (const std::exception &x) {
            f(x);
        } catch (...) {
        }
        next = inner;
    }
}

// A text without the GUIDs a TxException puts before its texts.
QString WithoutGuids(QString text) {
    static const QRegularExpression guid(
        QStringLiteral("\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{"
                       "12}\\}(\r\n)?"));
    text.remove(guid);
    return text.trimmed();
}

} // namespace

bool IsFileError(const std::exception &e) {
    bool fault = false;
    ForEachLink(e, [&fault](const std::exception &x) {
        const auto *tx = dynamic_cast<const TxException *>(&x);
        fault = fault || TxException::IsProgramFault(x) || (tx && tx->CausedByFault());
    });
    return !fault;
}

QString FileErrorText(const QString &FileName, const std::exception &e) {
    // What each link and cause says for itself, outermost first; a text that an outer one
    // quotes already is not said again.
    QStringList said;
    ForEachLink(e, [&said](const std::exception &x) {
        if (const auto *tx = dynamic_cast<const TxException *>(&x))
            said << tx->OwnText() << tx->CauseTexts();
        else
            said << Rtl::ExceptionMessage(x);
    });
    QString text;
    for (const QString &s : said) {
        const QString own = WithoutGuids(s);
        if (own.isEmpty() || text.contains(own))
            continue;
        text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) + own;
    }
    if (!text.contains(FileName))
        text = QStringLiteral("Ошибка во время загрузки файла \"") + FileName +
               QStringLiteral("\":\r\n") + text;
    return text;
}

} // namespace Korimo::Loaders::LoadErrors
