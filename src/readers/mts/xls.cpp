#include "readers/mts/xls.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/xml/xmldocument.h"
#include "readers/mts/common.h"

#include <array>
#include <cmath>
#include <memory>

namespace Korimo::Loaders::MTS::XLS {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::TSettings;
using Korimo::Classes::Exceptions::TxException;
using Platform::TXmlNode;
namespace CC = Korimo::CommonConst;

namespace {

const QString Data = QStringLiteral("Data");

bool HasData(const TXmlNode &cell) {
    return !cell.IsNull() && !cell.ChildNode(Data).IsNull();
}

QString DataText(const TXmlNode &cell) {
    return cell.ChildNode(Data).Text();
}

// The text of a cell: that of its first child node.
QString CellText(const TXmlNode &cell) {
    return cell.FirstChild().Text();
}

// A label and value pair starts at cell when it and its next sibling both hold a value.
bool CellPair(const TXmlNode &cell, QString &label, QString &value) {
    const TXmlNode next = cell.NextSibling();
    if (!HasData(cell) || !HasData(next))
        return false;
    label = DataText(cell).toLower();
    value = DataText(next);
    return true;
}

QString AsciiLower(const QString &s) {
    QString r = s;
    for (QChar &c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return r;
}

// A whole number in the 32-bit range, or false.
bool ReadInt(const QString &text, int &value) {
    return Rtl::TryStrToInt(text, value);
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("МТС: Excel"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.xls"), QStringLiteral("*.xls|*.xls|*.*|*.*"));
}

// ---- Field routines ------------------------------------------------------------------------

QString TLoader::ExtractText(const QString &text, const QString &StartMarker,
                             const QString &EndMarker) {
    return Common::ExtractText(text, StartMarker, EndMarker);
}

QString TLoader::ParseCallDateTime(const QString &Date, const QString &Time) {
    QString time = Time;
    if (time.size() == 7)
        time.prepend(QLatin1Char('0'));
    qint64 n = 0;
    if (Date.size() == 10 && time.size() == 8) {
        const QString result = Date.mid(6, 4) + Date.mid(3, 2) + Date.mid(0, 2) + time.mid(0, 2) +
                               time.mid(3, 2) + time.mid(6, 2);
        if (Rtl::TryStrToInt64(result, n) && n != -1)
            return result;
    }
    throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                 {Date + QLatin1Char(' ') + Time},
                                 {QStringLiteral("{F2FD1E65-8DDC-48AF-B5A4-C555B16D5EB6}")});
}

quint32 TLoader::ParseDuration(const QString &W) {
    // h:mm:ss counts hours, minutes and seconds.
    const QStringList parts = W.split(QLatin1Char(':'));
    if (parts.size() == 3) {
        int h = 0, m = 0, s = 0;
        if (!ReadInt(parts[0].trimmed(), h) || !ReadInt(parts[1].trimmed(), m) ||
            !ReadInt(parts[2].trimmed(), s))
            return 0;
        return quint32(quint16(h)) * 3600 + quint32(quint16(m)) * 60 + quint16(s);
    }
    const qsizetype p = W.indexOf(QLatin1Char(':'));
    const QString first = (p < 0 ? W : W.left(p)).trimmed();
    const QString second = (p < 0 ? W : W.mid(p + 1)).trimmed();
    int a = 0, b = 0;
    if (!ReadInt(first, a) || !ReadInt(second, b))
        return 0;
    return quint32(quint16(a)) * 60 + quint16(b);
}

quint32 TLoader::ParseTrafficVolume(const QString &W) {
    if (W.contains(QLatin1Char(':')))
        return 0;
    int whole = 0;
    if (ReadInt(W, whole))
        return quint32(whole);
    const QString lower = W.toLower();
    double factor = 1024;
    qsizetype p = -1;
    if (lower.contains(QStringLiteral("мб")) || lower.contains(QStringLiteral("mb"))) {
        factor = 1024.0 * 1024.0;
        p = lower.indexOf(QStringLiteral("мб"));
        if (p < 0)
            p = lower.indexOf(QStringLiteral("mb"));
    } else {
        p = lower.indexOf(QStringLiteral("кб"));
        if (p < 0)
            p = lower.indexOf(QStringLiteral("kb"));
    }
    QString number = p < 0 ? QString() : lower.left(p);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    number.remove(QLatin1Char(' '));
    double v = 0;
    if (!Rtl::TryStrToFloat(number, v) || !std::isfinite(v) || v < 0 || v * factor >= 4294967296.0)
        throw TxException::CreateFmt(QStringLiteral("%s - неправильное значение \"Килобайт\""), {W},
                                     {QStringLiteral("{0CA31F6D-C46D-4B57-A807-E38E11AB69CE}")});
    return quint32(std::trunc(v * factor));
}

QString TLoader::ServiceToServicePrep(const QString &Service, const QString &Abonent,
                                      const QString &W) {
    const QString s = Service.toLower();
    const QString a = Abonent.toLower();
    const QString w = W.toLower();
    if (s.contains(QStringLiteral("телеф")))
        return CC::SP_CALL;
    if (s.contains(QStringLiteral("sms")))
        return CC::SP_SMS;
    if (s.contains(QStringLiteral("mms")) || a.contains(QStringLiteral("mms")))
        return CC::SP_SMS;
    if (s.contains(QStringLiteral("gprs")) || a.contains(QStringLiteral("gprs")) ||
        a.contains(QStringLiteral("wap")) || a.contains(QStringLiteral("internet")))
        return CC::SP_INTERNET;
    if (w.contains(QStringLiteral("кб")) || w.contains(QStringLiteral("kb")))
        return CC::SP_INTERNET;
    return CC::SP_OTHER;
}

QString TLoader::ServiceToZone(const QString &ZonePC, const QString &ZoneVTK,
                               const QString &Service) {
    const bool telephony = Service == QStringLiteral("Телеф.");
    if (telephony && !ZonePC.isEmpty() && ZonePC != QStringLiteral("Переадресация") &&
        ZonePC != QStringLiteral("ТЗ Область") && ZonePC != QStringLiteral("Любимый номер") &&
        !ZonePC.contains(QStringLiteral("- Область")))
        return CC::ZONE_ROUM;
    if (telephony && !ZoneVTK.isEmpty() && ZoneVTK != QStringLiteral("Internet"))
        return CC::ZONE_MG;
    if (telephony)
        return CC::ZONE_LOCAL;
    return CC::ZONE_OTHER;
}

// ---- Loading -------------------------------------------------------------------------------

void TLoader::LoadDetail(const QString &FileName) {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('/');
    fs.TimeSeparator = QLatin1Char(':');
    fs.DecimalSeparator = QLatin1Char('.');

    std::unique_ptr<Korimo::Types::IClientTableWriter> customer;
    if (ClientTables())
        customer = ClientTables()->OpenTable(Korimo::Types::TClientTable::Customer_151_152);
    try {
        Platform::TXmlDocument document;
        document.LoadFromFile(FileName);
        const TXmlNode root = document.DocumentElement();
        const Platform::TXmlNodeList sheets = root.ChildNodes();
        const int n = sheets.Count();
        const int client = TSettings::Current().ClientNumber;
        int k = 1;
        for (TXmlNode sheet = sheets.FindNode(QStringLiteral("Worksheet")); !sheet.IsNull();
             sheet = sheet.NextSibling(), ++k) {
            // A document element with one child node: the whole share at once.
            SetLoadPercent(n > 1 ? int(std::trunc(double(k) / (n - 1) * 100)) : 100);
            const QString name = sheet.Attribute(QStringLiteral("ss:Name")).trimmed();
            if (name == QStringLiteral("Счет")) {
                if (client == 151 || client == 152)
                    LoadBillSheet(sheet, customer.get());
            } else if (name == QStringLiteral("Сводная страница")) {
                LoadSummarySheet(sheet);
            } else if (name.left(3) == QStringLiteral("Дет")) {
                LoadDetailSheet(sheet);
            }
        }
    } catch (const std::exception &e) {
        ShowError(
            Rtl::Format(QStringLiteral("Ошибка во время загрузки файла \"%s\": \r\n"), {FileName}) +
                Rtl::ExceptionMessage(e),
            QStringLiteral("Ошибка"));
    }
}

void TLoader::LoadSummarySheet(const TXmlNode &Worksheet) {
    const TXmlNode table = Worksheet.ChildNode(QStringLiteral("Table"));
    if (table.IsNull())
        return;
    const int m = table.ChildNodes().Count();
    Rtl::Currency fee, services, vat;
    QString phone;
    int j = 1;
    for (TXmlNode row = table.ChildNode(QStringLiteral("Row")); !row.IsNull() && IsProcessing();
         row = row.NextSibling(), ++j) {
        for (TXmlNode cell = row.ChildNode(QStringLiteral("Cell"));
             !cell.IsNull() && IsProcessing(); cell = cell.NextSibling()) {
            QString label, value;
            if (!CellPair(cell, label, value))
                continue;
            const bool discount = label.contains(QStringLiteral("скидка"));
            if (label == QStringLiteral("абонентский номер")) {
                phone = value.right(10);
                fee = services = vat = Rtl::Currency();
            } else if (label.contains(QStringLiteral("периодические услуги")) && !discount) {
                fee = CommonMethods::MyStrToCurr(value);
            } else if (label.contains(QStringLiteral("телефонные услуги")) && !discount) {
                services = CommonMethods::MyStrToCurr(value);
            } else if (label.contains(QStringLiteral("включая ндс"))) {
                vat = CommonMethods::MyStrToCurr(value);
            } else if (label.contains(QStringLiteral("итого по телефону"))) {
                const Rtl::Currency total = CommonMethods::MyStrToCurr(value);
                SetLoadPercent(m > 0 ? int(std::trunc(double(j) / m * 100)) : 100);
                const int pct = LoadPercent();
                LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(), total - vat, pct);
                LoadPlataRecord(phone, CC::SP_NDS_PLATA, QString(), vat, pct);
                LoadPlataRecord(phone, CC::SP_ABON_PLATA, QString(), fee, pct);
                LoadPlataRecord(phone, CC::SP_OTHER_PLATA, QString(),
                                (total - vat) - (fee + services), pct);
                LoadPlataRecord(phone, CC::SP_CALLS_PLATA, QString(), services, pct);
            }
        }
    }

    Platform::TRegExpr re(
        QStringLiteral("Связка со счетом \\(Скидка не уменьшающая налоговую базу\\)</Data>.*?"
                       "<Data ss:Type=\"String\">(.*?)</Data>"));
    if (re.Exec(Worksheet.Xml())) {
        do
            ApplyDiscountCorrection(re.Match(1));
        while (re.ExecNext());
    }
}

void TLoader::LoadDetailSheet(const TXmlNode &Worksheet) {
    const TXmlNode table = Worksheet.ChildNode(QStringLiteral("Table"));
    if (table.IsNull())
        return;
    QString phone;
    Korimo::Types::TCallRec &rec = FCallRec;
    for (TXmlNode row = table.ChildNode(QStringLiteral("Row")); !row.IsNull() && IsProcessing();
         row = row.NextSibling()) {
        TXmlNode cell = row.ChildNode(QStringLiteral("Cell"));
        while (!cell.IsNull() && IsProcessing()) {
            QString label, value;
            if (!CellPair(cell, label, value)) {
                cell = cell.NextSibling();
                continue;
            }
            if (label == QStringLiteral("абонентский номер")) {
                phone = value.right(10);
                cell = cell.NextSibling();
                continue;
            }
            if (label.size() != 10 || label[2] != u'.' || label[5] != u'.') {
                cell = cell.NextSibling();
                continue;
            }
            // Columns 1 .. 11 from the date cell; the cost stands in 11 when there is one.
            std::array<TXmlNode, 12> col;
            col[1] = cell;
            for (size_t i = 2; i < col.size(); ++i)
                col[i] = col[i - 1].IsNull() ? TXmlNode() : col[i - 1].NextSibling();
            if (col[10].IsNull())
                throw TxException::CreateFmt(
                    QStringLiteral("Строка звонка от %s содержит меньше десяти ячеек"),
                    {CellText(col[1])}, {QStringLiteral("{DB32D130-BA60-42A5-9F1D-DBE75A42E341}")});
            const TXmlNode costCell = col[11].IsNull() ? col[10] : col[11];

            rec.Clear();
            rec.PhoneNum = phone;
            rec.CallDateTime = ParseCallDateTime(CellText(col[1]), CellText(col[2]));
            rec.Abonent = CellText(col[4]);
            rec.AbonentPrep =
                rec.Abonent.startsWith(QStringLiteral("<--")) ? rec.Abonent.mid(3) : rec.Abonent;
            rec.Direction =
                rec.Abonent.startsWith(QStringLiteral("<--")) ? CC::DIR_IN : CC::DIR_OUT;
            if (col[5].HasChildNodes())
                rec.ZonePC = CellText(col[5]);
            rec.ZoneVTK = CellText(col[6]);
            rec.Service = CellText(col[7]);
            const QString d = CellText(col[9]);
            rec.ServicePrep = ServiceToServicePrep(rec.Service, rec.Abonent, d);
            rec.Cost = CommonMethods::MyStrToCurr(CellText(costCell));
            rec.local_MG_roum = ServiceToZone(rec.ZonePC, rec.ZoneVTK, rec.Service);

            const QString lower = AsciiLower(d);
            if (lower.contains(QStringLiteral("kb")) || lower.contains(QStringLiteral("кб")))
                rec.ServicePrep = CC::SP_INTERNET;
            if (rec.ServicePrep == CC::SP_INTERNET && d.contains(QLatin1Char(':')))
                rec.ServicePrep = d == QStringLiteral("0: 01") || d == QStringLiteral("0:01")
                                      ? CC::SP_SMS
                                      : CC::SP_CALL;
            if (rec.ServicePrep == CC::SP_INTERNET)
                rec.Duration = ParseTrafficVolume(d);
            else
                rec.Duration = d.trimmed().isEmpty() ? 0 : ParseDuration(d);

            LoadCallBack(&rec, LoadPercent());
            cell = costCell.NextSibling();
        }
    }
}

void TLoader::LoadBillSheet(const TXmlNode &Worksheet,
                            Korimo::Types::IClientTableWriter *Customer) {
    // Whatever fails here only leaves the rows out.
    try {
        if (!Customer)
            return;
        const TXmlNode first =
            Worksheet.ChildNode(QStringLiteral("Table")).ChildNode(QStringLiteral("Row"));
        const TXmlNode number = first.ChildNode(QStringLiteral("Cell")).NextSibling();
        if (!HasData(number))
            return;
        Customer->StoreCustomerField(
            QStringLiteral("Номер счета"),
            CommonMethods::GetStringParam(DataText(number) + QLatin1Char('$'), QStringLiteral("/"),
                                          QStringLiteral("$")));
        const TXmlNode date = first.NextSibling().ChildNode(QStringLiteral("Cell")).NextSibling();
        if (!HasData(date))
            return;
        Customer->StoreCustomerField(QStringLiteral("Дата счета"), DataText(date));
    } catch (const std::exception &) {
    }
}

void TLoader::ApplyDiscountCorrection(const QString &Discount) {
    Common::ForEachDiscount(Discount, [this](const QString &phone, Rtl::Currency discount) {
        LoadPlataRecord(phone, QString(), CC::SP_OTHER_PLATA, discount, 0);
    });
}

} // namespace Korimo::Loaders::MTS::XLS
