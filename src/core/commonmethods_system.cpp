#include "core/commonmethods.h"

#include "core/txexception.h"
#include "platform/codepage/codepage.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ini/memini.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "resources/resources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextEdit>
#include <QThread>
#include <QUuid>

#include <unistd.h>

using Korimo::Classes::Exceptions::TxException;

namespace Korimo::Classes::Common {

namespace {

QStringList &Params() {
    static QStringList list;
    return list;
}

QString WithSlash(const QString &path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString ValueOf(const QStringList &params, const QString &name) {
    for (const QString &p : params) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq >= 0 && p.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1);
    }
    return QString();
}

} // namespace

// ---- Command line and working folder ---------------------------------------------------

QStringList CommonMethods::ParseParams(const QStringList &arguments) {
    QStringList list;
    list.reserve(arguments.size());
    for (const QString &a : arguments) {
        if (!a.isEmpty() && (a.at(0) == QLatin1Char('-') || a.at(0) == QLatin1Char('/') ||
                             a.at(0) == QLatin1Char('\\')))
            list.append(a.mid(1));
        else
            list.append(a);
    }
    return list;
}

QString CommonMethods::WorkDirFromParams(const QStringList &params, const QString &exeDir) {
    QString dir = ValueOf(params, QStringLiteral("WorkDir"));
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = exeDir;
    return WithSlash(QDir::cleanPath(QFileInfo(dir).absoluteFilePath()));
}

void CommonMethods::InitCommandLine(const QStringList &arguments, const QString &exeDir) {
    Params() = ParseParams(arguments);
    WorkDir = WorkDirFromParams(Params(), exeDir);
}

const QStringList &CommonMethods::ParamList() {
    return Params();
}

QString CommonMethods::ParamValue(const QString &name) {
    return ValueOf(Params(), name);
}

// ---- Resources -------------------------------------------------------------------------

QByteArray CommonMethods::ResourceToBytes(const QString &ResName, const QString &ResType) {
    QByteArray bytes;
    if (!Resources::Read(ResName, ResType, bytes))
        throw Rtl::EResNotFound(Rtl::Format(QStringLiteral("Resource %s not found"), {ResName}));
    return bytes;
}

QString CommonMethods::ResourceToStr(const QString &ResName, const QString &ResType) {
    return Platform::CodePage::DecodeAnsi(ResourceToBytes(ResName, ResType));
}

void CommonMethods::SaveResourceToFile(const QString &OutFileName, const QString &ResName,
                                       const QString &ResType) {
    const QByteArray bytes = ResourceToBytes(ResName, ResType);
    QSaveFile file(OutFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Rtl::EFCreateError(Rtl::Format(QStringLiteral("Cannot create file \"%s\". %s"),
                                             {OutFileName, file.errorString()}));
}

namespace {

QHash<QString, QPixmap> &BitmapCache() {
    static QHash<QString, QPixmap> *cache = [] {
        auto *c = new QHash<QString, QPixmap>();
        // Pixmaps must go before the application object does.
        qAddPostRoutine([] { BitmapCache().clear(); });
        return c;
    }();
    return *cache;
}

} // namespace

QPixmap CommonMethods::GetBmpFromResource(const QString &ResName) {
    auto &cache = BitmapCache();
    const auto it = cache.constFind(ResName);
    if (it != cache.constEnd())
        return it.value();
    try {
        QPixmap pixmap;
        if (!pixmap.loadFromData(ResourceToBytes(ResName, QStringLiteral("BITMAP"))))
            throw Rtl::EInvalidOp(QStringLiteral("Bitmap image is not valid"));
        cache.insert(ResName, pixmap);
        return pixmap;
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("Ресурс: ") + ResName,
                          {QStringLiteral("{8E2648F2-DD09-4977-BBDD-392FDB68E66A}")}, &e);
    }
}

bool CommonMethods::IsAccessBase() {
    return !IniFile || IniFile->ReadString(QStringLiteral("Base"), QStringLiteral("Type"),
                                           QStringLiteral("LOCAL")) != QLatin1String("MSSQL");
}

// ---- Window positions and column widths ------------------------------------------------

namespace {

QWidget *FrameOf(QWidget *form) {
    if (!qobject_cast<QMdiSubWindow *>(form))
        if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
            return sub;
    return form;
}

} // namespace

