#pragma once

// The steps the report windows' workbook exports share: the proposed name, the save dialog,
// replacing an existing file and the offer to open what was written.

#include <QString>

#include <optional>

class QWidget;

namespace Korimo::Forms::ExportFiles {

// Name with every character a file name cannot hold replaced by "_", then " (с НДС)" or
// " (без НДС)" by AddNDS when the setting asks for it, then Ext (".xlsx").
QString ProposedName(const QString &Name, bool AddNDS, const QString &Ext);
// The name with its extension replaced by Ext.
QString WithExt(const QString &FileName, const QString &Ext);
// The save dialog with the filter "*<ext>|*<ext>"; the chosen name gets the extension.
std::optional<QString> AskSaveName(QWidget *Owner, const QString &Proposed,
                                   const QString &Ext = QStringLiteral(".xlsx"));
// True when FileName may be written: it does not exist, or the user agreed to replace it and
// it was deleted ("Файл существует. Заменить?", "Нет доступа к файлу. Возможно, он уже
// открыт!").
bool MayReplace(const QString &FileName, QWidget *Owner);
// "Отчет успешно сформирован. Открыть?"; Yes opens the file in the desktop's application.
void OfferToOpen(const QString &FileName, QWidget *Owner);

} // namespace Korimo::Forms::ExportFiles
