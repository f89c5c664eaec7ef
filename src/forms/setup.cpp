/*
 * Edits the program's settings in a tabbed dialog that sits between the settings object and the
 * ini file. Loading reads the file into the settings, copies them to the controls and applies them
 * program-wide; saving takes the controls back into the settings, writes the file and loads again.
 * Cancelling also reloads, which drops the edits. The pages must be built before the first load,
 * because both directions reach the controls through stored pointers. The server password is kept
 * apart from the visible connection string and joined to it again when the string is used or
 * saved.
 */
#include "forms/setup.h"

#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/txexception.h"
#include "forms/connectionstring.h"
#include "forms/formmethods.h"
#include "forms/gridcells.h"
#include "platform/db/connection.h"
#include "platform/dialogs/dialogs.h"
#include "platform/widgetdialogs/widgetdialogs.h"
#include "platform/ini/memini.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/sysutils.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <utility>
#include <vector>

namespace Korimo::Forms::Setup {

// The constructor does not set it; the destructor clears it if it points to the dialog being
// destroyed, so it is not left dangling.
TfrmSetup *frmSetup = nullptr;

namespace {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::TRoundMinutes;
using Korimo::Classes::Common::TSettings;
using Korimo::Classes::Common::TWhatCostUseWithLimits;

// Packs red into the lowest byte, unlike the usual RGB order: red 255, green 128, blue 0 gives 255
// + 128 * 256 = 33023. Alpha is dropped. WriteControls turns such numbers back with IntToColor.
int QColorToTColor(const QColor &c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The constant's text as a number; 1 when unreadable.
double ConstantValue(const QString &text) {
    // The decimal sign is fixed to a period whatever the system locale, matching the edit's
    // validator and the text WriteControls puts there.
    double v = 1;
    Rtl::TFormatSettings fs = Rtl::FormatSettings();
    fs.DecimalSeparator = QLatin1Char('.');
    // The validator lets an empty text or "1.2.3" through, so a fallback is needed; v is set again
    // so the result does not depend on what a failed call leaves in it.
    if (!Rtl::TryStrToFloat(text.trimmed(), v, fs))
        v = 1;
    return v;
}

// The numbers are positions in the list filled by BuildExtraPage, and ReadControls maps them back;
// all three must change together. Any other value selects the first entry, the question.
int WhatCostIndex(TWhatCostUseWithLimits v) {
    return v == TWhatCostUseWithLimits::UseOperCost
               ? 1
               : (v == TWhatCostUseWithLimits::UseCalcCost ? 2 : 0);
}

} // namespace

// The colour panels and the settings they edit.
std::vector<std::pair<TColorPanel *, int TSettings::*>> TfrmSetup::ColorPanels() const {
    // WriteControls and ReadControls both walk this list, so a panel entered here is loaded and
    // saved alike. The pointers are read at each call and need the general page to be built.
    return {{plSotrud, &TSettings::ColorSotrud},
            {plPartner, &TSettings::ColorPartner},
            {plKnown, &TSettings::ColorKnown},
            {plAllOther, &TSettings::ColorAllOther},
            {plGridGraph, &TSettings::ColorGridGraphic}};
}

// The plain check boxes and the settings they edit (the calendar apart).
std::vector<std::pair<QCheckBox *, bool TSettings::*>> TfrmSetup::CheckBoxes() const {
    // A new plain check box needs an entry here besides its creation on a page; without one it
    // would show no stored value and its state would be lost on saving.
    return {{cbIfOnePhoneThenAutoDetail, &TSettings::IfOnePhoneThenAutoDetail},
            {cbMtsHtml_UseCorrectTable, &TSettings::MtsHtml_UseCorrectTable},
            {cbCorrectCost, &TSettings::CorrectCost},
            {cb_IgnoreEmptyAbonentAndNullCost, &TSettings::IgnoreEmptyAbonentAndNullCost},
            {cb_OpenMainWindowAfterStart, &TSettings::OpenMainWindowAfterStart},
            {cb_ShowAdminTools, &TSettings::ShowAdminTools},
            {cb_ShowOperIcons, &TSettings::ShowOperIcons},
            {cb_ShowInDetailPlates, &TSettings::ShowInDetailPlates},
            {cbSmsIfOneSec, &TSettings::SmsIfOneSec},
            {cbMDI, &TSettings::MDI},
            {cbAddNdsToFileNames, &TSettings::AddNdsToFileNames},
            {cbAddAbcdefButtons, &TSettings::AddAbcdefButtons},
            {cbFixPhoneSotrud, &TSettings::FixPhoneSotrud}};
}

// Installing the default chooser first means Click can call FChooser without testing it. The
// background must be filled automatically, or the palette colour set by SetColor would not be
// painted.
TColorPanel::TColorPanel(const QString &caption, QWidget *parent) : QFrame(parent) {
    SetChooser({});
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAutoFillBackground(true);
    setMinimumSize(90, 24);
    setCursor(Qt::PointingHandCursor);
    FCaption = new QLabel(caption, this);
    FCaption->setAlignment(Qt::AlignCenter);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(FCaption);
}

// Keeps the colour and the painted background in step; both loading and a user's choice come
// through here.
void TColorPanel::SetColor(const QColor &color) {
    FColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

// An empty chooser brings back the standard colour dialog; another one can supply a colour without
// a dialog.
void TColorPanel::SetChooser(TChooser chooser) {
    if (!chooser)
        chooser = [](const QColor &c, QWidget *parent) -> std::optional<QColor> {
            const QColor chosen = QColorDialog::getColor(c, parent);
            // A cancelled dialog returns an invalid colour; as nullopt it makes Click leave the
            // panel unchanged.
            if (!chosen.isValid())
                return std::nullopt;
            return chosen;
        };
    FChooser = std::move(chooser);
}

void TColorPanel::Click() {
    if (const auto c = FChooser(FColor, this))
        SetColor(*c);
}

// Acts on release, and only inside the panel, so a press can be called off by dragging the pointer
// away, as with a push button.
void TColorPanel::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
    QFrame::mouseReleaseEvent(event);
}

// Building the dialog already has an effect beyond it: the load at the end applies the stored
// settings to the whole program, even if the dialog is never shown.
TfrmSetup::TfrmSetup(TSettings &settings, Platform::TMemIniFile &ini, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FSettings(settings), FIni(ini) {
    setWindowTitle(QStringLiteral("Настройка программы"));
    // Must exist before the Build methods, each of which adds its page to it.
    PageControl = new QTabWidget(this);
    BuildGeneralPage();
    BuildExtraPage();
    BuildWorkTimePage();
    BuildBasePage();
    const auto buttons =
        Classes::Common::FormMethods::OkCancelRow(this, QStringLiteral("Сохранить"));
    bnOK = buttons.OK;
    bnCancel = buttons.Cancel;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons.Layout);
    connect(bnOK, &QPushButton::clicked, this, &TfrmSetup::bnOKClick);
    connect(bnCancel, &QPushButton::clicked, this, &TfrmSetup::bnCancelClick);

    // The storage mode is changed only in the settings file.
    PageControl->setCurrentIndex(0);
    // The page is hidden, not removed: its controls still exist, so loading and saving carry the
    // storage settings through them. The index is looked up to stay right if pages are reordered.
    PageControl->setTabVisible(PageControl->indexOf(tsBase), false);
    Classes::Common::FormMethods::SetObjectNames({
        {rbLocal, "rbLocal"},
        {rbMSSQL, "rbMSSQL"},
        {edMSSQL_ConnStr, "edMSSQL_ConnStr"},
        {edLOCAL_Catalog, "edLOCAL_Catalog"},
        {bnLOCAL_SelectDir, "bnLOCAL_SelectDir"},
        {bnLOCAL_Check, "bnLOCAL_Check"},
        {lblMSSQL_ConnStr, "lblMSSQL_ConnStr"},
        {bnMSSQL_CreateConnStr, "bnMSSQL_CreateConnStr"},
        {bnMSSQL_CheckAndCreate, "bnMSSQL_CheckAndCreate"},
        {plSotrud, "plSotrud"},
        {plPartner, "plPartner"},
        {plKnown, "plKnown"},
        {plAllOther, "plAllOther"},
        {plGridGraph, "plGridGraph"},
        {cbIfOnePhoneThenAutoDetail, "cbIfOnePhoneThenAutoDetail"},
        {cbMtsHtml_UseCorrectTable, "cbMtsHtml_UseCorrectTable"},
        {cbCorrectCost, "cbCorrectCost"},
        {cbCorrectCostOperation, "cbCorrectCostOperation"},
        {lblCorrectCostConstant, "lblCorrectCostConstant"},
        {edCorrectCostConstant, "edCorrectCostConstant"},
        {cb_IgnoreEmptyAbonentAndNullCost, "cb_IgnoreEmptyAbonentAndNullCost"},
        {cb_OpenMainWindowAfterStart, "cb_OpenMainWindowAfterStart"},
        {cb_ShowAdminTools, "cb_ShowAdminTools"},
        {cb_ShowOperIcons, "cb_ShowOperIcons"},
        {cb_ShowInDetailPlates, "cb_ShowInDetailPlates"},
        {cbSmsIfOneSec, "cbSmsIfOneSec"},
        {lblSmsIfOneSec, "lblSmsIfOneSec"},
        {cbMDI, "cbMDI"},
        {cbAddNdsToFileNames, "cbAddNdsToFileNames"},
        {cbAddAbcdefButtons, "cbAddAbcdefButtons"},
        {cbFixPhoneSotrud, "cbFixPhoneSotrud"},
        {cbUseTotalPlataQuestion, "cbUseTotalPlataQuestion"},
        {edCompareDigits, "edCompareDigits"},
        {cbRoundCost, "cbRoundCost"},
        {rbMinRound_After60, "rbMinRound_After60"},
        {rbMinRound_Minutes, "rbMinRound_Minutes"},
        {PageControl, "PageControl"},
        {tsBase, "tsBase"},
        {bnOK, "bnOK"},
        {bnCancel, "bnCancel"},
    });
    // Comes last because it writes to controls of every page.
    LoadSettings();
}

TfrmSetup::~TfrmSetup() {
    if (frmSetup == this)
        frmSetup = nullptr;
}

// Creates controls without values; WriteControls fills them. The tab widget takes ownership of the
// page when it is added at the end.
void TfrmSetup::BuildGeneralPage() {
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *colors = new QGroupBox(QStringLiteral("Подсвечивать телефоны в детализациях"), page);
    auto *cl = new QHBoxLayout(colors);
    plSotrud = new TColorPanel(QStringLiteral("Сотрудник"), colors);
    plPartner = new TColorPanel(QStringLiteral("Партнер"), colors);
    plKnown = new TColorPanel(QStringLiteral("Известный"), colors);
    plAllOther = new TColorPanel(QStringLiteral("Все остальные"), colors);
    for (TColorPanel *p : {plSotrud, plPartner, plKnown, plAllOther})
        cl->addWidget(p);
    auto *graph = new QGroupBox(QStringLiteral("Цвет графиков в таблицах"), page);
    auto *gl = new QHBoxLayout(graph);
    plGridGraph = new TColorPanel(QStringLiteral("07:11:23"), graph);
    gl->addWidget(plGridGraph);
    gl->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(colors, 1);
    top->addWidget(graph);
    v->addLayout(top);

    cbIfOnePhoneThenAutoDetail = new QCheckBox(
        QStringLiteral("Если информация только по одному телефону, то сразу открывать детализацию"),
        page);
    cbIfOnePhoneThenAutoDetail->setToolTip(
        QStringLiteral("Если в базе данных представлена информация только по одному телефону, "
                       "\r\nто сразу после создания сводного отчета формировать детализацию"));
    v->addWidget(cbIfOnePhoneThenAutoDetail);
    cbSmsIfOneSec = new QCheckBox(page);
    lblSmsIfOneSec =
        new QLabel(QStringLiteral("Если отсутствует значение \"Услуга\" то воспринимать соединения "
                                  "\r\nдлительностью 1 секунда как СМС остальные как звонки"),
                   page);
    // The check box has no text of its own, so the filter makes a click on this separate label
    // toggle it.
    lblSmsIfOneSec->installEventFilter(this);
    auto *sms = new QHBoxLayout;
    sms->addWidget(cbSmsIfOneSec);
    sms->addWidget(lblSmsIfOneSec, 1);
    v->addLayout(sms);
    cbMDI = new QCheckBox(
        QStringLiteral("Открывать сводный отчет и детализацию внутри главного окна"), page);
    cbFixPhoneSotrud = new QCheckBox(
        QStringLiteral("Фиксировать колонки \"Телефон\" и \"Сотрудник\" в сводных отчетах"), page);
    cbAddNdsToFileNames = new QCheckBox(
        QStringLiteral("Добавлять \"С НДС\" и \"Без НДС\" к названиям файлов Excel при экспорте"),
        page);
    cbAddAbcdefButtons = new QCheckBox(
        QStringLiteral("Добавить кнопки \"Информация по телефону\" в детализациях"), page);
    for (QCheckBox *c : {cbMDI, cbFixPhoneSotrud, cbAddNdsToFileNames, cbAddAbcdefButtons})
        v->addWidget(c);

    edCompareDigits = new QLineEdit(page);
    // Digits only, but an empty text is allowed; ReadControls then uses 10.
    edCompareDigits->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    edCompareDigits->setMaximumWidth(50);
    auto *cmp = new QHBoxLayout;
    cmp->addWidget(new QLabel(QStringLiteral("Сравнивать номера телефонов по последним"), page));
    cmp->addWidget(edCompareDigits);
    cmp->addWidget(new QLabel(QStringLiteral("цифрам"), page));
    cmp->addStretch();
    v->addLayout(cmp);
    cbRoundCost = new QComboBox(page);
    // WriteControls selects by position and ReadControls reads the text as a number, so a change
    // of entries or order must be matched there.
    cbRoundCost->addItems({QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("0")});
    auto *rc = new QHBoxLayout;
    rc->addWidget(new QLabel(QStringLiteral("Округлять суммы до "), page));
    rc->addWidget(cbRoundCost);
    rc->addWidget(new QLabel(QStringLiteral("знаков после запятой"), page));
    rc->addStretch();
    v->addLayout(rc);

    auto *minutes = new QGroupBox(QStringLiteral("Огругление исходящих минут"), page);
    auto *ml = new QVBoxLayout(minutes);
    // The two buttons exclude each other because they share the group box as parent.
    rbMinRound_After60 = new QRadioButton(
        QStringLiteral("Метод 1: 0-3 секунды = 0; 3-60 секунд = 1 минута; > 1 минуты = как есть"),
        minutes);
    rbMinRound_Minutes = new QRadioButton(
        QStringLiteral("Метод 2: 0-3 секунды = 0; > 3 секунд = поминутно"), minutes);
    ml->addWidget(rbMinRound_After60);
    ml->addWidget(rbMinRound_Minutes);
    v->addWidget(minutes);

    cbCorrectCost = new QCheckBox(
        QStringLiteral("Корректировать стоимость вызовов при формировании отчетов и детализаций"),
        page);
    cbCorrectCostOperation = new QComboBox(page);
    // The position is the stored value itself: 0 multiplies, 1 divides. Reordering the entries
    // would change the meaning of saved settings.
    cbCorrectCostOperation->addItems({QStringLiteral("Умножать"), QStringLiteral("Делить")});
    lblCorrectCostConstant = new QLabel(QStringLiteral("на константу"), page);
    edCorrectCostConstant = new QLineEdit(page);
    // Neither a sign nor a comma can be typed, so the constant cannot be negative and uses a
    // period in any locale.
    edCorrectCostConstant->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this));
    auto *cc = new QHBoxLayout;
    cc->addWidget(cbCorrectCost);
    cc->addWidget(cbCorrectCostOperation);
    cc->addWidget(lblCorrectCostConstant);
    cc->addWidget(edCorrectCostConstant);
    cc->addStretch();
    v->addLayout(cc);
    v->addStretch();
    connect(cbCorrectCost, &QCheckBox::toggled, this, &TfrmSetup::cbCorrectCostClick);
    PageControl->addTab(page, QStringLiteral("Общие настройки"));
}

