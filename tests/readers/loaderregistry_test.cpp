/*
 * Checks the readers that RegisteredLoaders() supplies, as a TLoadersCollection presents them
 * through its groups, entries and lookups. The first test walks the whole list for group order,
 * unique names and the form of the texts, then looks closely at the universal group. The second
 * compares the readers of the groups named in kFurtherLoaders with that table, whose row order is
 * itself the expected order. Each test builds its own collection, so neither depends on the other
 * having run. A new reader in one of the table's groups needs a row at the matching place.
 */
#include "import/loaderscollection.h"
#include "readers/loaderregistry.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <iterator>

using Korimo::Loaders::ILoaderPtr;
using Korimo::Loaders::TLoadersCollection;

TEST(LoaderRegistry, EveryRegisteredReaderIsFiledUnderAKnownGroupWithItsTexts) {
    TLoadersCollection c(Korimo::Loaders::RegisteredLoaders());
    EXPECT_EQ(c.Groups(), TLoadersCollection::GroupNames());
    // Stops the test on a wrong count, because the swap below needs positions 4 and 5 to exist.
    ASSERT_EQ(c.Groups().size(), 9);

    // Entries follow the group order, except that "Ростелеком" comes before "Скайлинк".
    QStringList order = c.Groups();
    // Only this local copy is changed. It exchanges two neighbours, so all other groups keep the
    // index they have in Groups().
    order.swapItemsAt(4, 5);
    // The index of the group seen last, which may stay or grow but not fall: 0, 0, 1 passes, while
    // 0, 1, 0 fails because a group is taken up again after another has begun.
    qsizetype last = 0;
    QSet<QString> names;
    for (const TLoadersCollection::TLoaderInfo &info : c.Loaders()) {
        // An unknown group gives -1, which is below any value of last, so the one comparison
        // refuses both an unknown group and one out of order.
        const qsizetype g = order.indexOf(info.GroupName);
        ASSERT_GE(g, last) << info.GroupName.toStdString();
        last = g;
        const ILoaderPtr &l = info.Loader;
        // Folded, so that two names differing only in the case of their letters count as
        // duplicates.
        const QString key = l->GetLoaderName().toCaseFolded();
        EXPECT_FALSE(names.contains(key)) << key.toStdString();
        names.insert(key);
        // Tests the shape only, two digits, two digits and four between dots, as in "04.07.2014";
        // it doesn't check that the day and month exist.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$"))
                        .match(l->GetReleaseDate())
                        .hasMatch());
        // In Qt a null and an empty QString compare equal, so either is accepted.
        EXPECT_EQ(l->GetLoaderRemarks(), QString());
        EXPECT_TRUE(l->GetFileExt().startsWith(QStringLiteral("*.")));
        // The filter is a row of "description|mask" pairs, and n pairs hold 2n - 1 bars.
        // "*.XML|*.XML|*.*|*.*" has two pairs and 3 bars, which is odd; a missing half or an empty
        // filter gives an even count.
        EXPECT_EQ(l->GetFileExtFilter().count(QLatin1Char('|')) % 2, 1);
    }

    QList<ILoaderPtr> universal;
    c.GetLoadersFromGroup(QStringLiteral("Универсальный"), universal);
    // Must stop the test here, since the next line reads element 0; the size check further down
    // does the same for element 1.
    ASSERT_FALSE(universal.isEmpty());
    EXPECT_EQ(universal[0]->GetLoaderName(), QStringLiteral("Подготовленная детализация"));
    ASSERT_EQ(universal.size(), 2);
    EXPECT_EQ(universal[1]->GetLoaderName(), QStringLiteral("Загрузка с помощью плагина"));
    // The plug-in reader closes the whole list, not just its own group.
    EXPECT_EQ(c.Loaders().last().Loader, universal[1]);
    // Looking a reader up by name must lead to the same loader as listing its group, so the Loader
    // members are compared and not just the names.
    const TLoadersCollection::TLoaderInfo *found =
        c.FindLoader(QStringLiteral("Подготовленная детализация"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Loader, universal[0]);
}

