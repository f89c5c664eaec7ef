/*
 * Builds registries of readers from small tables and checks their order, lookups, refusals and
 * ownership. Each table row pairs a group with a factory for a stub reader, and the collection
 * makes its readers from those rows. From there a reader is reached by position, by group or by
 * display name, and the tests compare pointers to show that these routes lead to the same objects.
 * Error cases check the GUID chain as well as the text.
 */
#include "core/txexception.h"
#include "import/customloader.h"
#include "import/loaderscollection.h"

#include <gtest/gtest.h>

using Korimo::Classes::Exceptions::TxException;
using Korimo::Loaders::ILoaderPtr;
using Korimo::Loaders::TCustomLoader;
using Korimo::Loaders::TLoadersCollection;

namespace {

class NamedLoader : public TCustomLoader {
public:
    // With setInfo false SetLoaderInfo is not called, so a later GetLoaderName raises; this is how
    // the tests get a reader with an unset name. The extension derives from the name, so "m1"
    // gives "m1.ext".
    explicit NamedLoader(const QString &name, bool setInfo = true) {
        if (setInfo)
            SetLoaderInfo(name, QStringLiteral("01.01.2014"), QString(),
                          name + QStringLiteral(".ext"), QStringLiteral("*.*|*.*"));
    }
    void LoadDetail(const QString &) override {}
};

TLoadersCollection::TRegistration Row(const QString &group, const QString &name,
                                      bool setInfo = true) {
    // Captures by value because the factory is called after Row has returned, when references to
    // its parameters would dangle.
    return {group, [=]() -> ILoaderPtr { return std::make_shared<NamedLoader>(name, setInfo); }};
}

QStringList Names(const QList<ILoaderPtr> &loaders) {
    QStringList out;
    for (const ILoaderPtr &l : loaders)
        out.append(l->GetLoaderName());
    return out;
}

const QString Sky = QStringLiteral("Скайлинк");
const QString Rtk = QStringLiteral("Ростелеком");
const QString Mts = QStringLiteral("МТС");

} // namespace

TEST(LoadersCollection, GroupsInOrderAndReadersInRegistrationOrder) {
    // The groups are registered out of display order and interleaved, so that neither order can
    // pass for the other.
    TLoadersCollection c({Row(Mts, "m1"), Row(Rtk, "r1"), Row(Sky, "s1"), Row(Sky, "s2"),
                          Row(Rtk, "r2"), Row(Sky, "s3")});
    // The list of groups is fixed: it holds groups without a reader too, and puts Скайлинк before
    // Ростелеком although the table registers them the other way round.
    EXPECT_EQ(c.Groups(), (QStringList{"МТС", "БиЛайн", "Мегафон", "Теле2", "Скайлинк",
                                       "Ростелеком", "Украина", "Другие", "Универсальный"}));
    ASSERT_EQ(c.Loaders().size(), 6);
    EXPECT_EQ(c.Loaders()[1].GroupName, Rtk);
    EXPECT_EQ(c.Loaders()[1].Loader->GetLoaderName(), QStringLiteral("r1"));

    // Appends to what the list already holds.
    QList<ILoaderPtr> list = {c.Loaders()[0].Loader};
    c.GetLoadersFromGroup(Sky, list);
    EXPECT_EQ(Names(list), (QStringList{"m1", "s1", "s2", "s3"}));
    // Compares the pointers, not the names. The first Скайлинк row is the third of the table, so
    // index 2 in the registry matches index 1 in the list, after m1.
    EXPECT_EQ(list[1], c.Loaders()[2].Loader); // the registry's own objects

    list.clear();
    c.GetLoadersFromGroup(Rtk, list);
    EXPECT_EQ(Names(list), (QStringList{"r1", "r2"}));
}

