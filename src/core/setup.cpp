/*
 * Builds the settings dialog, fills it from the ini object and writes it back, and meanwhile
 * serves the dialog's own controls as the program's working calendar and directory colours. The
 * constructor creates the pages first and then calls LoadSettings, which also publishes the
 * derived values to the Korimo globals, so creating the dialog already affects the program. Saving
 * writes the controls and loads them again; rejecting loads them without writing, which undoes the
 * edits. The key tables for check boxes and colours are shared by both directions, and combo box
 * positions carry meaning, so their item order must be kept.
 */
#include "core/setup.h"
#include "core/commonmethods.h"

#include "core/encodedecode.h"
#include "core/globals.h"
#include "core/gridcells.h"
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

namespace Korimo::Forms::Setup {

// The destructor resets this when it points to the dialog being destroyed, so it does not dangle.
TfrmSetup *frmSetup = nullptr;
// Replaceable, so the dialog can be run without a real modal loop. A replacement has to return
// QDialog::Accepted for Execute to report success.
std::function<int(QDialog &)> TfrmSetup::Exec = [](QDialog &d) { return d.exec(); };

namespace {

const QString kBase = QStringLiteral("Base");
const QString kColors = QStringLiteral("Colors");
const QString kSetup = QStringLiteral("Setup");
const QString kSvodReport = QStringLiteral("SvodReport");

// Red sits in the lowest byte: 33023 is 0x0080FF, which gives red 255, green 128 and blue 0. Bits
// above the third byte are dropped.
QColor TColorToQColor(int c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
// The inverse of TColorToQColor; the alpha part of the colour is lost.
int QColorToTColor(const QColor &c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The check boxes of the table that are plain booleans of [Setup].
struct BoolKey {
    QCheckBox *box;
    // Null for the day and hour boxes, whose key contains a number and is built by BoolKeyName.
    const char *key;
    bool def;
};

// Copies the control pointers out of the form, so the pages must have been built before. The order
// of the table is the order in which SaveSettings writes the keys. Keys and defaults repeat those
// of ForEachBool in the settings class and have to stay in step with them.
std::vector<BoolKey> BoolKeys(const TfrmSetup &f) {
    std::vector<BoolKey> keys = {
        {f.cbIfOnePhoneThenAutoDetail, "IfOnePhoneThenAutoDetail", true},
        {f.cbMtsHtml_UseCorrectTable, "MtsHtml_UseCorrectTable", true},
    };
    // Monday to Friday are on by default.
    for (int d = 0; d < 7; ++d)
        keys.push_back({f.cbDay[d], nullptr, d < 5});
    // Nine hours are on by default, from the 9 o'clock box up to and including the 17 o'clock box.
    for (int h = 0; h < 24; ++h)
        keys.push_back({f.cbHour[h], nullptr, h >= 9 && h <= 17});
    const std::vector<BoolKey> rest = {
        {f.cbCorrectCost, "CorrectCost", false},
        {f.cb_IgnoreEmptyAbonentAndNullCost, "IgnoreEmptyAbonentAndNullCost", false},
        {f.cb_OpenMainWindowAfterStart, "OpenMainWindowAfterStart", true},
        {f.cb_ShowAdminTools, "ShowAdminTools", false},
        {f.cb_ShowOperIcons, "ShowOperIcons", true},
        {f.cb_ShowInDetailPlates, "ShowInDetailPlates", false},
        {f.cbSmsIfOneSec, "SmsIfOneSec", true},
        {f.cbMDI, "MDI", true},
        {f.cbAddNdsToFileNames, "AddNdsToFileNames", true},
        {f.cbAddAbcdefButtons, "AddAbcdefButtons", true},
        {f.cbFixPhoneSotrud, "FixPhoneSotrud", false},
    };
    keys.insert(keys.end(), rest.begin(), rest.end());
    return keys;
}

// A box without a key of its own is found by its address, and its position gives the number:
// cbDay[0] is "Work Day 01", since days count from 1, while cbHour[0] is "Work Hour 00".
QString BoolKeyName(const TfrmSetup &f, const BoolKey &k) {
    if (k.key)
        return QString::fromLatin1(k.key);
    for (int d = 0; d < 7; ++d)
        if (f.cbDay[d] == k.box)
            return QStringLiteral("Work Day %1").arg(d + 1, 2, 10, QLatin1Char('0'));
    for (int h = 0; h < 24; ++h)
        if (f.cbHour[h] == k.box)
            return QStringLiteral("Work Hour %1").arg(h, 2, 10, QLatin1Char('0'));
    // Not reached for entries made by BoolKeys, where a null key goes with a day or hour box.
    return QString();
}

struct ColorKey {
    TColorPanel *panel;
    const char *key;
    int def;
};

// Like BoolKeys, this needs the panels to exist. The same keys and defaults stand in ForEachColor
// of the settings class, and a change has to be made in both.
std::vector<ColorKey> ColorKeys(const TfrmSetup &f) {
    return {{f.plSotrud, "Sotrud", 15400938},
            {f.plPartner, "Partner", 14811135},
            {f.plKnown, "Known", 16771818},
            {f.plAllOther, "AllOther", 16777215},
            {f.plGridGraph, "GridGraphic", 33023}};
}

// The constant's text as a number; 1 when unreadable.
double ConstantValue(const QString &text) {
    // A readable zero comes back as 0, not as 1, so callers that need a usable factor have to test
    // for it themselves.
    double v = 1;
    Rtl::TFormatSettings fs = Rtl::FormatSettings();
    fs.DecimalSeparator = QLatin1Char('.');
    // The value is set again on failure, so the result does not depend on what a failed conversion
    // leaves in it.
    if (!Rtl::TryStrToFloat(text.trimmed(), v, fs))
        v = 1;
    return v;
}

} // namespace

// Replaceable, so that a colour can be supplied without opening a dialog. An empty result means
// that the user cancelled.
std::function<std::optional<QColor>(const QColor &, QWidget *)> TColorPanel::ChooseColor =
    [](const QColor &c, QWidget *parent) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(c, parent);
    // QColorDialog reports a cancel as an invalid colour, which is turned into an empty optional
    // here so that it cannot be mistaken for a choice.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
};

TColorPanel::TColorPanel(const QString &caption, QWidget *parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without this the panel would not paint the Window colour that SetColor puts into its
    // palette.
    setAutoFillBackground(true);
    setMinimumSize(90, 24);
    setCursor(Qt::PointingHandCursor);
    FCaption = new QLabel(caption, this);
    FCaption->setAlignment(Qt::AlignCenter);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(FCaption);
}

// FColor is the value Click offers as the starting colour; the palette merely shows it. Just the
// Window role is changed, on a copy of the current palette, so the caption keeps its text colour.
void TColorPanel::SetColor(const QColor &color) {
    FColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

// A cancelled choice leaves the colour as it was. A new one stays in the panel until SaveSettings
// writes it.
void TColorPanel::Click() {
    if (const auto c = ChooseColor(FColor, this))
        SetColor(*c);
}

void TColorPanel::mouseReleaseEvent(QMouseEvent *event) {
    // The button has to be released inside the panel, so dragging off it before letting go cancels
    // the click, as with a push button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
    QFrame::mouseReleaseEvent(event);
}

// The pages have to be complete before LoadSettings runs, because it writes to controls on all
// four of them.
TfrmSetup::TfrmSetup(Platform::TMemIniFile &settings, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FSettings(settings), FMailPasswordKey(Korimo::EncodeDecode::DefaultKey) {
    setWindowTitle(QStringLiteral("Настройка программы"));
    PageControl = new QTabWidget(this);
    BuildGeneralPage();
    BuildExtraPage();
    BuildWorkTimePage();
    BuildBasePage();
    bnOK = new QPushButton(QStringLiteral("Сохранить"), this);
    bnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    // Enter therefore saves the settings.
    bnOK->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnOK);
    buttons->addWidget(bnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    connect(bnOK, &QPushButton::clicked, this, &TfrmSetup::bnOKClick);
    connect(bnCancel, &QPushButton::clicked, this, &TfrmSetup::bnCancelClick);

    // The storage mode is changed only in the settings file.
    PageControl->setCurrentIndex(0);
    // Hiding the tab keeps its controls alive, so LoadSettings and SaveSettings still carry the
    // storage mode, catalogue and connection string through them. The page is looked up by its
    // widget, which works wherever it stands among the tabs.
    PageControl->setTabVisible(PageControl->indexOf(tsBase), false);
    LoadSettings();
}

// Both global references are cleared only if they still point to this dialog, since another object
// may have taken over either of them.
TfrmSetup::~TfrmSetup() {
    if (&Korimo::Classes::Common::CommonMethods::SetupValues() == this)
        Korimo::Classes::Common::CommonMethods::SetSetupValues(nullptr);
    if (frmSetup == this)
        frmSetup = nullptr;
}

// Creates the controls without values, which come later from LoadSettings. The page has no parent
// at first and passes to the tab widget in addTab.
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
    // The text stands in a label apart from its check box, so a click on it would not reach the
    // box; eventFilter passes it on.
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
    // The pattern also accepts an empty box, which SaveSettings then stores as 10.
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
    // LoadSettings selects by position, with 0 for "4", 1 for "2" and 2 for "0", while
    // SaveSettings reads the item's text as a number. New items therefore need a plain number as
    // text and a matching position in LoadSettings.
    cbRoundCost->addItems({QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("0")});
    auto *rc = new QHBoxLayout;
    rc->addWidget(new QLabel(QStringLiteral("Округлять суммы до "), page));
    rc->addWidget(cbRoundCost);
    rc->addWidget(new QLabel(QStringLiteral("знаков после запятой"), page));
    rc->addStretch();
    v->addLayout(rc);

    auto *minutes = new QGroupBox(QStringLiteral("Огругление исходящих минут"), page);
    auto *ml = new QVBoxLayout(minutes);
    // The two radio buttons exclude each other because they share the group box as their parent.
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
    // The position is what gets stored: 0 multiplies and 1 divides, so the texts may change but
    // not their order.
    cbCorrectCostOperation->addItems({QStringLiteral("Умножать"), QStringLiteral("Делить")});
    lblCorrectCostConstant = new QLabel(QStringLiteral("на константу"), page);
    edCorrectCostConstant = new QLineEdit(page);
    // No minus sign can be typed. The pattern still lets texts such as "1.2.3" or an empty box
    // through, and ConstantValue deals with those.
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
    // Position 0 asks, 1 takes the operator's totals and 2 the calculated ones; SaveSettings and
    // SetUseTotalPlataQuestionValue rely on this order.
    cbUseTotalPlataQuestion->addItems(
        {QStringLiteral("Запросить действие"),
         QStringLiteral("Использовать суммарные начисления от оператора"),
         QStringLiteral("Использовать расчетные суммарные начисления")});
    v->addWidget(cbUseTotalPlataQuestion);
    v->addStretch();
    PageControl->addTab(page, QStringLiteral("Доп.настройки"));
}

void TfrmSetup::BuildWorkTimePage() {
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("Настройка рабочего времени для сводного отчета \r\n"
                                           "\"По дням недели и времени суток\""),
                            page));
    auto *days = new QGroupBox(QStringLiteral("Рабочие дни недели"), page);
    auto *dl = new QHBoxLayout(days);
    // Monday comes first, so index d matches the key "Work Day" d + 1 and the WorkDay number d +
    // 1.
    const char *const names[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
    for (int d = 0; d < 7; ++d) {
        cbDay[d] = new QCheckBox(QString::fromUtf8(names[d]), days);
        dl->addWidget(cbDay[d]);
    }
    v->addWidget(days);
    auto *hours = new QGroupBox(QStringLiteral("Рабочие часы"), page);
    auto *hl = new QGridLayout(hours);
    for (int h = 0; h < 24; ++h) {
        // The remainder wraps the last label round midnight: hour 23 reads "23:00 - 00:00".
        cbHour[h] = new QCheckBox(QStringLiteral("%1:00 - %2:00")
                                      .arg(h, 2, 10, QLatin1Char('0'))
                                      .arg((h + 1) % 24, 2, 10, QLatin1Char('0')),
                                  hours);
        // Hours 0-8, 9-17 and 18-23 form three columns, the middle one being the default working
        // time. Hour 13 lands in column 1, row 4, and hour 20 in column 2, row 2.
        const int column = h < 9 ? 0 : (h < 18 ? 1 : 2);
        const int row = h < 9 ? h : (h < 18 ? h - 9 : h - 18);
        hl->addWidget(cbHour[h], row, column);
    }
    v->addWidget(hours);
    v->addStretch();
    PageControl->addTab(page, QStringLiteral("Рабочее время"));
}

void TfrmSetup::BuildBasePage() {
    tsBase = new QWidget;
    auto *v = new QVBoxLayout(tsBase);
    // This button and rbMSSQL exclude each other because both have tsBase as their parent.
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
    // Switching the mode toggles both buttons and so runs the slot twice. That does no harm, as it
    // just reads rbMSSQL and sets the enabled states from it.
    connect(rbLocal, &QRadioButton::toggled, this, &TfrmSetup::rbBaseClick);
    connect(rbMSSQL, &QRadioButton::toggled, this, &TfrmSetup::rbBaseClick);
    PageControl->addTab(tsBase, QStringLiteral("Хранение данных"));
}

void TfrmSetup::rbBaseClick() {
    const bool server = rbMSSQL->isChecked();
    // The casts give the list a single element type, which a loop over mixed widget classes needs.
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

// Turning the correction off greys out the operation and the constant but keeps their values, and
// SaveSettings still writes them.
void TfrmSetup::cbCorrectCostClick() {
    const bool on = cbCorrectCost->isChecked();
    cbCorrectCostOperation->setEnabled(on);
    edCorrectCostConstant->setEnabled(on);
    lblCorrectCostConstant->setEnabled(on);
}

// Besides filling the controls this overwrites the Korimo globals and registers the dialog as the
// source of calendar and colours. The constructor, SaveSettings and reject all depend on that.
// Steps that read controls, such as the cost correction, have to come after the lines that fill
// them.
void TfrmSetup::LoadSettings() {
    const Platform::TMemIniFile &ini = FSettings;
    const bool server = ini.ReadString(kBase, QStringLiteral("Type"), QStringLiteral("LOCAL")) ==
                        QLatin1String("MSSQL");
    // In an exclusive pair Qt ignores the unchecking of the checked button. Setting both makes
    // sure that one of the two calls checks a button, which then releases the other.
    rbMSSQL->setChecked(server);
    rbLocal->setChecked(!server);
    edMSSQL_ConnStr->setText(
        ini.ReadString(kBase, QStringLiteral("MSSQL_ConnectionString"), QString()));
    edLOCAL_Catalog->setText(ini.ReadString(kBase, QStringLiteral("LOCAL_Catalog"),
                                            Korimo::WorkDir + QStringLiteral("Base/")));
    for (const ColorKey &c : ColorKeys(*this))
        c.panel->SetColor(
            TColorToQColor(ini.ReadInteger(kColors, QString::fromLatin1(c.key), c.def)));
    for (const BoolKey &b : BoolKeys(*this))
        b.box->setChecked(ini.ReadBool(kSetup, BoolKeyName(*this, b), b.def));
    // Any stored number but 1 selects position 0, multiply.
    cbCorrectCostOperation->setCurrentIndex(
        ini.ReadInteger(kSetup, QStringLiteral("CorrectCostOperation"), 0) == 1 ? 1 : 0);
    const QString constant =
        ini.ReadString(kSetup, QStringLiteral("CorrectCostConstant"), QStringLiteral("1"));
    double cv = 0;
    Rtl::TFormatSettings dot = Rtl::FormatSettings();
    dot.DecimalSeparator = QLatin1Char('.');
    if (!Rtl::TryStrToFloat(constant.trimmed(), cv, dot))
        cv = 0;
    // The number is written back with a dot, the separator ConstantValue expects, whatever the
    // locale. An unreadable or zero constant shows as 1.
    edCorrectCostConstant->setText(cv == 0 ? QStringLiteral("1") : Rtl::FloatToStr(cv, dot));
    const quint32 key = quint32(ini.ReadInteger(kSetup, QStringLiteral("MailPasswordKey"),
                                                Korimo::EncodeDecode::DefaultKey));
    // The key has no control of its own; it is kept here so that SaveSettings can write it back. A
    // negative number becomes a large unsigned one and falls back to the default key like any
    // other above 0xFFFF.
    FMailPasswordKey = key <= 0xFFFF ? quint16(key) : Korimo::EncodeDecode::DefaultKey;

    // Derived program-wide values.
    rbBaseClick();
    // Called directly because toggled is emitted on a change alone: a box that was unchecked and
    // is loaded as unchecked sends nothing, and the operation and constant would stay enabled.
    cbCorrectCostClick();
    if (cbCorrectCost->isChecked()) {
        Korimo::CorrectCostCode = cbCorrectCostOperation->currentIndex() == 1 ? 1 : 0;
        // Rounded first and tested afterwards, since a small constant can vanish in the rounding:
        // 0.00001 becomes 0.0000 and is replaced by 1.
        Rtl::Currency factor =
            Rtl::Currency::FromDouble(ConstantValue(edCorrectCostConstant->text())).RoundTo(4);
        if (factor == Rtl::Currency())
            factor = Rtl::Currency(1);
        Korimo::CorrectCostFactor = factor;
    } else {
        // -1 marks the correction as off; 0 would mean multiply. The factor keeps its last value.
        Korimo::CorrectCostCode = -1;
    }
    SetUseTotalPlataQuestionValue();
    Korimo::CompareDigits = ini.ReadInteger(kSetup, QStringLiteral("CompareDigits"), 10);
    edCompareDigits->setText(QString::number(Korimo::CompareDigits));
    Korimo::RoundCost = ini.ReadInteger(kSetup, QStringLiteral("RoundCost"), 4);
    // 2 selects position 1 and 0 selects position 2; any other number selects the first item, "4".
    const int rcIndex = Korimo::RoundCost == 2 ? 1 : (Korimo::RoundCost == 0 ? 2 : 0);
    cbRoundCost->setCurrentIndex(rcIndex);
    const QString minutes =
        ini.ReadString(kSetup, QStringLiteral("RoundMinutes"), QStringLiteral("After60"));
    rbMinRound_After60->setChecked(minutes == QLatin1String("After60"));
    rbMinRound_Minutes->setChecked(minutes == QLatin1String("Minutes"));
    // A text that is neither of the two names checks no button, so on a newly built form the first
    // method is chosen here.
    if (!rbMinRound_After60->isChecked() && !rbMinRound_Minutes->isChecked())
        rbMinRound_After60->setChecked(true);

    // Has to follow the loading of the panels, from which the colour is taken.
    Korimo::Classes::Common::GridCells::SetGraphColor(plGridGraph->Color());
    // From here on WorkDay, WorkHour and DirectoryColor of this dialog answer for the program,
    // until another object is registered or the dialog is destroyed.
    Korimo::Classes::Common::CommonMethods::SetSetupValues(this);
}

// Writes in the same section and key names that LoadSettings reads, then calls it so that controls
// and published values follow from what was stored.
void TfrmSetup::SaveSettings() {
    Platform::TMemIniFile &ini = FSettings;
    ini.WriteString(kBase, QStringLiteral("Type"),
                    rbMSSQL->isChecked() ? QStringLiteral("MSSQL") : QStringLiteral("Local"));
    ini.WriteString(kBase, QStringLiteral("MSSQL_ConnectionString"), edMSSQL_ConnStr->text());
    ini.WriteString(kBase, QStringLiteral("LOCAL_Catalog"), edLOCAL_Catalog->text());
    for (const ColorKey &c : ColorKeys(*this))
        ini.WriteInteger(kColors, QString::fromLatin1(c.key), QColorToTColor(c.panel->Color()));
    for (const BoolKey &b : BoolKeys(*this))
        ini.WriteBool(kSetup, BoolKeyName(*this, b), b.box->isChecked());
    ini.WriteInteger(kSetup, QStringLiteral("CorrectCostOperation"),
                     cbCorrectCostOperation->currentIndex());
    // A zero is corrected in the box itself, so the line below stores what the user sees: "0.0"
    // turns into "1". Unreadable text already counts as 1.
    if (ConstantValue(edCorrectCostConstant->text()) == 0)
        edCorrectCostConstant->setText(QStringLiteral("1"));
    ini.WriteFloat(kSetup, QStringLiteral("CorrectCostConstant"),
                   ConstantValue(edCorrectCostConstant->text()));
    // Position 0 is stored as a text that matches neither name, which
    // SetUseTotalPlataQuestionValue reads back as position 0.
    const int index = cbUseTotalPlataQuestion->currentIndex();
    ini.WriteString(kSvodReport, QStringLiteral("WhatCostUseWithLimits"),
                    index == 1 ? QStringLiteral("UseOperCost")
                               : (index == 2 ? QStringLiteral("UseCalcCost") : QString()));
    // The global is set first and then stored, so an empty or unreadable box gives 10 in both
    // places.
    Korimo::CompareDigits = Rtl::StrToIntDef(edCompareDigits->text(), 10);
    ini.WriteInteger(kSetup, QStringLiteral("CompareDigits"), Korimo::CompareDigits);
    // Taken from the item's text, not its position: the second item gives 2.
    Korimo::RoundCost = Rtl::StrToIntDef(cbRoundCost->currentText(), 4);
    ini.WriteInteger(kSetup, QStringLiteral("RoundCost"), Korimo::RoundCost);
    ini.WriteString(kSetup, QStringLiteral("RoundMinutes"),
                    rbMinRound_Minutes->isChecked() ? QStringLiteral("Minutes")
                                                    : QStringLiteral("After60"));
    ini.WriteInteger(kSetup, QStringLiteral("MailPasswordKey"), FMailPasswordKey);
    // Publishes the cost correction and graph colour, which the lines above have just stored, and
    // shows the values as they were understood, for instance a constant typed as "abc1" would not
    // differ from the stored 1.
    LoadSettings();
}

// Reads the ini object itself, so it has to run after the choice has been stored. Case is ignored,
// and an unknown text selects the first item, which asks.
void TfrmSetup::SetUseTotalPlataQuestionValue() {
    const QString v =
        FSettings.ReadString(kSvodReport, QStringLiteral("WhatCostUseWithLimits"), QString());
    int index = 0;
    if (v.compare(QLatin1String("UseOperCost"), Qt::CaseInsensitive) == 0)
        index = 1;
    else if (v.compare(QLatin1String("UseCalcCost"), Qt::CaseInsensitive) == 0)
        index = 2;
    cbUseTotalPlataQuestion->setCurrentIndex(index);
}

bool TfrmSetup::Execute() {
    // Centres the dialog over the main window: with the window's centre at (800, 450) and a dialog
    // of 600 by 400, whose own centre is (299, 199), it moves to (501, 251). Without a main window
    // the position is left to Qt.
    if (QWidget *m = Classes::Common::CommonMethods::MainWindow())
        move(m->frameGeometry().center() - rect().center());
    return Exec(*this) == QDialog::Accepted;
}

void TfrmSetup::bnOKClick() {
    // Saved before the dialog closes, so the new values are in force when Execute returns.
    SaveSettings();
    accept();
}

void TfrmSetup::bnCancelClick() {
    reject();
}

// Qt also sends Escape and the window's close button through here, so each way of cancelling
// restores the controls. That matters beyond the next opening, because the calendar and the
// directory colours are read straight from these controls.
void TfrmSetup::reject() {
    LoadSettings();
    QDialog::reject();
}

bool TfrmSetup::eventFilter(QObject *watched, QEvent *event) {
    // The type is tested before the cast, since only a mouse event may be treated as a
    // QMouseEvent.
    if (watched == lblSmsIfOneSec && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        cbSmsIfOneSec->toggle();
        // Marks the event as handled, so the label does not process it too.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Reads the check box at the moment of the call, with 1 for Monday and 7 for Sunday. The range
// test comes first and keeps other numbers away from the array; they count as days off.
bool TfrmSetup::WorkDay(int weekDay) const {
    return weekDay >= 1 && weekDay <= 7 && cbDay[weekDay - 1]->isChecked();
}

// Hours match the box index directly, 0 to 23; anything outside counts as not working.
bool TfrmSetup::WorkHour(int hour) const {
    return hour >= 0 && hour <= 23 && cbHour[hour]->isChecked();
}

// The same letters as in TSettings::DirectoryColor, answered from the panels; an unknown letter
// gets the colour for all others.
QColor TfrmSetup::DirectoryColor(QChar phoneType) const {
    switch (phoneType.unicode()) {
    case 'S':
        return plSotrud->Color();
    case 'P':
        return plPartner->Color();
    case 'K':
        return plKnown->Color();
    default:
        return plAllOther->Color();
    }
}

} // namespace Korimo::Forms::Setup