namespace {

// The operator readers beyond МТС and БиЛайн, in the load window's order within each group,
// with their identity texts: display name, release date, file mask, open-dialog filter.
struct TExpectedLoader {
    // Plain pointers to string literals in UTF-8, hence the fromUtf8 at each comparison. The rows
    // below are filled by position, so the order of these members must stay in step with them.
    const char *Group, *Name, *ReleaseDate, *Mask, *Filter;
};

// Filters are compared exactly, so the case of the letters counts: this one is in capitals, the
// next in small letters and with zip added. Rows of other groups use this constant too.
const char *const kMegafonHtml = "*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*";
const char *const kMoscowHtml = "*.htm;*.html;*.zip|*.htm;*.html;*.zip|*.*|*.*";

// The order of rows within a group is what the test checks. The order of the groups among
// themselves has no effect, as each group is walked separately.
const TExpectedLoader kFurtherLoaders[] = {
    {"Мегафон", "Мегафон: Москва (вариант 1)", "04.07.2014", "*.html", kMoscowHtml},
    {"Мегафон", "Мегафон: Москва (вариант 2)", "21.12.2017", "*.html", kMoscowHtml},
    {"Мегафон", "Мегафон: Москва (вариант 3)", "30.01.2018", "*.html", kMoscowHtml},
    {"Мегафон", "Мегафон: Москва (вариант 4)", "07.05.2018", "*.html", kMoscowHtml},
    {"Мегафон", "Мегафон: Москва (вариант 5)", "05.09.2018", "*.html", kMoscowHtml},
    {"Мегафон", "Мегафон: Москва и С.Петербург", "04.07.2014", "*.xml", "*.XML|*.XML|*.*|*.*"},
    {"Мегафон", "Мегафон: С.Петербург (вариант 1)", "04.07.2014", "*.html", kMegafonHtml},
    {"Мегафон", "Мегафон: С.Петербург (вариант 2)", "04.07.2014", "*.html", kMegafonHtml},
    {"Мегафон", "Мегафон: Центр (вариант 1)", "02.07.2014", "*.html", kMegafonHtml},
    {"Мегафон", "Мегафон: Центр (вариант 2)", "03.07.2014", "*.html", kMegafonHtml},
    {"Мегафон", "Мегафон: Кавказ", "04.07.2014", "*.html", kMegafonHtml},
    {"Мегафон", "Мегафон: Урал", "04.07.2014", "*.html", kMegafonHtml},
    {"Мегафон", "Мегафон: Сибирь", "04.07.2014", "*.html", kMegafonHtml},
    {"Мегафон", "Мегафон: Дальний Восток", "01.07.2014", "*.html", kMegafonHtml},
    {"Мегафон", "Мегафон: Поволжье (TXT-формат)", "04.07.2014", "*.txt", "*.TXT|*.TXT|*.*|*.*"},
    {"Мегафон", "Мегафон: Поволжье (вариант 1)", "04.07.2014", "*.html", kMegafonHtml},
    {"Мегафон", "Мегафон: Поволжье (вариант 2)", "04.07.2014", "*.html", kMegafonHtml},
    {"Мегафон", "Мегафон: Поволжье (вариант 3)", "04.07.2014", "*.html", kMegafonHtml},
    {"Мегафон", "Мегафон: Поволжье (MHT-формат)", "04.07.2014", "*.mht", "*.mht|*.mht|*.*|*.*"},
    {"Мегафон", "Мегафон: федеральная (корп.)", "04.07.2014", "*.txt", "*.TXT|*.TXT|*.*|*.*"},
    {"Теле2", "Теле2 корпоративная", "11.07.2014", "*.xml", "*.XML|*.XML|*.*|*.*"},
    {"Теле2", "Теле2 (один номер)", "11.07.2014", "*.html", kMegafonHtml},
    {"Ростелеком", "Ростелеком: XML", "10.07.2014", "*.xml", "*.xml|*.xml|*.*|*.*"},
    {"Ростелеком", "Ростелеком: TXT (вариант 1)", "10.07.2014", "*.txt", "*.txt|*.txt|*.*|*.*"},
    {"Ростелеком", "Ростелеком: TXT (вариант 2)", "10.07.2014", "*.txt", "*.txt|*.txt|*.*|*.*"},
    {"Ростелеком", "Ростелеком: TXT (вариант 3)", "10.07.2014", "*.txt", "*.txt|*.txt|*.*|*.*"},
    {"Ростелеком", "Ростелеком: Excel (вариант 1)", "10.07.2014", "*.xls", "*.xls|*.xls|*.*|*.*"},
    {"Ростелеком", "Ростелеком: Excel (вариант 2)", "10.07.2014", "*.xls", "*.xls|*.xls|*.*|*.*"},
    {"Ростелеком", "Ростелеком: HTML", "10.07.2014", "*.html", kMegafonHtml},
    {"Скайлинк", "Скайлинк-Москва: Сводный отчет", "11.07.2014", "*.html", kMegafonHtml},
    {"Скайлинк", "Скайлинк: Екатеринбург: TXT", "11.07.2014", "*.txt", "*.txt|*.txt|*.*|*.*"},
    {"Скайлинк", "Скайлинк: Екатеринбург: HTML", "11.07.2014", "*.html", kMegafonHtml},
    {"Украина", "МТС: Украина (корп.)", "11.07.2014", "*.csv", "*.csv|*.csv|*.*|*.*"},
    {"Украина", "МТС: Украина (корп.) свод", "11.07.2014", "*.csv", "*.csv|*.csv|*.*|*.*"},
    {"Украина", "Киевстар (csv)", "11.07.2014", "*.csv", "*.csv|*.csv|*.*|*.*"},
    {"Украина", "Киевстар (txt)", "11.07.2014", "*.txt", "*.txt|*.txt|*.*|*.*"},
    {"Украина", "Life :)", "11.07.2014", "*.xls", "*.xls|*.xls|*.*|*.*"},
    {"Другие", "Skype (одиночная)", "10.07.2014", "*.csv", "*.csv|*.csv|*.*|*.*"},
    {"Другие", "МТТ-800 (вариант 1)", "10.07.2014", "*.txt", "*.txt|*.txt|*.*|*.*"},
    {"Другие", "МТТ-800 (вариант 2)", "10.07.2014", "*.txt", "*.txt|*.txt|*.*|*.*"},
    {"Другие", "Совинтел", "10.07.2014", "*.dbf",
     "*.DBF;*.XLS|*.DBF;*.XLS|*.DBF|*.DBF|*.XLS|*.XLS|*.*|*.*"},
    {"Другие", "Orange", "10.07.2014", "*.dbf", "*.DBF|*.DBF|*.*|*.*"},
    {"Другие", "Комстар", "10.07.2014", "*.txt", "*.txt|*.txt|*.*|*.*"},
    {"Другие", "Гудлайн", "10.07.2014", "*.xls", "*.xls|*.xls|*.*|*.*"},
    {"Другие", "Истлайн", "10.07.2014", "*.xls", "*.xls|*.xls|*.*|*.*"},
};

} // namespace

