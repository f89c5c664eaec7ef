#pragma once

// A base with a registry of employees and one detail, and a summary report window over it.

#include "analysis/abcdefdecoder.h"
#include "platform/grid/advstringgrid.h"
#include "platform/rtl/currency.h"
#include "reports/svodreport.h"
#include "shell/load_kit.h"
#include "testkit/detailkit.h"

#include <QStringList>
#include <QVariantList>

#include <memory>

#include <gtest/gtest.h>

namespace SvodReportKit {

// Employee A (department "Продажи", limit "F" 100, written with separators in the
// directory), employee B ("Бухгалтерия", limit "N"), employee C ("Продажи", never in the
// detail).
extern const char *const SvodPhoneA;
extern const char *const SvodPhoneB;
extern const char *const PhoneC;

using TRow = TestKit::TDetailCall;

class Env : public LoadKit::Env {
public:
    Env();
    ~Env();
    // The detail ("Тест") with the rows, chosen in the base.
    void MakeDetail(const std::vector<TRow> &rows, const QString &name = QStringLiteral("Тест"));
    // The rows of the tests: calls of A and B in May 2026 (one at midnight of the first day),
    // a phone "9160000009" with calls in April only, an empty number, charges.
    void MakeStandardDetail();
    std::unique_ptr<Korimo::Forms::SvodReport::TfrmSvodReport>
    Window(Korimo::Forms::SvodReport::TSvodReportHooks Hooks = {}) const;

private:
    std::unique_ptr<Korimo::Classes::AbcDefDecoder::TAbcDefDecoder> FDecoder;
};

// A list shared with the window.
Korimo::Forms::SvodReport::TSharedStringList List(const QStringList &items = {});

// A money figure written as the tests write it.
inline Rtl::Currency Money(const char *text) {
    Rtl::Currency c;
    EXPECT_TRUE(Rtl::Currency::TryParse(QString::fromLatin1(text), c)) << text;
    return c;
}

// A widget of the window by its name (the header's labels, buttons and find box).
template <class T = QWidget> T *Part(const QWidget &w, const char *name) {
    T *p = w.findChild<T *>(QString::fromLatin1(name));
    if (!p)
        ADD_FAILURE() << "no " << name;
    return p;
}

// Column col of the phone rows and the footer.
inline QStringList Column(const Platform::TAdvStringGrid &g, int col) {
    QStringList l;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r)
        l << g.Cells(col, r);
    return l;
}

} // namespace SvodReportKit
