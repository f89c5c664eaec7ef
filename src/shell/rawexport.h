#pragma once

// The administrator's raw export of the chosen details to a tab-separated text file.

#include "shell/windowcontext.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace Korimo::Forms::RawExport {

class TfrmExportDetailToTextFile : public QDialog {
    Q_OBJECT
public:
    static QString WindowId() { return QStringLiteral("ExportDetailToTextFile"); }

    explicit TfrmExportDetailToTextFile(const TWindowContext &Context, QWidget *parent = nullptr);
    ~TfrmExportDetailToTextFile() override;

    // A file name with its extension replaced by ".txt" (added when it has none).
    static QString TxtName(const QString &fileName);

    void bnExportClick();

private:
    QLineEdit *edSotrud = nullptr;
    QLineEdit *edAbon = nullptr;
    QCheckBox *cbSecurity = nullptr;
    QPushButton *bnExport = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    TWindowContext FContext;
};

} // namespace Korimo::Forms::RawExport