TEST(LoadersCollection, UnknownGroupIsCaseSensitiveAndRaises) {
    TLoadersCollection c({Row(Mts, "m1")});
    // Two ways to fail: "мтс" differs from the registered group only in case, and "Другие" is one
    // of the names Groups() gives but has no reader in this table.
    for (const QString &group : {QStringLiteral("мтс"), QStringLiteral("Другие")}) {
        QList<ILoaderPtr> list;
        try {
            c.GetLoadersFromGroup(group, list);
            ADD_FAILURE() << "no error for " << group.toStdString();
        } catch (const TxException &e) {
            // The GUID list runs from the innermost error to the outermost, so last() is the one
            // added last.
            EXPECT_EQ(e.GUIDs().last(), QStringLiteral("{186C007D-D460-4593-8FC4-6DE9601C52B8}"));
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral("Группа загрузчиков \"") + group +
                                             QStringLiteral("\" не найдена!")));
        }
        // A failed lookup must leave the caller's list untouched.
        EXPECT_TRUE(list.isEmpty());
    }
}

TEST(LoadersCollection, DuplicateOrUnsetDisplayNameRefusesTheCollection) {
    const QString self = QStringLiteral("{D4D05DCD-8A23-4E39-9A8D-0839D3F51600}");
    const QString outer = QStringLiteral("{80C50D5A-48B4-4556-A2B4-26CDF454D68E}");
    const struct {
        const char *name;
        QList<TLoadersCollection::TRegistration> table;
        QStringList guids;
        QString text;
    } cases[] = {
        {"names differing only in case",
         {Row(Mts, "МТС: Excel"), Row(Mts, "a"), Row(Rtk, "мтс: excel")},
         {self, outer},
         QStringLiteral("Ошибка при тестировании списка загрузчиков: Индекс: 2, Название: мтс: "
                        "excel: мтс: excel.ext")},
        {"unset name: reading it again for the message fails the same way",
         {Row(Mts, "a"), Row(Mts, "b", false)},
         {QStringLiteral("{672E87C4-73F0-4FF4-8D18-7893818A37AB}"), outer},
         QStringLiteral("Потомок не установил cLoaderName")},
    };
    for (const auto &c : cases) {
        try {
            // The constructor itself must raise, so no collection with a bad table ever exists.
            TLoadersCollection collection(c.table);
            ADD_FAILURE() << c.name;
        } catch (const TxException &e) {
            EXPECT_EQ(e.GUIDs(), c.guids) << c.name;
            EXPECT_TRUE(e.Message().startsWith(
                outer + QStringLiteral("\r\nОшибка при создании списка загрузчиков\r\n")))
                << c.name;
            EXPECT_TRUE(e.Message().contains(c.text)) << c.name << e.Message().toStdString();
        }
    }
}

TEST(LoadersCollection, ReadersLiveAsLongAsAReferenceExists) {
    std::weak_ptr<Korimo::Loaders::ILoader> weak;
    ILoaderPtr kept;
    {
        // The inner block ends the collection's life while weak and kept stay. The first reader
        // has no other owner and goes with it; the second survives through kept.
        TLoadersCollection c({Row(Mts, "a"), Row(Mts, "b")});
        weak = c.Loaders()[0].Loader;
        kept = c.Loaders()[1].Loader;
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(kept->GetLoaderName(), QStringLiteral("b"));
}

TEST(LoadersCollection, FindsAReaderByItsExactDisplayName) {
    TLoadersCollection c({Row(Mts, "МТС: Excel"), Row(Sky, "Скайлинк: TXT")});
    const TLoadersCollection::TLoaderInfo *info = c.FindLoader(QStringLiteral("Скайлинк: TXT"));
    // Stops the test here on a null result, since the next lines dereference it.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GroupName, Sky);
    EXPECT_EQ(info->Loader, c.Loaders()[1].Loader);
    // Lookup is by exact text: a change of case or a trailing space finds nothing, and neither
    // does a null name. The result is then nullptr, with no exception, unlike the lookup by group.
    EXPECT_EQ(c.FindLoader(QStringLiteral("мтс: excel")), nullptr);
    EXPECT_EQ(c.FindLoader(QStringLiteral("МТС: Excel ")), nullptr);
    EXPECT_EQ(c.FindLoader(QString()), nullptr);
}
