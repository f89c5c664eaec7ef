/*
 * Builds a loader collection from the registered loaders, takes one group from it and checks the
 * names, dates, remarks and file filters of its last two entries.
 */
#include "import/loaderscollection.h"
#include "readers/loaderregistry.h"

#include <gtest/gtest.h>

using Korimo::Loaders::ILoaderPtr;
using Korimo::Loaders::TLoadersCollection;

namespace {

// The XML and Excel readers close the group, in this order, with their information texts.
TEST(MtsRegistration, XmlAndExcelReadersCloseTheGroup) {
    const TLoadersCollection collection(Korimo::Loaders::RegisteredLoaders());
    QList<ILoaderPtr> loaders;
    collection.GetLoadersFromGroup(QStringLiteral("МТС"), loaders);
    // The two are found by counting from the end, so loaders added earlier in the group do not
    // disturb the test. The size must be asserted first, as the indexes below would be out of
    // range with fewer than two.
    ASSERT_GE(loaders.size(), 2);
    const ILoaderPtr &xml = loaders[loaders.size() - 2];
    const ILoaderPtr &xls = loaders[loaders.size() - 1];
    EXPECT_EQ(xml->GetLoaderName(), QStringLiteral("МТС: XML"));
    EXPECT_EQ(xml->GetReleaseDate(), QStringLiteral("01.08.2014"));
    EXPECT_EQ(xml->GetLoaderRemarks(), QString());
    EXPECT_EQ(xml->GetFileExt(), QStringLiteral("*.xml"));
    EXPECT_EQ(xml->GetFileExtFilter(), QStringLiteral("*.xml|*.xml|*.*|*.*"));
    EXPECT_EQ(xls->GetLoaderName(), QStringLiteral("МТС: Excel"));
    EXPECT_EQ(xls->GetReleaseDate(), QStringLiteral("10.07.2014"));
    EXPECT_EQ(xls->GetLoaderRemarks(), QString());
    EXPECT_EQ(xls->GetFileExt(), QStringLiteral("*.xls"));
    EXPECT_EQ(xls->GetFileExtFilter(), QStringLiteral("*.xls|*.xls|*.*|*.*"));
}

} // namespace
