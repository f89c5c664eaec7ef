#pragma once

#include "analysis/limits.h"
#include "storage/reestrphonetype.h"

#include <QString>

#include <array>

namespace Platform {
class TADOQuery;
}

namespace Korimo::Classes::CalcPhoneSvod {

// The registry of a build over many phones, read once: the first row of each compared key
// (with the directory types of the counterparts) and the columns a summary reads from the row
// of its phone, so that a phone costs one look-up in memory instead of a search by name.
class TSvodReestr {
public:
    // The text columns of a phone's row.
    enum TText { Alias, Department, Posit, EMail, TabelNum, SvodComment, Comments, TextCount };

    // ADOReestr as OpenSvodReestr opens it, left open by the caller; raises when it cannot be
    // read so (no PhoneNum10 or phone_type).
    explicit TSvodReestr(Platform::TADOQuery &ADOReestr);

    const Common::TReestrPhoneTypes &Types() const { return FTypes; }
    // Makes the first row whose PhoneNum10 equals Key exactly the current row, as Locate on
    // the column does; false when there is none.
    bool Locate(Platform::TADOQuery &ADOReestr, const QString &Key) const;
    // A text column of the current row; an absent column raises as FieldByName does.
    QString Text(const Platform::TADOQuery &ADOReestr, TText Column) const;
    const TLimits::TColumns &LimitColumns() const { return FLimits; }

private:
    Common::TReestrPhoneTypes FTypes;
    std::array<int, TextCount> FTexts{};
    TLimits::TColumns FLimits;
};

} // namespace Korimo::Classes::CalcPhoneSvod