void TfrmSetup::BuildExtraPage() {
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *mts = new QGroupBox(QStringLiteral("Детализации МТС"), page);
    auto *ml = new QVBoxLayout(mts);
    cbMtsHtml_UseCorrectTable = new QCheckBox(
        QStringLiteral(
            "При загрузке детализаций МТС: HTML учитывать таблицу \"Корректировки по счету\""),
        mts);
    ml->addWidget(cbMtsHtml_UseCorrectTable);
    v->addWidget(mts);
    cb_IgnoreEmptyAbonentAndNullCost = new QCheckBox(
        QStringLiteral(
            "В отчетах игнорировать вызовы с пустым полем \"Абонент\" и нулевой стоимостью"),
        page);
    cb_OpenMainWindowAfterStart = new QCheckBox(
        QStringLiteral("Открывать окно \"Загрузка детализации\" при старте программы"), page);
    cb_ShowAdminTools = new QCheckBox(
        QStringLiteral("Показывать меню \"Инструменты Администратора\" в главном окне"), page);
    cb_ShowOperIcons =
        new QCheckBox(QStringLiteral("Отображать иконки операторов в полной детализации"), page);
    cb_ShowInDetailPlates = new QCheckBox(
        QStringLiteral("Отображать в полной детализации абон.плату, прочие платежи и т.д."), page);
    for (QCheckBox *c : {cb_IgnoreEmptyAbonentAndNullCost, cb_OpenMainWindowAfterStart,
                         cb_ShowAdminTools, cb_ShowOperIcons, cb_ShowInDetailPlates})
        v->addWidget(c);
    auto *totals = new QLabel(
        QStringLiteral("Если программа обнаружит, что в детализации присутствуют суммарные "
                       "начисления от оператора, то для вычисления перерасхода"),
        page);
    totals->setWordWrap(true);
    v->addWidget(totals);
    cbUseTotalPlataQuestion = new QComboBox(page);
    // The order is fixed by WhatCostIndex and ReadControls: ask, the operator's totals, the
    // calculated totals.
    cbUseTotalPlataQuestion->addItems(
        {QStringLiteral("Запросить действие"),
         QStringLiteral("Использовать суммарные начисления от оператора"),
         QStringLiteral("Использовать расчетные суммарные начисления")});
    v->addWidget(cbUseTotalPlataQuestion);
    v->addStretch();
    PageControl->addTab(page, QStringLiteral("Доп.настройки"));
}

