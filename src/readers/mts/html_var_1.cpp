/*
 * Describes one MTS HTML layout as plain data: Variant() fills a settings record with header
 * markup, labels and error identifiers, and the constructor hands it to the shared base class. The
 * record also carries the address of a number store that this file owns.
 */
#include "readers/mts/html_var_1.h"

namespace Korimo::Loaders::MTS::HTML_var_1 {

namespace {

// One object serves every loader of this layout, so what is stored in it is not tied to the life
// of a single loader.
HtmlCommon::TCustomerNumbers gNumbers;

HtmlCommon::TVariant Variant() {
    HtmlCommon::TVariant v;
    v.Name = QStringLiteral("МТС: HTML (вариант 1)");
    v.ReleaseDate = QStringLiteral("13.03.2018");
    // The same headings recur because the markup varies in tag case, quoting and attribute order.
    // In the sixth entry "но&#1084;ер" is "номер" with its м written as a character reference, so
    // the plain spelling would not equal it.
    v.ChargeHeaders = {
        QStringLiteral("<td width=\"25%\" align=\"left\">Телефон номер</td>"),
        QStringLiteral("<td width=139 rowspan=2><font face=\"Times New Roman\">Телефон "
                       "номер</font>"),
        QStringLiteral("<td class=\"WithLRspaces\" width=\"20%\" align=\"left\">Сетевой "
                       "ресурс</td>"),
        QStringLiteral("<TD align=left width=\"25%\">Телефон номер</TD>"),
        QStringLiteral("<TD class=WithLRspaces align=left width=\"20%\">Сетевой ресурс</TD>"),
        QStringLiteral("<td class=\"WithLRspaces\" width=\"20%\" align=\"left\">Абонентский "
                       "но&#1084;ер</td>"),
        QStringLiteral("<td class=\"WithLRspaces\" align=\"left\">Сетевой ресурс<br /></td>"),
    };
    v.NumberWord = QStringLiteral("Сетевой ресурс");
    v.TotalLabel = QStringLiteral("итого:");
    v.CallsPlata = false;
    v.RaiseOnError = true;
    v.GuidDateLength = QStringLiteral("{9616ED48-38CE-43CE-9C73-D3469C8D1823}");
    v.GuidDateNumber = QStringLiteral("{908C90A5-FC72-45D2-ADCC-44D858FD39F6}");
    v.GuidVolume = QStringLiteral("{63553C99-65B4-49E2-8A89-450B1DDE3893}");
    v.GuidCallRow = QStringLiteral("{9866F200-94B3-40F6-90ED-C4186EC359FE}");
    v.GuidCharges = QStringLiteral("{F0F0E213-5735-4692-B513-470651C8B874}");
    v.GuidLoad = QStringLiteral("{570B8FB3-861E-4717-B6D4-B775CAA4AFAC}");
    v.GuidUnknownLayout = QStringLiteral("{85CA07DB-F5AC-4496-B0CD-4DB100D8E88D}");
    v.GuidNoDetailConnection = QStringLiteral("{3823F66D-B108-4B4E-BC19-087B22B8B321}");
    v.Numbers = &gNumbers;
    return v;
}

} // namespace

TLoader::TLoader() : TMtsHtmlLoader(Variant()) {}

} // namespace Korimo::Loaders::MTS::HTML_var_1
