// Screen check: starts the program on a fresh working folder with the sample detail, opens the
// windows of the window table and the dialogs reached from them, saves a screenshot of each
// and reports every window that reaches past the screen's available area and every standard
// dialog that shows an English text. Exit code 0 when nothing was found, 1 otherwise.
//
//   tarvexa_screens <output folder> [working folder]
//
// With a working folder the program runs on it and leaves it behind, with the places its
// windows remembered, so that a later run on another screen size opens them there again.

#include "platform/dialogs/dialogs.h"
#include "platform/grid/advstringgrid.h"
#include "platform/widgetdialogs/widgetdialogs.h"
#include "reports/checkedexport.h"
#include "reports/phonedetail.h"
#include "reports/registration.h"
#include "reports/svodchartpages.h"
#include "reports/svodnavigation.h"
#include "reports/svodreport.h"
#include "shell/directories/assigneddocumentsform.h"
#include "shell/directories/directorywindows.h"
#include "shell/directories/limiteditor.h"
#include "shell/helpwindows.h"
#include "shell/loaddetails.h"
#include "shell/mainform.h"
#include "shell/program.h"
#include "shell/windowtable.h"
#include "storage/assigneddocuments.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using Korimo::Forms::TWindowTable;
using Korimo::Forms::Main::TfrmMain;

namespace {

QString OutDir;
QStringList Problems;
QSet<QString> Taken;

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QString FileNameOf(const QString &name) {
    QString n = name;
    n.replace(QRegularExpression(QStringLiteral("[^\\w.-]+")), QStringLiteral("_"));
    return n;
}

// Texts of a standard dialog that are English (Latin letters only, the mnemonic dropped).
QStringList EnglishTexts(QWidget *w) {
    if (!qobject_cast<QMessageBox *>(w) && !qobject_cast<QFileDialog *>(w))
        return {};
    QStringList texts;
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (b->isVisible())
            texts << b->text();
    if (qobject_cast<QFileDialog *>(w))
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->isVisible())
                texts << l->text();
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    QStringList english;
    for (QString t : texts) {
        t.remove(QLatin1Char('&'));
        // "OK" is what the Russian translation of Qt writes too.
        if (t == QLatin1String("OK"))
            continue;
        if (latin.match(t).hasMatch())
            english << t;
    }
    return english;
}

// Checks every shown top-level window and saves a screenshot as <name>.png.
void Shot(const QString &name) {
    Pump(300);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect avail = screen->availableGeometry();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
            continue;
        const QRect g = w->frameGeometry();
        if (!avail.contains(g))
            Problems << QStringLiteral("%1: \"%2\" %3x%4+%5+%6 reaches past %7x%8")
                            .arg(name, w->windowTitle())
                            .arg(g.width())
                            .arg(g.height())
                            .arg(g.x())
                            .arg(g.y())
                            .arg(avail.width())
                            .arg(avail.height());
        // The children of the main window's area stay inside it as well.
        if (auto *main = qobject_cast<TfrmMain *>(w)) {
            const QRect area = main->MdiArea()->viewport()->rect();
            for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
                if (sub->isVisible() && !sub->isMinimized() &&
                    (sub->width() > area.width() || sub->height() > area.height()))
                    Problems << QStringLiteral("%1: \"%2\" %3x%4 is larger than its area %5x%6")
                                    .arg(name, sub->windowTitle())
                                    .arg(sub->width())
                                    .arg(sub->height())
                                    .arg(area.width())
                                    .arg(area.height());
        }
        const QStringList english = EnglishTexts(w);
        if (!english.isEmpty())
            Problems << QStringLiteral("%1: \"%2\" shows English: %3")
                            .arg(name, w->windowTitle(), english.join(QStringLiteral(", ")));
    }
    QString file = FileNameOf(name);
    for (int i = 2; Taken.contains(file); ++i)
        file = FileNameOf(name) + QLatin1Char('-') + QString::number(i);
    Taken.insert(file);
    screen->grabWindow(0).save(QDir(OutDir).filePath(file + QStringLiteral(".png")));
    std::printf("shot %s\n", qPrintable(file));
    std::fflush(stdout);
}

