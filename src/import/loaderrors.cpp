#include "import/loaderrors.h"

#include "core/txexception.h"
#include "import/customloader.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/exception.h"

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
    // The exception appends the inner message after a line break of its own, so the
    // prefix gives up its final one: the text reads prefix, then the message, once.
    QString prefix = TCustomLoader::LoadErrorText(FileName, Line);
    prefix.chop(2);
    throw TxException(prefix, {guid}, e);
}

} // namespace Korimo::Loaders::LoadErrors