// Array positions are what gets stored: day 0 is Monday, and hour h covers the time from h:00 to
// the next full hour.
void TfrmSetup::BuildWorkTimePage() {
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("Настройка рабочего времени для сводного отчета \r\n"
                                           "\"По дням недели и времени суток\""),
                            page));
    auto *days = new QGroupBox(QStringLiteral("Рабочие дни недели"), page);
    auto *dl = new QHBoxLayout(days);
    const char *const names[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
    for (int d = 0; d < 7; ++d) {
        cbDay[d] = new QCheckBox(QString::fromUtf8(names[d]), days);
        // Object names count days from 01 while the array counts from 0, so Monday is cbDay[0] and
        // "cbDay_01". The hour names below start at 00 and match their index.
        cbDay[d]->setObjectName(QStringLiteral("cbDay_%1").arg(d + 1, 2, 10, QLatin1Char('0')));
        dl->addWidget(cbDay[d]);
    }
    v->addWidget(days);
    auto *hours = new QGroupBox(QStringLiteral("Рабочие часы"), page);
    auto *hl = new QGridLayout(hours);
    for (int h = 0; h < 24; ++h) {
        // The remainder turns the end of the last hour into midnight: "23:00 - 00:00".
        cbHour[h] = new QCheckBox(QStringLiteral("%1:00 - %2:00")
                                      .arg(h, 2, 10, QLatin1Char('0'))
                                      .arg((h + 1) % 24, 2, 10, QLatin1Char('0')),
                                  hours);
        cbHour[h]->setObjectName(QStringLiteral("cbHour_%1").arg(h, 2, 10, QLatin1Char('0')));
        // Fills three columns from top to bottom with 9, 9 and 6 hours: hour 8 ends the first
        // column, 17 goes to column 1, row 8, and 23 to column 2, row 5.
        const int column = h < 9 ? 0 : (h < 18 ? 1 : 2);
        const int row = h < 9 ? h : (h < 18 ? h - 9 : h - 18);
        hl->addWidget(cbHour[h], row, column);
    }
    v->addWidget(hours);
    v->addStretch();
    PageControl->addTab(page, QStringLiteral("Рабочее время"));
}

