#pragma once

// The about box: version texts, the program's path, the working folder and the maker's links.

#include "shell/windowcontext.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Korimo::Forms::About {

class TAboutBox : public QWidget {
    Q_OBJECT
public:
    TAboutBox(QWidget *Owner, const TWindowContext &Context);

    // A link's click: opens it, an address with "@" as "mailto:".
    void lblHomePageClick(QLabel *Link);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *lblProductName;
    QLabel *lblVersion;
    QLabel *lblVersionDate;
    QLineEdit *edProgramPath;
    QLineEdit *edWorkDir;
    QLabel *lblHomePage;
    QLabel *lblEMail;
    QPushButton *OKButton;

    void FormCreate();
};

} // namespace Korimo::Forms::About