// Every registered reader of these groups is one of the table, with its texts, and the group's
// readers keep the table's order (readers not yet written leave their places free).
TEST(LoaderRegistry, FurtherOperatorReadersKeepTheirOrderAndTexts) {
    TLoadersCollection c(Korimo::Loaders::RegisteredLoaders());
    // Taken from the table, so groups without a row in it are not looked at here. A QSet has no
    // fixed order, which does no harm because the search starts afresh for each group.
    QSet<QString> groups;
    for (const TExpectedLoader &e : kFurtherLoaders)
        groups.insert(QString::fromUtf8(e.Group));
    for (const QString &group : groups) {
        // The first row that the group's next reader may still match.
        qsizetype next = 0;
        for (const TLoadersCollection::TLoaderInfo &info : c.Loaders()) {
            if (info.GroupName != group)
                continue;
            const ILoaderPtr &l = info.Loader;
            const QString name = l->GetLoaderName();
            // Starting at next and not at 0 is what enforces the order. Readers matching rows 0
            // and 2 pass, row 1 being skipped. Were the reader of row 0 to come after that of row
            // 2, the search would begin at 3, run off the end and fail. A reader registered twice
            // fails the same way.
            qsizetype at = next;
            // The bound is tested first, so the table is not read past its end. The group is
            // compared as well as the name, so a row of another group can't match.
            while (at < qsizetype(std::size(kFurtherLoaders)) &&
                   !(QString::fromUtf8(kFurtherLoaders[at].Group) == group &&
                     QString::fromUtf8(kFurtherLoaders[at].Name) == name))
                ++at;
            // Has to be an ASSERT, because at is used as an index right after it.
            ASSERT_LT(at, qsizetype(std::size(kFurtherLoaders)))
                << group.toStdString() << ": " << name.toStdString()
                << " is not in the table or out of its order";
            const TExpectedLoader &e = kFurtherLoaders[at];
            EXPECT_EQ(l->GetReleaseDate(), QString::fromUtf8(e.ReleaseDate)) << e.Name;
            EXPECT_EQ(l->GetFileExt(), QString::fromUtf8(e.Mask)) << e.Name;
            EXPECT_EQ(l->GetFileExtFilter(), QString::fromUtf8(e.Filter)) << e.Name;
            EXPECT_EQ(l->GetLoaderRemarks(), QString()) << e.Name;
            // The matched row is used up, so the group's following readers must come from later
            // rows.
            next = at + 1;
        }
    }
}
