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
    // The text of the load-error box; wrapping e then appends its message once more.
    throw TxException(TCustomLoader::LoadErrorText(FileName, Line) + Rtl::ExceptionMessage(e),
                      {guid}, e);
}

} // namespace Korimo::Loaders::LoadErrors
