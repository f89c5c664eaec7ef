#include "readers/megafon/moscow_html_var3.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/loaderrors.h"
#include "import/separators.h"
#include "import/textlines.h"
#include "readers/megafon/moscow_common.h"

namespace Korimo::Loaders::Megafon::Moscow_HTML_var3 {

using Korimo::Classes::Common::CommonMethods;
using Moscow::TLineWindow;
namespace CC = Korimo::CommonConst;
namespace Scan = Moscow::Scan;

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Москва (вариант 3)"), QStringLiteral("30.01.2018"),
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
        TLineWindow lines(text, 101, TLineWindow::TRecoding::None);
        const qsizetype count = lines.Count();
        Korimo::Types::TCallRec &rec = CallRec();
        QString phone, group, first, second, more;
        Moscow::TRowTexts row;
        QByteArray bytes; // room for the recoding of the row's texts
        while (i < count - 50) {
            if (!IsProcessing())
                break;
            if (!Scan::TenDigits(lines.Line(i), group)) {
                ++i;
                continue;
            }
            phone = Moscow::FromUtf8IfCyrillic(group);
            // A charge block: amounts one or two lines below the number, three below, maybe
            // four below, and the total 23 below.
            const bool charges = (Scan::Amount(lines.Line(i + 1), first) ||
                                  Scan::Amount(lines.Line(i + 2), first)) &&
                                 Scan::Amount(lines.Line(i + 3), second);
            if (charges) {
                const int percent = int(qint64(i) * 100 / count);
                LoadPlataRecord(phone, CC::SP_ABON_PLATA, QString(),
                                CommonMethods::MyStrToCurr(first), percent);
                LoadPlataRecord(phone, CC::SP_OTHER_PLATA, QString(),
                                CommonMethods::MyStrToCurr(second), percent);
                if (Scan::Amount(lines.Line(i + 4), more))
                    LoadPlataRecord(phone, CC::SP_OTHER_PLATA, QString(),
                                    CommonMethods::MyStrToCurr(more), percent);
                if (Scan::Amount(lines.Line(i + 23), more)) {
                    LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(),
                                    CommonMethods::MyStrToCurr(more), percent);
                    i += 23;
                } else {
                    i += 2;
                }
                continue;
            }
            // A call row: the number line, then the date line; without the date the next
            // line is examined afresh.
            ++i;
            if (!Scan::Date(lines.Line(i), false, group))
                continue;
            Moscow::ReadDatedRow(lines, i, row);
            for (QString *t : {&row.Number, &row.ZoneVTK, &row.ZonePC, &row.Service, &row.Quantity})
                Moscow::FromUtf8IfCyrillic(*t, bytes);
            Moscow::FillDatedRow(rec, phone, row);
            SetLoadPercent(LinePercent(i, count));
            LoadCallBack(&rec, LoadPercent());
            ++i;
        }
    } catch (const std::exception &e) {
        LoadErrors::ShowWithoutFileName(int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Moscow_HTML_var3
