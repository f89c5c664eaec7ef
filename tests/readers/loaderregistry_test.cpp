#include "import/loaderscollection.h"
#include "readers/loaderregistry.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using Korimo::Loaders::ILoaderPtr;
using Korimo::Loaders::TLoadersCollection;

TEST(LoaderRegistry, EveryRegisteredReaderIsFiledUnderAKnownGroupWithItsTexts) {
    TLoadersCollection c(Korimo::Loaders::RegisteredLoaders());
    EXPECT_EQ(c.Groups(), TLoadersCollection::GroupNames());
    ASSERT_EQ(c.Groups().size(), 9);

    // Entries follow the group order, except that "Ростелеком" comes before "Скайлинк".
    QStringList order = c.Groups();
    order.swapItemsAt(4, 5);
    qsizetype last = 0;
    QSet<QString> names;
    for (const TLoadersCollection::TLoaderInfo &info : c.Loaders()) {
        const qsizetype g = order.indexOf(info.GroupName);
        ASSERT_GE(g, last) << info.GroupName.toStdString();
        last = g;
        const ILoaderPtr &l = info.Loader;
        const QString key = l->GetLoaderName().toCaseFolded();
        EXPECT_FALSE(names.contains(key)) << key.toStdString();
        names.insert(key);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$"))
                        .match(l->GetReleaseDate())
                        .hasMatch());
        EXPECT_EQ(l->GetLoaderRemarks(), QString());
        EXPECT_TRUE(l->GetFileExt().startsWith(QStringLiteral("*.")));
        EXPECT_EQ(l->GetFileExtFilter().count(QLatin1Char('|')) % 2, 1);
    }

    QList<ILoaderPtr> universal;
    c.GetLoadersFromGroup(QStringLiteral("Универсальный"), universal);
    ASSERT_FALSE(universal.isEmpty());
    EXPECT_EQ(universal[0]->GetLoaderName(), QStringLiteral("Подготовленная детализация"));
    ASSERT_EQ(universal.size(), 2);
    EXPECT_EQ(universal[1]->GetLoaderName(), QStringLiteral("Загрузка с помощью плагина"));
    EXPECT_EQ(c.Loaders().last().Loader, universal[1]);
    const TLoadersCollection::TLoaderInfo *found =
        c.FindLoader(QStringLiteral("Подготовленная детализация"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Loader, universal[0]);
}