void CommonMethods::SaveFormPosition(QWidget *Form, const QString &Section) {
    if (!Form || !IniFile)
        return;
    QWidget *w = FrameOf(Form);
    if (w->isMaximized()) {
        IniFile->WriteInteger(Section, QStringLiteral("Maximized"), 1);
        return;
    }
    IniFile->WriteInteger(Section, QStringLiteral("Maximized"), 0);
    IniFile->WriteInteger(Section, QStringLiteral("Left"), w->x());
    IniFile->WriteInteger(Section, QStringLiteral("Top"), w->y());
    IniFile->WriteInteger(Section, QStringLiteral("Width"), w->width());
    IniFile->WriteInteger(Section, QStringLiteral("Height"), w->height());
}

void CommonMethods::LoadFormPosition(QWidget *Form, const QString &Section, bool OnlyPos) {
    if (!Form || !IniFile)
        return;
    QWidget *w = FrameOf(Form);
    const bool mdiChild = qobject_cast<QMdiSubWindow *>(w) != nullptr;
    if (!mdiChild && !OnlyPos &&
        IniFile->ReadInteger(Section, QStringLiteral("Maximized"), 0) == 1) {
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
        return;
    }
    int left = IniFile->ReadInteger(Section, QStringLiteral("Left"), w->x());
    int top = IniFile->ReadInteger(Section, QStringLiteral("Top"), w->y());
    int width = w->width();
    int height = w->height();
    if (!OnlyPos) {
        width = IniFile->ReadInteger(Section, QStringLiteral("Width"), width);
        height = IniFile->ReadInteger(Section, QStringLiteral("Height"), height);
    }
    if (mdiChild || w->isMaximized()) {
        w->move(left, top);
        if (!OnlyPos)
            w->resize(width, height);
        return;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect desk = screen->availableVirtualGeometry();
        width = std::min(width, desk.width());
        height = std::min(height, desk.height());
        const int deskRight = desk.x() + desk.width();
        const int deskBottom = desk.y() + desk.height();
        const bool visible = left + width >= desk.x() + 50 && left <= deskRight - 50 &&
                             top + height >= desk.y() + 50 && top <= deskBottom - 50;
        if (!visible) {
            const QSize size = screen->size();
            left = (size.width() - width) / 2;
            top = (size.height() - height) / 2;
        }
    }
    w->move(left, top);
    w->resize(width, height);
}

void CommonMethods::SaveColWidth(QTableView *ASG, const QString &Section) {
    if (!ASG || !ASG->model() || !IniFile)
        return;
    const int columns = ASG->model()->columnCount();
    for (int i = 0; i < columns; ++i) {
        const int width = ASG->columnWidth(i);
        if (width > 0)
            IniFile->WriteInteger(Section, QStringLiteral("Col") + QString::number(i), width);
    }
}

void CommonMethods::LoadColWidth(QTableView *ASG, const QString &Section, int MinAutoWidth) {
    if (!ASG || !ASG->model())
        return;
    const int columns = ASG->model()->columnCount();
    for (int i = 0; i < columns; ++i) {
        const int width =
            IniFile ? IniFile->ReadInteger(Section, QStringLiteral("Col") + QString::number(i), 0)
                    : 0;
        if (width > 0) {
            ASG->setColumnWidth(i, width);
        } else {
            ASG->resizeColumnToContents(i);
            if (ASG->columnWidth(i) < MinAutoWidth)
                ASG->setColumnWidth(i, MinAutoWidth);
        }
    }
}

// ---- Process, files, dialogs -----------------------------------------------------------

void CommonMethods::SetBelowNormalPriority() {}

void CommonMethods::SetNormalPriority() {}

qint64 CommonMethods::GetTotalPhysMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * qint64(pageSize) : 0;
}

qint64 CommonMethods::GetProgramUsedMemory() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 residentPages = fields.size() > 1 ? fields.at(1).toLongLong(&ok) : 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!ok || pageSize <= 0)
        return -1;
    return residentPages * pageSize;
}

QString CommonMethods::GetTempPath() {
    return WithSlash(QDir::tempPath());
}

