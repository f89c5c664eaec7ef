#pragma once

#include "import/iloader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Korimo::Loaders {

// Creates every reader once, files each under an operator group and answers which readers
// belong to a group.
class TLoadersCollection {
public:
    // One registered reader: its group and the reader, held by counted reference.
    class TLoaderInfo {
    public:
        TLoaderInfo(const QString &GroupName, ILoaderPtr Loader);
        QString GroupName;
        ILoaderPtr Loader;
    };

    // One row of the registration table: the group and how to construct the reader.
    struct TRegistration {
        QString GroupName;
        std::function<ILoaderPtr()> Create;
    };

    // The operator groups, in the order the load window lists them.
    static const QStringList &GroupNames();

    // Adds the groups, constructs the readers of the table in its order and checks that the
    // display names are unique without regard to letter case; any failure raises
    // TxException and no collection is made.
    explicit TLoadersCollection(const QList<TRegistration> &Table);
    ~TLoadersCollection();
    TLoadersCollection(const TLoadersCollection &) = delete;
    TLoadersCollection &operator=(const TLoadersCollection &) = delete;

    // Appends, in registration order, the readers filed under GroupName (exact comparison);
    // Loaders is not emptied first. Raises TxException when none is.
    void GetLoadersFromGroup(const QString &GroupName, QList<ILoaderPtr> &Loaders) const;

    // The first reader, in registration order, whose display name equals LoaderName exactly;
    // null when there is none.
    const TLoaderInfo *FindLoader(const QString &LoaderName) const;

    const QStringList &Groups() const { return FGroups; }
    const QList<TLoaderInfo> &Loaders() const { return FLoaders; }

private:
    void Register(const QList<TRegistration> &Table);
    void TestNames() const;

    QStringList FGroups;
    QList<TLoaderInfo> FLoaders;
};

// Appends the readers of one group to a registration table, in the order they are added.
// Each group's registration function receives one:
//
//   void RegisterLoaders(TLoaderRegistrar &Loaders) {
//       Loaders.Add<HTML_var_1::TLoader>();
//       Loaders.Add<HTML_var_2::TLoader>();
//   }
class TLoaderRegistrar {
public:
    TLoaderRegistrar(QList<TLoadersCollection::TRegistration> &Table, QString GroupName)
        : FTable(Table), FGroupName(std::move(GroupName)) {}

    template <class Loader> void Add() {
        FTable.append({FGroupName, []() -> ILoaderPtr { return std::make_shared<Loader>(); }});
    }

    const QString &GroupName() const { return FGroupName; }

private:
    QList<TLoadersCollection::TRegistration> &FTable;
    QString FGroupName;
};

} // namespace Korimo::Loaders