// The two radio buttons share the page as parent and so exclude each other.
void TfrmSetup::BuildBasePage() {
    tsBase = new QWidget;
    auto *v = new QVBoxLayout(tsBase);
    rbLocal =
        new QRadioButton(QStringLiteral("Использовать локальные базы данных (Access)"), tsBase);
    bnLOCAL_SelectDir = new QPushButton(QStringLiteral("Выбрать каталог"), tsBase);
    edLOCAL_Catalog = new QLineEdit(tsBase);
    bnLOCAL_Check = new QPushButton(
        QStringLiteral("Проверить подключение и создать, если нужно, таблицы."), tsBase);
    rbMSSQL = new QRadioButton(QStringLiteral("Использовать MS SQL сервер"), tsBase);
    lblMSSQL_ConnStr = new QLabel(QStringLiteral("Строка подключения к MS SQL серверу"), tsBase);
    edMSSQL_ConnStr = new QLineEdit(tsBase);
    bnMSSQL_CreateConnStr = new QPushButton(QStringLiteral("..."), tsBase);
    bnMSSQL_CheckAndCreate = new QPushButton(
        QStringLiteral("Проверить подключение и создать, если нужно, таблицы."), tsBase);
    auto *local = new QHBoxLayout;
    local->addWidget(bnLOCAL_SelectDir);
    local->addWidget(edLOCAL_Catalog, 1);
    auto *server = new QHBoxLayout;
    server->addWidget(edMSSQL_ConnStr, 1);
    server->addWidget(bnMSSQL_CreateConnStr);
    v->addWidget(rbLocal);
    v->addLayout(local);
    v->addWidget(bnLOCAL_Check);
    v->addWidget(rbMSSQL);
    v->addWidget(lblMSSQL_ConnStr);
    v->addLayout(server);
    v->addWidget(bnMSSQL_CheckAndCreate);
    v->addStretch();
    // Switching modes toggles both buttons and runs the handler more than once; that does no harm,
    // as it derives everything from the present state of rbMSSQL.
    connect(rbLocal, &QRadioButton::toggled, this, &TfrmSetup::rbBaseClick);
    connect(rbMSSQL, &QRadioButton::toggled, this, &TfrmSetup::rbBaseClick);
    connect(bnMSSQL_CreateConnStr, &QPushButton::clicked, this,
            &TfrmSetup::bnMSSQL_CreateConnStrClick);
    connect(bnMSSQL_CheckAndCreate, &QPushButton::clicked, this,
            &TfrmSetup::bnMSSQL_CheckAndCreateClick);
    PageControl->addTab(tsBase, QStringLiteral("Хранение данных"));
}

