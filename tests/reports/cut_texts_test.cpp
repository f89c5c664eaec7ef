// Texts narrower than their room: the whole text where the room is made for it, else its start
// with an ellipsis and the whole text as the tip; never a text under a button.

#include "phonedetail_kit.h"

#include "platform/grid/advstringgrid.h"
#include "reports/svodheader.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace PhoneDetailKit;
using Korimo::Classes::Common::TSettings;
using Korimo::Forms::PhoneDetail::TfrmPhoneDetail;
using Korimo::Forms::SvodReport::TSvodHeader;
using Platform::TAdvStringGrid;

namespace {

// The tip a widget shows for a pause of the mouse at Pos.
QString TipAt(QWidget *w, const QPoint &Pos) {
    // A tip shown before goes at once (a hidden tip lingers for a while).
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel"))
            top->hide();
    QHelpEvent e(QEvent::ToolTip, Pos, w->mapToGlobal(Pos));
    QApplication::sendEvent(w, &e);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// What a widget shows, in one image format whatever its parent.
QImage Shown(QWidget *w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QString CellTip(TAdvStringGrid &g, int col, int row) {
    return TipAt(g.viewport(), g.CellRect(col, row).center());
}

// The width a cell's text takes in the font the cell is painted with.
int TextWidth(const TAdvStringGrid &g, int col, int row) {
    QFont f = g.font();
    bool bold = g.IsBold(col, row);
    if (g.OnGetCellColor()) {
        QColor background, font;
        g.OnGetCellColor()(col, row, background, font, bold);
    }
    f.setBold(bold);
    return QFontMetrics(f).horizontalAdvance(g.DisplayText(col, row));
}

} // namespace

// The current row's employee in the summary's header: cut on the right with the whole name as
// the tip where the window is too narrow for it, whole where it is wide enough.
TEST(CutTexts, TheSummaryHeaderCutsALongNameOnTheRightAndTipsItWhole) {
    const QString name = QStringLiteral("Кузнецов Олег Петрович");
    TSvodHeader h({}, nullptr);
    h.ShowSheetCommands(TSvodHeader::TRowLabels::Phone, true, true);
    h.ShowPhoneRow(QStringLiteral("9031234567"), name);
    h.resize(300, 120);
    h.show();
    QCoreApplication::processEvents();
    auto *alias = h.findChild<QLabel *>(QStringLiteral("lblAlias"));
    ASSERT_NE(alias, nullptr);
    const QFontMetrics fm(alias->font());
    ASSERT_LT(alias->width(), alias->sizeHint().width());
    EXPECT_EQ(alias->text(), name);
    QLabel elided(fm.elidedText(name, Qt::ElideRight, alias->contentsRect().width()));
    elided.setFont(alias->font());
    elided.resize(alias->size());
    EXPECT_EQ(Shown(alias), Shown(&elided));
    EXPECT_EQ(TipAt(alias, QPoint(2, alias->height() / 2)), name);

    h.resize(1000, 120);
    QCoreApplication::processEvents();
    EXPECT_GE(alias->width(), alias->sizeHint().width());
    QLabel whole(name);
    whole.setFont(alias->font());
    whole.resize(alias->size());
    EXPECT_EQ(Shown(alias), Shown(&whole));
    EXPECT_EQ(TipAt(alias, QPoint(2, alias->height() / 2)), QString());
}

class TCutTextsDetailTest : public TPhoneDetailTest {
protected:
    void TearDown() override {
        TSettings().Apply();
        TPhoneDetailTest::TearDown();
    }
    // The call detail of every phone, shown on its full list.
    TfrmPhoneDetail &OpenAll() {
        TSettings s;
        s.AddAbcdefButtons = true;
        s.Apply();
        MakeDetail(StandardCalls());
        BuildSvods();
        Korimo::Forms::PhoneDetail::TPhoneDetailServices services;
        services.OpenAbcdefBrowser = [this](const QString &n) { LookedUp << n; };
        TfrmPhoneDetail &w = NewWindow(std::move(services));
        w.resize(1000, 600);
        w.show();
        w.ShowDetailByOnePhone(QStringLiteral("Все телефоны"), QStringLiteral("TOTAL"),
                               QStringLiteral("20260501"), QStringLiteral("20260531"), false,
                               SvodOf(QStringLiteral("TOTAL")));
        w.lbDetails()->setCurrentRow(3);
        QCoreApplication::processEvents();
        return w;
    }
    QStringList LookedUp;
};

// The counterpart of the full list keeps clear of its lookup button: whole at the column's
// automatic width, cut on the right before the button in a narrower column, whole in the tip;
// the button looks the number up.
TEST_P(TCutTextsDetailTest, TheCounterpartStaysLeftOfItsLookupButton) {
    TfrmPhoneDetail &w = OpenAll();
    TAdvStringGrid &g = *w.FullList().ASG_FULL_ALL();
    constexpr int Abonent = 6;
    int row = -1;
    for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters() && row < 0; ++r)
        if (g.Cells(Abonent, r) == QStringLiteral("84951234567"))
            row = r;
    ASSERT_GE(row, 0);
    const QString number = g.DisplayText(Abonent, row);
    // The button's place with and without the text.
    const auto buttonPlace = [&](bool withText) {
        const auto kept = g.OnGetDisplText();
        if (!withText)
            g.SetOnGetDisplText([&](int c, int r, const QString &t) {
                return c == Abonent && r == row ? QString() : kept ? kept(c, r, t) : t;
            });
        g.viewport()->repaint();
        const QImage shot = g.viewport()->grab().toImage();
        g.SetOnGetDisplText(kept);
        const QRect cell = g.CellRect(Abonent, row);
        return shot.copy(QRect(cell.right() - 17, cell.top(), 18, cell.height()));
    };
    const int full = TextWidth(g, Abonent, row);
    for (const bool narrow : {false, true}) {
        SCOPED_TRACE(narrow ? "narrow" : "automatic width");
        if (narrow)
            g.SetColWidths(Abonent, full / 2 + 17);
        else
            EXPECT_GE(g.ColWidths(Abonent), full + 4 + 17);
        QCoreApplication::processEvents();
        EXPECT_EQ(buttonPlace(true), buttonPlace(false));
        EXPECT_EQ(CellTip(g, Abonent, row), number);
    }
    const QRect cell = g.CellRect(Abonent, row);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {},
                      QPoint(cell.right() - 8, cell.center().y()));
    EXPECT_EQ(LookedUp, QStringList{number});
}

// The totals' captions of the full list and of every group grid are whole.
TEST_P(TCutTextsDetailTest, TheTotalsCaptionsAreWhole) {
    TfrmPhoneDetail &w = OpenAll();
    auto &G = w.GroupPages();
    for (TAdvStringGrid *g :
         {w.FullList().ASG_FULL_ALL(), G.ASG_ByAbonents(), G.ASG_ByAbonentsAndDirect(),
          G.ASG_ByShortNumbers(), G.ASG_ByOperator(), G.ASG_ByRegion(), G.ASG_ByOperAndReg(),
          G.ASG_ByZonePC(), G.ASG_ByZoneVTK(), G.ASG_ByService(), G.ASG_ByDays(),
          G.ASG_ByDaysAndDirect(), G.ASG_ByWeekDays(), G.ASG_ByHours()}) {
        SCOPED_TRACE(g->objectName().toStdString());
        const int footer = g->RowCount() - 1;
        ASSERT_EQ(g->Cells(1, footer), QStringLiteral("ИТОГО: "));
        EXPECT_GE(g->ColWidths(1), TextWidth(*g, 1, footer) + 4);
    }
}

TARVEXA_BACKENDS(TCutTextsDetailTest);