// Modal dialogs opened by a step are checked, shot and closed (as a cancel) as they come.
void StartModalWatch() {
    auto *timer = new QTimer(qApp);
    timer->setInterval(250);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        const QString title = modal->windowTitle();
        Shot(QStringLiteral("dialog ") +
             (title.isEmpty() ? QString::fromLatin1(modal->metaObject()->className()) : title));
        if (auto *d = qobject_cast<QDialog *>(modal))
            d->reject();
        else
            modal->close();
        timer->start();
    });
    timer->start();
}

void ShowPage(QWidget *page) {
    if (!page || !page->parentWidget())
        return;
    if (auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget()))
        tabs->setCurrentWidget(page);
}

template <class T> T *Child(TfrmMain *main) {
    for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
        if (auto *w = qobject_cast<T *>(s->widget()))
            return w;
    return nullptr;
}

void CloseChildrenExcept(TfrmMain *main, const QList<QWidget *> &keep) {
    for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
        if (!keep.contains(s->widget()))
            s->close();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && w->isWindow() && !keep.contains(w))
            w->close();
    Pump(200);
}

void Run(TfrmMain *main) {
    using namespace Korimo::Forms;
    QScreen *screen = QGuiApplication::primaryScreen();
    // As a window manager shows a maximised window.
    main->setGeometry(screen->availableGeometry());
    Pump(1500);
    auto *load = Child<LoadDetails::TfrmLoadDetails>(main);
    if (!load) {
        main->ShowLoadDetails();
        Pump(300);
        load = Child<LoadDetails::TfrmLoadDetails>(main);
    }
    if (!load) {
        Problems << QStringLiteral("the load window did not open");
        return;
    }
    Shot(QStringLiteral("load"));
    // The catalogue, shot and cancelled, twice: the second time where it remembered its place.
    load->bnOpenDetailClick();
    load->bnOpenDetailClick();
    load->ShowDetailStatistics({QStringLiteral("Пробная детализация")});
    Shot(QStringLiteral("load with the sample"));
    // The pickers, each shot and cancelled twice as well.
    for (int time = 0; time < 2; ++time)
        for (const auto &step : {&LoadDetails::TfrmLoadDetails::bnDepartmentClick,
                                 &LoadDetails::TfrmLoadDetails::bnPhonesClick,
                                 &LoadDetails::TfrmLoadDetails::bnServTypesClick})
            (load->*step)();

    // The summary and a call detail from it, twice: the second time where they remembered
    // their places.
    for (const QString &time : {QString(), QStringLiteral(" again")}) {
        load->bnCreateSvodReportClick();
        Pump(1000);
        auto *svod = Child<SvodReport::TfrmSvodReport>(main);
        if (!svod) {
            Problems << QStringLiteral("the summary window did not open") + time;
            break;
        }
        if (time.isEmpty())
            svod->parentWidget()->showMaximized();
        Shot(QStringLiteral("summary") + time);
        if (time.isEmpty()) {
            ShowPage(svod->Charts().PhonesSheet());
            Shot(QStringLiteral("summary chart by phones"));
            ShowPage(svod->Charts().DaysSheet());
            Shot(QStringLiteral("summary chart by days"));
            svod->PageHost().ShowTablePage();
        }
        auto *prostoy = svod->findChild<Platform::TAdvStringGrid *>(QStringLiteral("ASG_PROSTOY"));
        prostoy->SetCurrentCell(1, prostoy->FixedRows());
        svod->Navigation()->ShowDetailForCurrentRow();
        Pump(1000);
        if (auto *detail = Child<PhoneDetail::TfrmPhoneDetail>(main)) {
            if (time.isEmpty())
                detail->parentWidget()->showMaximized();
            Shot(QStringLiteral("call detail") + time);
            if (time.isEmpty()) {
                ShowPage(detail->tsByDaysGraph());
                Shot(QStringLiteral("call detail chart by days"));
            }
        } else {
            Problems << QStringLiteral("the call-detail window did not open") + time;
        }
        CloseChildrenExcept(main, {load});
    }

    // Every window of the table a command opens (the update check goes to the network), twice:
    // the second time where it remembered its place.
    for (const TWindowKind &k : TWindowTable::Kinds()) {
        if (k.MenuPlace == TMenuPlace::None || k.Id == Main::CheckUpdateWindowId() ||
            k.Id == TfrmMain::LoadDetailsWindowId())
            continue;
        for (const QString &time : {QString(), QStringLiteral(" again")}) {
            QWidget *w = main->ShowWindow(k.Id);
            if (w && w->isWindow() && k.Show != TWindowShow::Modal)
                w->show();
            Shot(QStringLiteral("window ") + k.Id + time);
            CloseChildrenExcept(main, {load});
        }
    }
    for (int n = 1; n <= 7; ++n)
        if (QAction *a = main->CustomSpravAction(n)) {
            for (const QString &time : {QString(), QStringLiteral(" again")}) {
                a->trigger();
                Shot(QStringLiteral("window custom directory %1").arg(n) + time);
                CloseChildrenExcept(main, {load});
            }
            break;
        }
    // The windows the employees' phones and the summary open, twice each: the limit editor
    // and a phone's documents (modal: shot and cancelled by the watch), the checked phones'
    // export.
    for (const QString &time : {QString(), QStringLiteral(" again")}) {
        Editors::LimitEditor::TfrmLimitEditor limits(main);
        QString limit = QStringLiteral("500");
        limits.EditLimit(limit, QStringLiteral("Лимит"), QStringLiteral("Лимит, руб."));
        QTemporaryDir docs;
        AssignedDocuments::TFormAssignedDocuments documents(
            main,
            std::make_shared<Korimo::Classes::AssignedDocuments::TFileBasedAssignedDocumentsModel>(
                docs.path() + QLatin1Char('/'), QStringLiteral("9160000001")),
            QStringLiteral("Телефон"));
        documents.Execute(QStringLiteral("+7 (916) 000-00-01"), QStringLiteral("9160000001"),
                          QStringLiteral("Иванов"));
        auto *checked =
            new Helpers::ExportCheckedPhones::TfrmExportCheckedPhones(main->Context(), main);
        checked->Execute({}, QString(), QString(), false);
        Shot(QStringLiteral("export of checked phones") + time);
        checked->close();
        delete checked;
    }
    for (QAction *a : main->menuBar()->actions())
        if (a->text() == QStringLiteral("Настройка программы"))
            a->trigger(); // the settings dialog, shot and cancelled

    // The standard dialogs as the dialog service shows them.
    Platform::Dialogs::MessageBox(QStringLiteral("Проверка кнопок"), QStringLiteral("Вопрос"),
                                  Platform::MsgIcon::Question, Platform::MsgButtons::YesNoCancel,
                                  main);
    Platform::Dialogs::MessageBox(QStringLiteral("Проверка кнопок"), QStringLiteral("Сообщение"),
                                  Platform::MsgIcon::Information, Platform::MsgButtons::OkCancel,
                                  main);
    Platform::FileRequest open;
    open.caption = QStringLiteral("Открыть");
    open.filter = QStringLiteral("Все файлы (*.*)");
    open.parent = main;
    Platform::Dialogs::OpenFiles(open);
    Platform::FileRequest save = open;
    save.caption = QStringLiteral("Сохранить");
    Platform::Dialogs::SaveFile(save);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarvexa_screens <output folder> [working folder]\n");
        return 2;
    }
    OutDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(OutDir);
    QTemporaryDir fresh;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : fresh.path();
    QDir().mkpath(work);
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    Korimo::Reports::RegisterReportWindows();
    Platform::WidgetDialogs::Install();
    StartModalWatch();
    {
        Korimo::Program::TProgram program(work);
        QTimer::singleShot(0, [&program] {
            Run(program.Main());
            QApplication::exit(0);
        });
        QApplication::exec();
        // Nothing may stop the end: questions on closing are answered as they come.
        program.Main()->CloseAllWindows();
        Pump(300);
    }
    for (const QString &p : Problems)
        std::printf("FAIL %s\n", qPrintable(p));
    std::printf("%s: %lld problem(s)\n", Problems.isEmpty() ? "ok" : "failed",
                qint64(Problems.size()));
    return Problems.isEmpty() ? 0 : 1;
}
