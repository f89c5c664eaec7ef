#pragma once

#include "core/clienttables.h"
#include "import/loadcallback.h"

#include <QString>

#include <memory>

namespace Korimo::Loaders {

// The interface of every reader. Readers are held through ILoaderPtr only (the reference
// count); a reader lives as long as a reference to it exists.
class ILoader {
public:
    virtual ~ILoader() = default;

    // Display name, unique over all readers.
    virtual QString GetLoaderName() const = 0;
    // Release date of the layout support, "dd.mm.yyyy".
    virtual QString GetReleaseDate() const = 0;
    virtual QString GetLoaderRemarks() const = 0;
    // Default file mask, such as "*.xml".
    virtual QString GetFileExt() const = 0;
    // Open-dialog filter: description and mask pairs joined by "|".
    virtual QString GetFileExtFilter() const = 0;
    // The caller's processing flag (true while the load may go on) and the receiver; the
    // caller keeps both alive until the last LoadDetail has returned.
    virtual void SetInitProperies(const bool *Processing,
                                  Korimo::Types::TLoadCallBack LoadCallBack) = 0;
    // Reads one file (full path) and delivers its records.
    virtual void LoadDetail(const QString &FileName) = 0;
    // The client tables of the detail being loaded (null: none), kept alive by the caller
    // until the last LoadDetail has returned; a reader that writes none ignores them.
    virtual void SetClientTables(Korimo::Types::IClientTables *Tables) { (void)Tables; }
};

using ILoaderPtr = std::shared_ptr<ILoader>;

} // namespace Korimo::Loaders
