/*
 * Shows the program's name, version, release date, folders and contact links in a window. The
 * constructor builds the widgets and then has FormCreate fill in their texts. The two link labels
 * send their events through eventFilter, which colours them under the mouse and opens them on a
 * click. Closing, by the button or the window frame, hides the window, so it can be shown again
 * with its contents intact.
 */
#include "shell/aboutbox.h"

#include "core/globals.h"
#include "core/txexception.h"
#include "core/version.h"
#include "forms/formmethods.h"
#include "platform/os/shellopen.h"
#include "shell/webaddresses.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace Korimo::Forms::About {

using Classes::Exceptions::TxException;

namespace {

// Changes the text colour in a copy of the label's own palette, so its other colours are kept.
void SetColor(QLabel *label, const QColor &color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// Runs a handler; its error goes to the error box wrapped with the handler's name.
template <typename F> void Guarded(QObject *sender, const char *name, const char *guid, F f) {
    // Errors derived from std::exception stop here, so they do not escape into Qt's event
    // handling; other thrown types pass through. A failure in FormCreate, for example, is shown as
    // "TAboutBox.FormCreate -- > " followed by the message.
    try {
        f();
    } catch (const std::exception &e) {
        TxException::ApplicationException(sender, TxException(QString::fromLatin1(name) +
                                                                  QStringLiteral(" -- > ") +
                                                                  Rtl::ExceptionMessage(e),
                                                              {QString::fromLatin1(guid)}, e));
    }
}

} // namespace

TAboutBox::TAboutBox(QWidget *Owner, const TWindowContext &Context)
    : QWidget(Owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    Q_UNUSED(Context);
    setWindowTitle(QStringLiteral("О программе"));
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    int row = 0;
    // Fills column 0 without advancing row; the value widget added next to it does that with
    // row++. A caption without a value after it would be overlapped by the next one.
    auto caption = [&](const QString &text) {
        grid->addWidget(new QLabel(text, this), row, 0, Qt::AlignLeft | Qt::AlignTop);
    };
    caption(QStringLiteral("Программа"));
    lblProductName = new QLabel(QStringLiteral("Tarvexa"), this);
    grid->addWidget(lblProductName, row++, 1);
    caption(QStringLiteral("Версия"));
    lblVersion = new QLabel(this);
    grid->addWidget(lblVersion, row++, 1);
    caption(QStringLiteral("Дата выпуска"));
    lblVersionDate = new QLabel(this);
    grid->addWidget(lblVersionDate, row++, 1);
    // Long values get a line of their own: the caption and the field below it each span both
    // columns.
    grid->addWidget(new QLabel(QStringLiteral("Путь до программы:"), this), row++, 0, 1, 2);
    edProgramPath = new QLineEdit(this);
    edProgramPath->setReadOnly(true);
    grid->addWidget(edProgramPath, row++, 0, 1, 2);
    grid->addWidget(
        new QLabel(QStringLiteral("Рабочая папка (настройки, базы данных и т.д.):"), this), row++,
        0, 1, 2);
    edWorkDir = new QLineEdit(this);
    edWorkDir->setReadOnly(true);
    grid->addWidget(edWorkDir, row++, 0, 1, 2);
    caption(QStringLiteral("Сайт программы:"));
    lblHomePage = new QLabel(this);
    grid->addWidget(lblHomePage, row++, 1);
    caption(QStringLiteral("Связь с разработчиками:"));
    lblEMail = new QLabel(this);
    grid->addWidget(lblEMail, row++, 1);
    root->addLayout(grid);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    OKButton = new QPushButton(QStringLiteral("Закрыть"), this);
    // Reads the pointers as they are now, so it has to follow the creation of the widgets it
    // lists.
    Classes::Common::FormMethods::SetObjectNames({
        {lblProductName, "lblProductName"},
        {lblVersion, "lblVersion"},
        {lblVersionDate, "lblVersionDate"},
        {edProgramPath, "edProgramPath"},
        {edWorkDir, "edWorkDir"},
        {lblHomePage, "lblHomePage"},
        {lblEMail, "lblEMail"},
        {OKButton, "OKButton"},
    });
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QWidget::hide);
    bottom->addWidget(OKButton);
    root->addLayout(bottom);
    setMinimumWidth(460);
    // QLabel has no clicked signal of its own for plain text, so hovering and clicking are picked
    // up by an event filter on each label.
    for (QLabel *link : {lblHomePage, lblEMail}) {
        SetColor(link, Qt::blue);
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    // Comes last because it writes into the widgets created above. Its errors are caught inside,
    // so the window is still built, with the remaining texts left blank.
    FormCreate();
}

void TAboutBox::FormCreate() {
    Guarded(this, "TAboutBox.FormCreate", "{4A74D554-E604-4088-91B6-957BA12DAE2A}", [this] {
        lblVersion->setText(Version::GetVersion());
        lblVersionDate->setText(Version::GetVersionDate());
        const QString exe = QCoreApplication::applicationFilePath();
        edProgramPath->setText(exe);
        // The tooltip shows the whole path when it is wider than the field.
        edProgramPath->setToolTip(exe);
        edWorkDir->setText(Korimo::WorkDir);
        edWorkDir->setToolTip(Korimo::WorkDir);
        lblHomePage->setText(TWebAddresses::HomePage());
        lblEMail->setText(TWebAddresses::ContactAddress());
    });
}

void TAboutBox::lblHomePageClick(QLabel *Link) {
    Guarded(this, "TAboutBox.lblHomePageClick", "{8A99DAE1-CA68-4BC6-8869-278F79E2CF64}", [Link] {
        const QString text = Link->text();
        Platform::TShellOpen::Open(
            text.contains(QLatin1Char('@')) ? QUrl(QStringLiteral("mailto:") + text) : QUrl(text));
    });
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event) {
    auto *link = qobject_cast<QLabel *>(watched);
    // Other watched objects, and events not handled below, go on to the base class.
    if (link && (link == lblHomePage || link == lblEMail)) {
        switch (event->type()) {
        case QEvent::Enter:
            Guarded(this, "TAboutBox.lblHomePageMouseMove",
                    "{9B197A2B-531A-44C7-B6D3-114C597290A2}", [link] { SetColor(link, Qt::red); });
            // Leaving the switch passes the event on, so the label still gets its own enter and
            // leave handling.
            break;
        case QEvent::Leave:
            Guarded(this, "TAboutBox.lblHomePageMouseLeave",
                    "{8729980F-4E3A-4CE1-BA5D-CA2A16FDD83F}", [link] { SetColor(link, Qt::blue); });
            break;
        case QEvent::MouseButtonRelease:
            lblHomePageClick(link);
            // Returning true ends the handling here; the label itself does not see the release.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TAboutBox::closeEvent(QCloseEvent *event) {
    // The box lives for the run: closing hides it.
    event->ignore();
    // An ignored close event leaves the window open, so it has to be hidden explicitly.
    hide();
}

} // namespace Korimo::Forms::About