// Enables the controls of the chosen storage mode and disables the others. LoadSettings also calls
// it directly, because setting a button to the state it already has emits no signal.
void TfrmSetup::rbBaseClick() {
    const bool server = rbMSSQL->isChecked();
    for (QWidget *w :
         {static_cast<QWidget *>(bnLOCAL_SelectDir), static_cast<QWidget *>(edLOCAL_Catalog),
          static_cast<QWidget *>(bnLOCAL_Check)})
        w->setEnabled(!server);
    for (QWidget *w :
         {static_cast<QWidget *>(lblMSSQL_ConnStr), static_cast<QWidget *>(edMSSQL_ConnStr),
          static_cast<QWidget *>(bnMSSQL_CreateConnStr),
          static_cast<QWidget *>(bnMSSQL_CheckAndCreate)})
        w->setEnabled(server);
}

// Gives the full string for checking, editing and saving. With no password in the edit the kept
// one is inserted; with one typed, or none kept, the text is returned as it stands.
QString TfrmSetup::ServerConnectionString() const {
    const QString text = edMSSQL_ConnStr->text();
    QString typed;
    // Called for the password it extracts; the stripped string it returns is not needed here.
    Platform::ConnectionStringWithoutPassword(text, &typed);
    // A password typed into the edit counts over the kept one.
    if (!typed.isEmpty() || FServerPassword.isEmpty())
        return text;
    return Platform::ConnectionStringWithPassword(text, FServerPassword);
}

