/*
 * Builds the list of readers from a registration table and answers lookups in it. The constructor
 * runs Register, which creates the readers in table order and then lets TestNames compare their
 * names; a standard exception from either step leaves as one TxException that wraps it. Once
 * built, the list does not change, and the lookups walk it from the front.
 */
#include "import/loaderscollection.h"

#include "core/txexception.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/outsidetext.h"

#include <QSet>

namespace Korimo::Loaders {

using Korimo::Classes::Exceptions::TxException;

// Inside the parentheses the names mean the parameters, not the members; the pointer is moved, so
// the reference count is not touched.
TLoadersCollection::TLoaderInfo::TLoaderInfo(const QString &GroupName, ILoaderPtr Loader)
    : GroupName(GroupName), Loader(std::move(Loader)) {}

const QStringList &TLoadersCollection::GroupNames() {
    // GetLoadersFromGroup compares exactly, so a row is found under one of these names only when
    // it is spelled the same, letter case included.
    static const QStringList groups = {
        QStringLiteral("МТС"),     QStringLiteral("БиЛайн"),   QStringLiteral("Мегафон"),
        QStringLiteral("Теле2"),   QStringLiteral("Скайлинк"), QStringLiteral("Ростелеком"),
        QStringLiteral("Украина"), QStringLiteral("Другие"),   QStringLiteral("Универсальный"),
    };
    return groups;
}

TLoadersCollection::TLoadersCollection(const QList<TRegistration> &Table) {
    try {
        // If this throws, the destructor does not run, but the members are already constructed and
        // are destroyed, which drops the references to the readers made so far.
        Register(Table);
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("Ошибка при создании списка загрузчиков"),
                          {QStringLiteral("{80C50D5A-48B4-4556-A2B4-26CDF454D68E}")}, e);
    }
}

TLoadersCollection::~TLoadersCollection() = default;

void TLoadersCollection::Register(const QList<TRegistration> &Table) {
    FGroups = GroupNames();
    for (const TRegistration &row : Table)
        FLoaders.append(TLoaderInfo(row.GroupName, row.Create()));
    TestNames();
}

void TLoadersCollection::TestNames() const {
    QSet<QString> seen;
    for (qsizetype i = 0; i < FLoaders.size(); ++i) {
        const ILoaderPtr &loader = FLoaders[i].Loader;
        try {
            // Folded, so that names differing only in letter case count as duplicates, although
            // FindLoader tells them apart.
            const QString key = loader->GetLoaderName().toCaseFolded();
            // Thrown inside the try, so a duplicate is reported with its index just like a name
            // that could not be read.
            if (seen.contains(key))
                throw Rtl::EListError(QStringLiteral("String list does not allow duplicates"));
            seen.insert(key);
        } catch (const std::exception &e) {
            // Reading the name again may fail the same way; the caller then wraps that failure.
            throw TxException::CreateFmt(
                QStringLiteral("Ошибка при тестировании списка загрузчиков: Индекс: %d, "
                               "Название: %s: %s"),
                {int(i), Rtl::OutsideText(loader->GetLoaderName()),
                 Rtl::OutsideText(loader->GetFileExt())},
                {QStringLiteral("{D4D05DCD-8A23-4E39-9A8D-0839D3F51600}")}, &e);
        }
    }
}

// The result points into FLoaders, so it is valid only as long as the collection lives.
const TLoadersCollection::TLoaderInfo *
TLoadersCollection::FindLoader(const QString &LoaderName) const {
    for (const TLoaderInfo &info : FLoaders)
        if (info.Loader->GetLoaderName() == LoaderName)
            return &info;
    return nullptr;
}

void TLoadersCollection::GetLoadersFromGroup(const QString &GroupName,
                                             QList<ILoaderPtr> &Loaders) const {
    bool found = false;
    for (const TLoaderInfo &info : FLoaders) {
        if (info.GroupName == GroupName) {
            Loaders.append(info.Loader);
            found = true;
        }
    }
    // Also raised for a name from GroupNames under which no reader was filed; Loaders is then
    // unchanged.
    if (!found)
        throw TxException::CreateFmt(QStringLiteral("Группа загрузчиков \"%s\" не найдена!"),
                                     {Rtl::OutsideText(GroupName)},
                                     {QStringLiteral("{186C007D-D460-4593-8FC4-6DE9601C52B8}")});
}

} // namespace Korimo::Loaders
