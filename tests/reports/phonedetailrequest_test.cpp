// Call-detail windows opened by request: the caption, the place and the report each window
// gets from its own request.

#include "phonedetail_kit.h"

#include "core/settings.h"
#include "core/txexception.h"
#include "reports/phonedetailregistration.h"
#include "shell/loaddetails.h"
#include "shell/mainform.h"
#include "shell/windowtable.h"

#include <QPointer>

using namespace PhoneDetailKit;
using Korimo::Forms::LoadDetails::LoadDetailsHost;
using Korimo::Forms::PhoneDetail::OpenPhoneDetail;
using Korimo::Forms::PhoneDetail::PhoneDetailWindowId;
using Korimo::Forms::PhoneDetail::TfrmPhoneDetail;
using Korimo::Forms::PhoneDetail::TPhoneDetailOpening;
using Korimo::Forms::PhoneDetail::TPhoneDetailRequest;

namespace {

class TPhoneDetailRequestTest : public TPhoneDetailTest {
protected:
    void SetUp() override {
        TPhoneDetailTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Korimo::Forms::PhoneDetail::RegisterPhoneDetailWindow();
        SavedAddChild = LoadDetailsHost().AddChildWindow;
        MakeDetail(StandardCalls());
        BuildSvods();
    }
    void TearDown() override {
        LoadDetailsHost().AddChildWindow = SavedAddChild;
        for (const QPointer<TfrmPhoneDetail> &w : Opened)
            delete w.data();
        TPhoneDetailTest::TearDown();
    }
    // The main window's tabs, as the load window's host is asked for them.
    void RecordTabs() {
        LoadDetailsHost().AddChildWindow = [this](QWidget *w, int image) {
            Tabs.append({w, image});
        };
    }
    Korimo::Forms::TWindowContext ContextWith(bool mdi) {
        Settings.MDI = mdi;
        Korimo::Forms::TWindowContext c = Context();
        c.Settings = &Settings;
        return c;
    }
    TPhoneDetailRequest OnePhone(const char *phone, const QString &suffix) {
        TPhoneDetailRequest r;
        r.Suffix = suffix;
        r.Title = suffix;
        r.Phone = QString::fromLatin1(phone);
        r.Svod = SvodOf(r.Phone);
        return r;
    }
    TfrmPhoneDetail *Open(const TPhoneDetailRequest &r, const Korimo::Forms::TWindowContext &c,
                          TPhoneDetailOpening opening = {}) {
        QPointer<TfrmPhoneDetail> w = OpenPhoneDetail(r, c, std::move(opening));
        Opened.append(w);
        return w.data();
    }

    Korimo::Classes::Common::TSettings Settings;
    std::function<void(QWidget *, int)> SavedAddChild;
    QList<QPair<QWidget *, int>> Tabs;
    QList<QPointer<TfrmPhoneDetail>> Opened;
};

} // namespace

// Each window keeps the suffix of its own request; a window opened afterwards without one
// carries none of theirs.
TEST_P(TPhoneDetailRequestTest, EachWindowKeepsTheCaptionAndTabOfItsOwnRequest) {
    RecordTabs();
    const Korimo::Forms::TWindowContext c = ContextWith(true);
    TfrmPhoneDetail *a = Open(OnePhone(PhoneA, QStringLiteral("9161111111 (Иванов)")), c);
    TPhoneDetailRequest many;
    many.Suffix = QStringLiteral("По выбранным телефонам");
    many.Title = many.Suffix;
    many.Many = true;
    many.Phones = QStringList{QString::fromLatin1(PhoneA), QString::fromLatin1(PhoneB)};
    many.Svod = SvodOf(QStringLiteral("TOTAL"));
    TfrmPhoneDetail *b = Open(many, c);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->windowTitle(), QStringLiteral("Детализация: 9161111111 (Иванов)"));
    EXPECT_EQ(b->windowTitle(), QStringLiteral("Детализация: По выбранным телефонам"));
    const int image = Korimo::Forms::Main::TfrmMain::tiPhoneDetail;
    EXPECT_EQ(Tabs, (QList<QPair<QWidget *, int>>{{a, image}, {b, image}}));
    EXPECT_EQ(a->Report().OnePhoneNum(), QString::fromLatin1(PhoneA));
    EXPECT_TRUE(b->ReportShown());
    EXPECT_FALSE(b->Report().IsOnePhoneReport());
    EXPECT_TRUE(a->testAttribute(Qt::WA_DeleteOnClose));

    std::unique_ptr<QWidget> plain(Korimo::Forms::TWindowTable::Create(PhoneDetailWindowId(), c));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->windowTitle(), QStringLiteral("Детализация: "));
}

// Without child windows (or without a main window to hold them) a window stands on its own;
// only the setting against child windows keeps it on top.
TEST_P(TPhoneDetailRequestTest, PlaceFollowsTheChildWindowSetting) {
    const struct {
        bool mdi, host;
        bool tab, onTop;
    } cases[] = {
        {true, true, true, false},
        {true, false, false, false},
        {false, true, false, true},
    };
    for (const auto &k : cases) {
        Tabs.clear();
        if (k.host)
            RecordTabs();
        else
            LoadDetailsHost().AddChildWindow = nullptr;
        TfrmPhoneDetail *w =
            Open(OnePhone(PhoneB, QStringLiteral("9162222222")), ContextWith(k.mdi));
        ASSERT_TRUE(w);
        EXPECT_EQ(!Tabs.isEmpty(), k.tab) << k.mdi << k.host;
        EXPECT_EQ(w->isVisible(), !k.tab) << k.mdi << k.host;
        EXPECT_EQ(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint), k.onTop) << k.mdi << k.host;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Детализация: 9162222222"));
    }
}

// A window built for an export is neither shown nor given a tab and stays the caller's; it is
// told of before its report is built, and one whose build fails is freed.
TEST_P(TPhoneDetailRequestTest, AHiddenWindowIsTheCallersAndFreedWhenItsBuildFails) {
    RecordTabs();
    TfrmPhoneDetail *mySelf = nullptr;
    bool shownBefore = true;
    TPhoneDetailOpening hidden;
    hidden.Shown = false;
    hidden.MySelf = &mySelf;
    hidden.BeforeReport = [&](TfrmPhoneDetail &w) {
        mySelf = &w;
        shownBefore = w.ReportShown();
    };
    std::unique_ptr<TfrmPhoneDetail> w(
        OpenPhoneDetail(OnePhone(PhoneA, QStringLiteral("9161111111")), ContextWith(true), hidden)
            .data());
    ASSERT_TRUE(w);
    EXPECT_FALSE(shownBefore);
    EXPECT_TRUE(w->ReportShown());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Детализация: 9161111111"));
    EXPECT_TRUE(Tabs.isEmpty());
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->testAttribute(Qt::WA_DeleteOnClose));
    w.reset();
    EXPECT_EQ(mySelf, nullptr);

    TPhoneDetailRequest noSvod = OnePhone(PhoneA, QStringLiteral("9161111111"));
    noSvod.Svod = nullptr;
    EXPECT_THROW(OpenPhoneDetail(noSvod, ContextWith(true), hidden),
                 Korimo::Classes::Exceptions::TxException);
    EXPECT_EQ(mySelf, nullptr);
}

TARVEXA_BACKENDS(TPhoneDetailRequestTest);