// The editor receives the string with its password, and its result is split again, so the edit
// shows the rest. A cancelled editor returns nothing and leaves both the edit and the kept
// password as they were.
void TfrmSetup::bnMSSQL_CreateConnStrClick() {
    QWidget *owner = Classes::Common::FormMethods::MainWindow();
    const std::optional<QString> edited =
        TfrmConnectionString::Edit(owner ? owner : this, ServerConnectionString());
    if (edited)
        edMSSQL_ConnStr->setText(
            Platform::ConnectionStringWithoutPassword(*edited, &FServerPassword));
}

// Tests the string as it now stands in the dialog, saved or not. Exceptions are caught here
// because Qt does not support letting them pass out of a slot.
void TfrmSetup::bnMSSQL_CheckAndCreateClick() {
    try {
        // The check is a function supplied from outside; when none is set, the error is thrown to
        // be shown the same way as a failed check.
        if (!FCheckServer)
            throw Classes::Exceptions::TxException(
                QStringLiteral("Проверка подключения к серверу недоступна"),
                {QStringLiteral("{5D0B6C2E-8F4A-4B71-9E3D-2A6C1F8B7E40}")});
        // A returned text is a warning and the success message still follows it; a failed check
        // has to throw to skip that message.
        const QString warning = FCheckServer(ServerConnectionString());
        if (!warning.isEmpty())
            Platform::Dialogs::MessageBox(warning, QStringLiteral("Проверка соединения"),
                                          Platform::MsgIcon::Warning, Platform::MsgButtons::Ok,
                                          this);
        Platform::Dialogs::MessageBox(
            QStringLiteral("Подключение к SQL-серверу произведено успешно!"),
            QStringLiteral("Проверка соединения"), Platform::MsgIcon::Information,
            Platform::MsgButtons::Ok, this);
    } catch (const std::exception &e) {
        Classes::Exceptions::TxException::ApplicationException(this, e);
    }
}

