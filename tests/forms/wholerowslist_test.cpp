#include "forms/wholerowslist.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using Korimo::Classes::Common::TWholeRowsList;

// However high the list is laid out, with more rows than fit, it shows whole rows only; a list
// whose rows all fit keeps its whole height.
TEST(WholeRowsList, ShowsNoHalfRowAtTheBottom) {
    TWholeRowsList list;
    for (int i = 0; i < 30; ++i)
        list.addItem(QStringLiteral("Мегафон: Поволжье (вариант %1)").arg(i + 1));
    list.show();
    const int row = list.sizeHintForRow(0);
    ASSERT_GT(row, 0);
    for (int height : {3 * row + row / 2, 7 * row + 1, 8 * row, 10 * row - 1, 12 * row + 5}) {
        SCOPED_TRACE(height);
        list.resize(300, height);
        QCoreApplication::processEvents();
        EXPECT_EQ(list.viewport()->height() % row, 0) << list.viewport()->height();
        EXPECT_GT(list.viewport()->height(), list.height() - 2 * list.frameWidth() - row);
    }
    list.clear();
    list.addItem(QStringLiteral("Мегафон: Урал"));
    list.resize(300, 5 * row + row / 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.viewport()->height(), list.height() - 2 * list.frameWidth());
}
