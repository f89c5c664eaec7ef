#pragma once

#include "import/customloader.h"

#include <QString>

namespace Korimo::Loaders::Tele2::OnePhone_HTML {

// The operator's HTML call list of a single number: a UTF-16 page whose call table follows
// the marker "Вызовы  за период".
class TLoader : public TCustomLoader {
public:
    // The expressions the page is searched with.
    static const QString OwnNumberExpression;
    static const QString TableMarker;
    static const QString CallRowExpression;

    TLoader();

    void LoadDetail(const QString &FileName) override;

    // The field routines, for tests.
    // "dd.mm.yyyy hh:mm:ss" -> "yyyymmddhhmmss".
    static QString ParseCallDateTime(const QString &s);
    // "m:ss" or "h:mm:ss" in seconds.
    static quint32 ParseDuration(const QString &s);
    static QString ServiceToDirection(const QString &s);
    static QString ServiceToServicePrep(const QString &s);

private:
    // The same on the type text already lower-cased.
    static QString DirectionOfLowered(const QString &Lower);
    static QString PrepOfLowered(const QString &Lower);
};

} // namespace Korimo::Loaders::Tele2::OnePhone_HTML