// The operation and constant matter only while the correction is on. Like rbBaseClick, it is also
// called after loading, when the box may not have emitted a change.
void TfrmSetup::cbCorrectCostClick() {
    const bool on = cbCorrectCost->isChecked();
    cbCorrectCostOperation->setEnabled(on);
    edCorrectCostConstant->setEnabled(on);
    lblCorrectCostConstant->setEnabled(on);
}

// Copies the settings to the controls and must mirror ReadControls: a setting handled in one of
// them alone would be lost or reset on saving.
void TfrmSetup::WriteControls() {
    const TSettings &v = FSettings;
    // The checked button of an exclusive pair cannot be unchecked directly; checking the other one
    // does it. Setting both therefore works whichever was on before.
    rbMSSQL->setChecked(v.ServerBase);
    rbLocal->setChecked(!v.ServerBase);
    // Splits the stored string: the password goes to FServerPassword, the rest to the edit.
    edMSSQL_ConnStr->setText(
        Platform::ConnectionStringWithoutPassword(v.MSSQL_ConnectionString, &FServerPassword));
    edLOCAL_Catalog->setText(v.LOCAL_Catalog);
    for (const auto &[panel, member] : ColorPanels())
        panel->SetColor(CommonMethods::IntToColor(v.*member));
    for (const auto &[box, member] : CheckBoxes())
        box->setChecked(v.*member);
    for (int d = 0; d < 7; ++d)
        cbDay[d]->setChecked(v.WorkDays[d]);
    for (int h = 0; h < 24; ++h)
        cbHour[h]->setChecked(v.WorkHours[h]);
    // Any stored value other than 1 is shown as multiplication.
    cbCorrectCostOperation->setCurrentIndex(v.CorrectCostOperation == 1 ? 1 : 0);
    // With a comma as the system's decimal sign, 1.5 would appear as "1,5", which ConstantValue
    // cannot read and would turn into 1.
    Rtl::TFormatSettings dot = Rtl::FormatSettings();
    dot.DecimalSeparator = QLatin1Char('.');
    edCorrectCostConstant->setText(Rtl::FloatToStr(v.CorrectCostConstant, dot));
    cbUseTotalPlataQuestion->setCurrentIndex(WhatCostIndex(v.WhatCostUseWithLimits));
    edCompareDigits->setText(QString::number(v.CompareDigits));
    // Positions follow the list "4", "2", "0": 2 decimals select entry 1, 0 decimals entry 2, and
    // any other value entry 0.
    cbRoundCost->setCurrentIndex(v.RoundCost == 2 ? 1 : (v.RoundCost == 0 ? 2 : 0));
    rbMinRound_After60->setChecked(v.RoundMinutes == TRoundMinutes::After60);
    rbMinRound_Minutes->setChecked(v.RoundMinutes == TRoundMinutes::Minutes);
}