QString CommonMethods::GetTempFileName() {
    QTemporaryFile file(GetTempPath() + QStringLiteral("tarvexa-XXXXXX.tmp"));
    file.setAutoRemove(false);
    if (!file.open())
        throw Rtl::EFCreateError(Rtl::Format(QStringLiteral("Cannot create file \"%s\". %s"),
                                             {file.fileTemplate(), file.errorString()}));
    return file.fileName();
}

QString CommonMethods::GetDownloadsPath() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::currentPath() : docs;
}

bool CommonMethods::SelectDirectory(const QString &Caption, QString &Directory,
                                    QWidget *ParentWnd) {
    return Platform::Dialogs::SelectDirectory(
        Caption.isEmpty() ? QStringLiteral("Please specify a directory") : Caption, Directory,
        ParentWnd);
}

namespace {

bool gQuitting = false;

bool Terminating() {
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    static const bool connected = [app] {
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] { gQuitting = true; });
        return true;
    }();
    (void)connected;
    return gQuitting || QCoreApplication::closingDown();
}

} // namespace

void CommonMethods::wait(unsigned msec) {
    QElapsedTimer timer;
    timer.start();
    while (quint64(timer.elapsed()) < msec && !Terminating()) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

QString CommonMethods::NewGuid() {
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        throw TxException(QStringLiteral("Не удалось создать новый GUID"),
                          {QStringLiteral("{3FEB8567-76C3-499F-8EB9-E56BE503261A}")});
    return id.toString(QUuid::WithBraces).toUpper();
}

void CommonMethods::SetCaptionDelayed(QLabel *obj, const QString &Caption,
                                      unsigned MinMsecAfterLastUpdate) {
    if (!obj)
        return;
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const char *key = "tarvexaCaptionTick";
    const quint32 now = quint32(clock.elapsed());
    const QVariant last = obj->property(key);
    if (last.isValid() && quint32(now - last.toUInt()) <= MinMsecAfterLastUpdate)
        return;
    obj->setProperty(key, now);
    obj->setText(Caption);
}

// ---- Control utilities -----------------------------------------------------------------

void CommonMethods::UpdateMemoScrollBars(QPlainTextEdit *Memo) {
    if (!Memo)
        return;
    const QFontMetrics fm(Memo->font());
    int textWidth = 0;
    int lines = 0;
    for (QTextBlock b = Memo->document()->begin(); b.isValid(); b = b.next()) {
        textWidth = std::max(textWidth, fm.horizontalAdvance(b.text()));
        ++lines;
    }
    const int textHeight = lines * fm.lineSpacing();
    const QSize area = Memo->viewport()->size();
    Memo->setHorizontalScrollBarPolicy(textWidth > area.width() ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAlwaysOff);
    Memo->setVerticalScrollBarPolicy(textHeight > area.height() ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAlwaysOff);
}

namespace {

template <typename Apply> void ForTagged(int tagId, QWidget *parent, Apply apply) {
    if (!parent)
        return;
    const auto children = parent->findChildren<QWidget *>();
    for (QWidget *w : children) {
        const QVariant tag = w->property("Tag");
        if (tag.isValid() && tag.toInt() == tagId)
            apply(w);
    }
}

} // namespace

void CommonMethods::SetEnabledByTagID(int TagID, bool IsEnabled, QWidget *ParentControl) {
    ForTagged(TagID, ParentControl, [IsEnabled](QWidget *w) { w->setEnabled(IsEnabled); });
}

void CommonMethods::SetVisibleByTagID(int TagID, bool IsVisible, QWidget *ParentControl) {
    ForTagged(TagID, ParentControl, [IsVisible](QWidget *w) { w->setVisible(IsVisible); });
}

QWidget *CommonMethods::MainWindow() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}

void CommonMethods::SetEnabledToChild(QWidget *Control, bool Enabled) {
    if (!Control)
        return;
    Control->setEnabled(Enabled);
    const auto children = Control->findChildren<QWidget *>();
    for (QWidget *w : children)
        w->setEnabled(Enabled);
}

void CommonMethods::AddRichText(QTextEdit *RE, const QString &Text, const QColor &TxtColor) {
    if (!RE)
        return;
    QTextCursor cursor(RE->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(TxtColor);
    cursor.insertText(Text, format);
}

} // namespace Korimo::Classes::Common
