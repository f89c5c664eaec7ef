/*
 * Offers to open a written file and passes it to the desktop as a local file URL; if the desktop
 * refuses, a warning names the path.
 */
#include "shell/openprompt.h"

#include "platform/dialogs/dialogs.h"
#include "platform/os/shellopen.h"

#include <QDir>
#include <QUrl>

namespace Korimo::Forms {

using Platform::Dialogs;

void OfferToOpen(const QString &Question, const QString &FileName, QWidget *Owner) {
    if (Dialogs::MessageBox(Question, QStringLiteral("Открыть?"), Platform::MsgIcon::Question,
                            Platform::MsgButtons::YesNo, Owner) == Platform::MsgResult::Yes)
        OpenWithDesktop(FileName, Owner);
}

bool OpenWithDesktop(const QString &FileName, QWidget *Owner) {
    if (Platform::TShellOpen::Open(QUrl::fromLocalFile(FileName)))
        return true;
    // The user is told here before false is returned, which is why OfferToOpen can ignore the
    // result.
    Dialogs::Warning(CannotOpenText(FileName), QStringLiteral("Не удалось открыть файл"), Owner);
    return false;
}

QString CannotOpenText(const QString &FileName) {
    return QStringLiteral("Рабочий стол не смог открыть файл:\r\n%1\r\nОткройте его вручную.")
        .arg(QDir::toNativeSeparators(FileName));
}

} // namespace Korimo::Forms