// Copies the controls into the settings in memory; SaveSettings writes the file afterwards. Texts
// that cannot be read are replaced by defaults, so saving does not stop on them.
void TfrmSetup::ReadControls() {
    TSettings &v = FSettings;
    v.ServerBase = rbMSSQL->isChecked();
    // The edit shows the string without the kept password, so its bare text would lose it.
    v.MSSQL_ConnectionString = ServerConnectionString();
    v.LOCAL_Catalog = edLOCAL_Catalog->text();
    for (const auto &[panel, member] : ColorPanels())
        v.*member = QColorToTColor(panel->Color());
    for (const auto &[box, member] : CheckBoxes())
        v.*member = box->isChecked();
    for (int d = 0; d < 7; ++d)
        v.WorkDays[d] = cbDay[d]->isChecked();
    for (int h = 0; h < 24; ++h)
        v.WorkHours[h] = cbHour[h]->isChecked();
    v.CorrectCostOperation = cbCorrectCostOperation->currentIndex();
    // Zero would wipe out every cost when multiplying and cannot be a divisor, so "0" or "0.00"
    // becomes 1. The edit is changed too, so that it shows the value in use.
    if (ConstantValue(edCorrectCostConstant->text()) == 0)
        edCorrectCostConstant->setText(QStringLiteral("1"));
    v.CorrectCostConstant = ConstantValue(edCorrectCostConstant->text());
    const int index = cbUseTotalPlataQuestion->currentIndex();
    v.WhatCostUseWithLimits = index == 1 ? TWhatCostUseWithLimits::UseOperCost
                                         : (index == 2 ? TWhatCostUseWithLimits::UseCalcCost
                                                       : TWhatCostUseWithLimits::Ask);
    // An empty edit gives 10 digits.
    v.CompareDigits = Rtl::StrToIntDef(edCompareDigits->text(), 10);
    v.RoundCost = Rtl::StrToIntDef(cbRoundCost->currentText(), 4);
    // With neither button checked the first method is taken.
    v.RoundMinutes =
        rbMinRound_Minutes->isChecked() ? TRoundMinutes::Minutes : TRoundMinutes::After60;
}

// Used by the constructor, after saving and on cancelling, so each of these ends with file,
// settings, controls and program-wide values in agreement. The order matters: the controls need
// the loaded settings, and the enabling calls need the controls' new states.
void TfrmSetup::LoadSettings() {
    FSettings.Load(FIni);
    WriteControls();
    rbBaseClick();
    cbCorrectCostClick();
    // Derived program-wide values.
    FSettings.Apply();
    // The grids' graph colour is handed over separately, after the settings have been loaded.
    Korimo::Classes::Common::GridCells::SetGraphColor(FSettings.GridGraphColor());
}

// Reloading after the write refreshes the controls with the values as stored and applies them at
// once, without a restart.
void TfrmSetup::SaveSettings() {
    ReadControls();
    FSettings.Save(FIni);
    LoadSettings();
}

// Takes this one setting from the file again and leaves unsaved edits in the other controls alone.
// The combo box has to follow, because the next save writes what it shows.
void TfrmSetup::SetUseTotalPlataQuestionValue() {
    FSettings.WhatCostUseWithLimits = TSettings::ReadWhatCostUseWithLimits(FIni);
    cbUseTotalPlataQuestion->setCurrentIndex(WhatCostIndex(FSettings.WhatCostUseWithLimits));
}

// Runs the dialog modally; true means the settings were saved, since bnOKClick saves before it
// accepts.
bool TfrmSetup::Execute() {
    // Over the main window, with the size its layout gives, inside the screen.
    Platform::WidgetDialogs::PlaceOverOwner(*this, Classes::Common::FormMethods::MainWindow());
    return Platform::Dialogs::Exec(*this) == QDialog::Accepted;
}

// Saving comes first: if it throws, the dialog is not accepted and stays open with the user's
// input.
void TfrmSetup::bnOKClick() {
    SaveSettings();
    accept();
}

void TfrmSetup::bnCancelClick() {
    reject();
}

// Esc and the window's close icon arrive here as well as the cancel button, so the edits are
// dropped on each of these ways out. The reload keeps the dialog object ready to be shown again.
void TfrmSetup::reject() {
    LoadSettings();
    QDialog::reject();
}

// Makes the label act as the text of its check box.
bool TfrmSetup::eventFilter(QObject *watched, QEvent *event) {
    // The event type is tested before the cast, which is valid only for mouse events.
    if (watched == lblSmsIfOneSec && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        cbSmsIfOneSec->toggle();
        // The click is used up here and does not reach the label; everything else goes on to the
        // base class.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace Korimo::Forms::Setup
