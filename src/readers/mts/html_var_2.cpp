/*
 * Supplies the settings for the MTS HTML layout that names the number "Абонентский номер" and
 * closes each phone with "итого по телефону". Variant() builds the record by value, and the
 * constructor passes it to the base class shared with the first layout.
 */
#include "readers/mts/html_var_2.h"

namespace Korimo::Loaders::MTS::HTML_var_2 {

namespace {

// Internal linkage keeps this object apart from the one of the same name in html_var_1.cpp, so the
// two layouts do not mix their numbers.
HtmlCommon::TCustomerNumbers gNumbers;

HtmlCommon::TVariant Variant() {
    HtmlCommon::TVariant v;
    v.Name = QStringLiteral("МТС: HTML (вариант 2)");
    v.ReleaseDate = QStringLiteral("10.07.2014");
    v.ChargeHeaders = {
        QStringLiteral("<td width=\"25%\" align=\"left\">Телефон номер</td>"),
        QStringLiteral("<td width=139 rowspan=2><font face=\"Times New Roman\">Телефон "
                       "номер</font>"),
        QStringLiteral("<td class=\"WithLRspaces\" width=\"20%\" align=\"left\">Абонентский "
                       "номер</td>"),
        QStringLiteral("<TD align=left width=\"25%\">Телефон номер</TD>"),
        QStringLiteral("<TD class=WithLRspaces align=left width=\"20%\">Абонентский "
                       "номер</TD>"),
        QStringLiteral("<td class=\"WithLRspaces\" width=\"20%\" align=\"left\">Абонентский "
                       "но&#1084;ер</td>"),
    };
    v.NumberWord = QStringLiteral("Абонентский номер");
    v.TotalLabel = QStringLiteral("итого по телефону");
    v.CallsPlata = true;
    v.RaiseOnError = false;
    v.GuidDateLength = QStringLiteral("{FA4266DE-D418-4295-85B8-C70601BA2518}");
    v.GuidDateNumber = QStringLiteral("{41BB0FB9-C801-4F7D-B912-997CC31E779C}");
    v.GuidVolume = QStringLiteral("{56806941-CAE1-4472-8549-2992B21E9AA8}");
    v.GuidCallRow = QStringLiteral("{B158F808-A460-4CC5-AD66-52833AA6A3F3}");
    v.GuidCharges = QStringLiteral("{E089B010-3DB9-4722-BF30-3A8CF086D67D}");
    v.GuidUnknownLayout = QStringLiteral("{3C271186-2521-4ADF-AF77-27967783EAE7}");
    v.GuidNoDetailConnection = QStringLiteral("{A05C1452-E4EB-4DAB-BE66-01A8AECFD7DE}");
    // The record is returned with this pointer inside, so the target must have static lifetime; a
    // local object would be gone once Variant() returns.
    v.Numbers = &gNumbers;
    return v;
}

} // namespace

// Variant() runs before the base class is constructed, so it has to stay independent of the loader
// object.
TLoader::TLoader() : TMtsHtmlLoader(Variant()) {}

} // namespace Korimo::Loaders::MTS::HTML_var_2
