#include "readers/megafon/moscow_html_var5.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/loaderrors.h"
#include "import/separators.h"
#include "import/textlines.h"
#include "readers/megafon/moscow_common.h"

#include <QStringMatcher>

namespace Korimo::Loaders::Megafon::Moscow_HTML_var5 {

using Korimo::Classes::Common::CommonMethods;
using Moscow::TLineWindow;
namespace CC = Korimo::CommonConst;
namespace Scan = Moscow::Scan;

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Москва (вариант 5)"), QStringLiteral("05.09.2018"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.htm;*.html;*.zip|*.htm;*.html;*.zip|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    // Nothing is caught while the file is opened: a file or archive that cannot be read
    // raises to the caller.
    TTextLines text;
    text.LoadFromFile(FileName, true);
    SetSeparators('.', ':', '.');
    qsizetype i = 0;
    try {
        TLineWindow lines(text, 101, TLineWindow::TRecoding::CyrillicLines);
        const qsizetype count = lines.Count();
        // The charges by the position of their cell, in the order they are tried; a "." of a
        // marker stands for any character.
        struct Charge {
            QStringView marker;
            QString code;
        };
        const Charge charges[] = {
            {u"left:986.58px", CC::SP_TOTAL_PLATA},
            {u"left:113.4px", CC::SP_ABON_PLATA},
            {u"left:154.98px", CC::SP_OTHER_PLATA},
        };
        const QStringMatcher summary(QStringLiteral(">Сумма по номерам<"));
        const QStringMatcher chargeNeeds(QStringLiteral("left:"));
        Korimo::Types::TCallRec &rec = CallRec();
        QString phone, group;
        Moscow::TRowTexts row;
        for (; i < count - 50; ++i) {
            if (!IsProcessing())
                break;
            const QString &line = lines.Line(i);
            // The summary over all numbers belongs to none.
            if (summary.indexIn(line) >= 0) {
                phone.clear();
                continue;
            }
            if (!phone.isEmpty() && chargeNeeds.indexIn(line) >= 0) {
                bool charged = false;
                for (const Charge &c : charges) {
                    if (Scan::PositionedAmount(line, c.marker, group)) {
                        LoadPlataRecord(phone, c.code, QString(), CommonMethods::MyStrToCurr(group),
                                        int(qint64(i) * 100 / count));
                        charged = true;
                        break;
                    }
                }
                if (charged)
                    continue;
            }
            if (!Scan::TenDigits(line, group))
                continue;
            phone = group;
            // The number line, then the date line; without the date that line is examined
            // afresh.
            if (!Scan::Date(lines.Line(i + 1), false, group))
                continue;
            ++i;
            Moscow::ReadDatedRow(lines, i, row);
            Moscow::FillDatedRow(rec, phone, row);
            SetLoadPercent(LinePercent(i, count));
            LoadCallBack(&rec, LoadPercent());
        }
    } catch (const std::exception &e) {
        LoadErrors::ShowWithoutFileName(int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Moscow_HTML_var5
