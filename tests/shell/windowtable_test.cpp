/*
 * Registers window kinds in the table that the whole program shares, and reads them back through
 * listing, lookup and creation. The kinds of the first test carry ids starting with "wt.", so
 * kinds registered elsewhere do not disturb its expectations. The second test registers a kind
 * under the summary report's id and reaches it through the SvodReport functions, which depend on
 * what the table holds at that moment. Since the table outlives a test, both tests take their
 * kinds out again.
 */
#include "shell/reportservices.h"
#include "shell/windowtable.h"

#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

using Korimo::Forms::TMenuPlace;
using Korimo::Forms::TWindowContext;
using Korimo::Forms::TWindowKind;
using Korimo::Forms::TWindowTable;

namespace {

TWindowKind Kind(const QString &id, const QString &caption) {
    TWindowKind k;
    k.Id = id;
    k.MenuPlace = TMenuPlace::Sprav;
    k.MenuCaption = caption;
    k.Factory = [](const TWindowContext &, QWidget *owner) { return new QWidget(owner); };
    return k;
}

// Gives "id=caption" in table order, so one comparison checks the order and which registration of
// an id won.
QStringList Ids() {
    QStringList ids;
    for (const TWindowKind &k : TWindowTable::Kinds())
        if (k.Id.startsWith(QLatin1String("wt.")))
            ids << k.Id + QLatin1Char('=') + k.MenuCaption;
    return ids;
}

// A summary window that is the report itself.
class TReportWindow : public QWidget, public Korimo::Forms::SvodReport::ISvodReport {
public:
    // Keeps the context handed to the factory, so the test can see that it arrived.
    TWindowContext Context;
    QWidget *Window() override { return this; }
    void CreateReport(const QString &, const QString &,
                      Korimo::Forms::SvodReport::TSharedStringList,
                      Korimo::Forms::SvodReport::TSharedStringList,
                      Korimo::Forms::SvodReport::TSharedStringList, bool, int) override {}
};

} // namespace

TEST(WindowTable, KindsKeepTheirOrderAndAreReplacedInPlace) {
    EXPECT_TRUE(TWindowTable::Register(Kind(QStringLiteral("wt.a"), QStringLiteral("A"))));
    EXPECT_TRUE(TWindowTable::Register(Kind(QStringLiteral("wt.b"), QStringLiteral("B"))));
    // The second "wt.a" is accepted and takes over the first one's place: the list reads A2, B and
    // not B, A2.
    EXPECT_TRUE(TWindowTable::Register(Kind(QStringLiteral("wt.a"), QStringLiteral("A2"))));
    EXPECT_EQ(Ids(), QStringList({QStringLiteral("wt.a=A2"), QStringLiteral("wt.b=B")}));

    // Neither a kind without identity nor one without factory goes in.
    EXPECT_FALSE(TWindowTable::Register(Kind(QString(), QStringLiteral("X"))));
    TWindowKind noFactory = Kind(QStringLiteral("wt.c"), QStringLiteral("C"));
    noFactory.Factory = nullptr;
    EXPECT_FALSE(TWindowTable::Register(noFactory));
    EXPECT_EQ(TWindowTable::Find(QStringLiteral("wt.c")), nullptr);

    TWindowTable::Unregister(QStringLiteral("wt.a"));
    EXPECT_EQ(Ids(), QStringList{QStringLiteral("wt.b=B")});
    EXPECT_EQ(TWindowTable::Create(QStringLiteral("wt.a"), TWindowContext()), nullptr);
    QWidget owner;
    QWidget *w = TWindowTable::Create(QStringLiteral("wt.b"), TWindowContext(), &owner);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), &owner);
    TWindowTable::Unregister(QStringLiteral("wt.b"));
    EXPECT_TRUE(Ids().isEmpty());
}

TEST(WindowTable, TheSummaryReportIsReachedThroughTheTable) {
    namespace SR = Korimo::Forms::SvodReport;
    // A kind left under this id would make the report available, so the test starts by removing
    // it.
    TWindowTable::Unregister(SR::SvodReportWindowId());
    EXPECT_FALSE(SR::SvodReportAvailable());
    EXPECT_EQ(SR::CreateSvodReport(TWindowContext(), nullptr), nullptr);

    TWindowKind report;
    report.Id = SR::SvodReportWindowId();
    report.Single = false;
    report.Factory = [](const TWindowContext &c, QWidget *owner) -> QWidget * {
        auto *w = new TReportWindow;
        w->setParent(owner);
        w->Context = c;
        return w;
    };
    ASSERT_TRUE(TWindowTable::Register(report));
    EXPECT_TRUE(SR::SvodReportAvailable());
    TWindowContext context;
    // The pointer is a mere marker: the test compares it and never reads through it.
    context.Base = reinterpret_cast<Korimo::Classes::TBase *>(0x10);
    SR::ISvodReport *r = SR::CreateSvodReport(context, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(static_cast<TReportWindow *>(r->Window())->Context.Base, context.Base);
    // The window was created without an owner, so the test has to delete it.
    delete r->Window();

    // A window of the kind that is no report is freed, and there is no report.
    QPointer<QWidget> plain;
    // The QPointer turns null when its widget is destroyed, which is how the test sees that the
    // rejected window was freed.
    report.Factory = [&plain](const TWindowContext &, QWidget *) {
        plain = new QWidget;
        return plain.data();
    };
    ASSERT_TRUE(TWindowTable::Register(report));
    EXPECT_EQ(SR::CreateSvodReport(TWindowContext(), nullptr), nullptr);
    EXPECT_TRUE(plain.isNull());
    // The registered factory refers to the local variable plain, so the kind must leave the table
    // before the test returns.
    TWindowTable::Unregister(SR::SvodReportWindowId());
}
