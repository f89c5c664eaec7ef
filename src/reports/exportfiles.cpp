/*
 * Handles the file name of an export from proposal to finished file: ProposedName builds it,
 * AskSaveName lets the user choose, MayReplace clears the path and OfferToOpen follows the
 * writing. Extensions are passed with their leading dot throughout.
 */
#include "reports/exportfiles.h"

#include "core/commonmethods.h"
#include "core/settings.h"
#include "platform/dialogs/dialogs.h"
#include "shell/openprompt.h"

#include <QFile>
#include <QFileInfo>

namespace Korimo::Forms::ExportFiles {

using Classes::Common::CommonMethods;
using Platform::Dialogs;
using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;

QString ProposedName(const QString &Name, bool AddNDS, const QString &Ext) {
    QString s = CommonMethods::ChangeBadLettersInFileName(Name, QLatin1Char('_'));
    if (Classes::Common::TSettings::Current().AddNdsToFileNames)
        s += AddNDS ? QStringLiteral(" (с НДС)") : QStringLiteral(" (без НДС)");
    return s + Ext;
}

QString WithExt(const QString &FileName, const QString &Ext) {
    const QFileInfo fi(FileName);
    QString base = fi.fileName();
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // A dot in first place is part of the name, not the start of an extension: "a.b.xls" becomes
    // "a.b" plus Ext, ".report" is kept whole.
    if (dot > 0)
        base = base.left(dot);
    const QString dir = FileName.left(FileName.size() - fi.fileName().size());
    return dir + base + Ext;
}

std::optional<QString> AskSaveName(QWidget *Owner, const QString &Proposed, const QString &Ext) {
    Platform::FileRequest r;
    r.parent = Owner;
    r.filter = QLatin1Char('*') + Ext + QStringLiteral("|*") + Ext;
    r.fileName = Proposed;
    // The dialog takes the extension without its dot.
    r.defaultExt = Ext.mid(1);
    const std::optional<QString> chosen = Dialogs::SaveFile(r);
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    // Whatever extension the user typed gives way to Ext.
    return WithExt(*chosen, Ext);
}

// True means that nothing is left at this path: after a yes the old file is already deleted,
// before the new one is written.
bool MayReplace(const QString &FileName, QWidget *Owner) {
    const QFileInfo fi(FileName);
    // exists() follows links and is false for a link with a missing target, so links are tested
    // separately.
    if (!fi.exists() && !fi.isSymLink())
        return true;
    if (Dialogs::MessageBox(QStringLiteral("Файл существует. Заменить?"),
                            QStringLiteral("Заменить?"), MsgIcon::Question, MsgButtons::YesNo,
                            Owner) != MsgResult::Yes)
        return false;
    // A link is removed itself, never what it points to.
    if (!QFile::remove(FileName)) {
        Dialogs::MessageBox(QStringLiteral("Нет доступа к файлу. Возможно, он уже открыт!"),
                            QStringLiteral("Невозможно заменить файл"), MsgIcon::Warning,
                            MsgButtons::Ok, Owner);
        return false;
    }
    return true;
}

void OfferToOpen(const QString &FileName, QWidget *Owner) {
    Forms::OfferToOpen(QStringLiteral("Отчет успешно сформирован. Открыть?"), FileName, Owner);
}

} // namespace Korimo::Forms::ExportFiles
