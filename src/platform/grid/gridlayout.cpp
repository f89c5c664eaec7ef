// Grid layouts: our own JSON form of a layout stream.
//   { "headerLength": 518, "fixedRows": n, "fixedCols": n, "fixedFooters": n,
//     "rowCount": n, "colCount": n, "defaultRowHeight": n,
//     "colWidths": [..], "rowHeights": [..],
//     "cells": [ { "c": 0, "r": 0, "text": "..", "span": [x, y], "bg": "#rrggbb",
//                  "fg": "#rrggbb", "bold": true, "italic": true, "size": 10,
//                  "align": "left|center|right", "valign": "top|center|bottom",
//                  "wrap": true } ] }
#include "platform/grid/advgridmodel.h"
#include "platform/grid/advstringgrid.h"

#include <QHeaderView>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Platform {

namespace {

// The saver writes this number and the loader refuses a different one, so changing it makes
// layouts saved earlier unreadable.
constexpr int LayoutHeaderLength = 518;

// A missing or unknown word falls back to left and to vertically centred, so the result has one
// flag for each direction. With "align": "right" alone it is AlignRight | AlignVCenter.
Qt::Alignment ReadAlign(const QJsonObject &o) {
    Qt::Alignment h = Qt::AlignLeft;
    const QString a = o.value(QLatin1String("align")).toString();
    if (a == QLatin1String("center"))
        h = Qt::AlignHCenter;
    else if (a == QLatin1String("right"))
        h = Qt::AlignRight;
    Qt::Alignment v = Qt::AlignVCenter;
    const QString va = o.value(QLatin1String("valign")).toString();
    if (va == QLatin1String("top"))
        v = Qt::AlignTop;
    else if (va == QLatin1String("bottom"))
        v = Qt::AlignBottom;
    return h | v;
}

// Writes just what differs from the fallbacks of ReadAlign: left and vertically centred produce no
// key.
void WriteAlign(QJsonObject &o, Qt::Alignment a) {
    if (a & Qt::AlignHCenter)
        o.insert(QLatin1String("align"), QLatin1String("center"));
    else if (a & Qt::AlignRight)
        o.insert(QLatin1String("align"), QLatin1String("right"));
    if (a & Qt::AlignTop)
        o.insert(QLatin1String("valign"), QLatin1String("top"));
    else if (a & Qt::AlignBottom)
        o.insert(QLatin1String("valign"), QLatin1String("bottom"));
}

// A missing key yields def unchecked, while a key that is present must hold a number not below
// minimum. Null and text throw, and so does 2.5 with a minimum of 0, because toInt turns a
// fraction into its default of -1.
int Field(const QJsonObject &o, const char *name, int def, int minimum = 0) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isUndefined())
        return def;
    if (!v.isDouble() || v.toInt(-1) < minimum)
        throw TGridError(
            QStringLiteral("Неверное значение \"%1\" в макете таблицы").arg(QLatin1String(name)));
    return v.toInt();
}

} // namespace

void TAdvStringGrid::LoadFromStream(QIODevice &stream) {
    LoadFromJson(stream.readAll());
}

// The header fields are read and checked before BeginUpdate, so a layout refused by these checks
// leaves the grid as it was and no update is left open.
void TAdvStringGrid::LoadFromJson(const QByteArray &json) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw TGridError(QStringLiteral("Макет таблицы не прочитан: %1").arg(err.errorString()));
    const QJsonObject o = doc.object();
    const int header = Field(o, "headerLength", LayoutHeaderLength);
    if (header != LayoutHeaderLength)
        throw TGridError(
            QStringLiteral("Неподдерживаемая длина заголовка макета таблицы: %1").arg(header));
    const int rows = Field(o, "rowCount", 1, 0);
    const int cols = Field(o, "colCount", 1, 0);
    const int fixedRows = Field(o, "fixedRows", 0);
    const int fixedCols = Field(o, "fixedCols", 0);
    const int fixedFooters = Field(o, "fixedFooters", 0);
    // -1 stands for "not given"; neither it nor 0 changes the grid's default height below.
    const int defHeight = Field(o, "defaultRowHeight", -1, -1);

    BeginUpdate();
    // The size goes down to zero before the new one is set, and spans, filter and sort indexes are
    // emptied with it, because they belong to the contents being replaced.
    m_model->SetRows(0);
    m_model->SetCols(0);
    m_model->Spans.clear();
    m_filter.clear();
    m_filterActive = false;
    m_sortIndexes.clear();
    m_model->SetCols(cols);
    m_model->SetRows(rows);
    if (defHeight > 0)
        SetDefaultRowHeight(defHeight);
    // The list may be shorter or longer than colCount: with 3 columns and [80, 120] the third
    // column's width is not touched, and surplus entries are ignored. An entry that is no whole
    // number gives -1.
    const QJsonArray widths = o.value(QLatin1String("colWidths")).toArray();
    for (int c = 0; c < widths.size() && c < cols; ++c)
        m_model->Columns[c]->Width = widths[c].toInt(-1);
    const QJsonArray heights = o.value(QLatin1String("rowHeights")).toArray();
    for (int r = 0; r < heights.size() && r < rows; ++r) {
        const int h = heights[r].toInt(-1);
        // SaveToJson writes -1 for a row without attributes, and skipping it here avoids asking
        // for an attribute record for that row.
        if (h >= 0)
            m_model->RowAttrRef(r).Height = h;
    }
    const QJsonArray cells = o.value(QLatin1String("cells")).toArray();
    for (const QJsonValue &v : cells) {
        const QJsonObject c = v.toObject();
        // A missing index becomes -1. A position that Valid refuses is skipped, and the rest of
        // the layout still loads.
        const int col = c.value(QLatin1String("c")).toInt(-1);
        const int row = c.value(QLatin1String("r")).toInt(-1);
        if (!m_model->Valid(col, row))
            continue;
        if (c.contains(QLatin1String("text")))
            m_model->Columns[col]->Cells.Set(m_model->Phys(row),
                                             c.value(QLatin1String("text")).toString());
        const QJsonArray span = c.value(QLatin1String("span")).toArray();
        // A span of another length is ignored, and an entry that is no whole number counts as 1.
        if (span.size() == 2)
            MergeCells(col, row, span[0].toInt(1), span[1].toInt(1));
        // The record is requested even for a cell that has only text, so DropIfEmpty has to run
        // after the last field is set; do not use the reference after that call.
        TCellAttr &a = m_model->AttrRef(col, row);
        if (c.contains(QLatin1String("bg")))
            a.Background = QColor(c.value(QLatin1String("bg")).toString());
        if (c.contains(QLatin1String("fg")))
            a.Font = QColor(c.value(QLatin1String("fg")).toString());
        // False and a missing key both leave the attribute alone, which fits SaveToJson: it writes
        // the key only for a positive value.
        if (c.value(QLatin1String("bold")).toBool())
            a.Bold = 1;
        if (c.value(QLatin1String("italic")).toBool())
            a.Italic = 1;
        // Clamped before the cast, so 40000 becomes 32767 and does not wrap to a negative qint16.
        // A missing size gives 0, which SaveToJson leaves out.
        a.FontSize = qint16(qBound(0, c.value(QLatin1String("size")).toInt(0), 32767));
        a.Wrap = c.value(QLatin1String("wrap")).toBool();
        // One of the two keys is enough; ReadAlign fills in the other direction.
        if (c.contains(QLatin1String("align")) || c.contains(QLatin1String("valign"))) {
            a.Align = ReadAlign(c);
            a.HasAlign = true;
        }
        m_model->DropIfEmpty(col, row);
    }
    // The header's fixed parts are set last, as the layout stream demands.
    m_model->FixedRows = qMin(fixedRows, rows);
    // Capped by the real size: fixedCols 3 with colCount 2 gives 2.
    m_model->FixedCols = qMin(fixedCols, cols);
    m_model->FixedFooters = qMin(fixedFooters, rows);
    EndUpdate();
}

// The counterpart of LoadFromJson: sizes are written in full, cells sparsely, and attributes only
// when they are set.
QByteArray TAdvStringGrid::SaveToJson() const {
    QJsonObject o;
    o.insert(QLatin1String("headerLength"), LayoutHeaderLength);
    o.insert(QLatin1String("fixedRows"), FixedRows());
    o.insert(QLatin1String("fixedCols"), FixedCols());
    o.insert(QLatin1String("fixedFooters"), FixedFooters());
    o.insert(QLatin1String("rowCount"), RowCount());
    o.insert(QLatin1String("colCount"), ColCount());
    o.insert(QLatin1String("defaultRowHeight"), verticalHeader()->defaultSectionSize());
    QJsonArray widths;
    for (int c = 0; c < ColCount(); ++c)
        widths.append(m_model->Columns[c]->Width);
    o.insert(QLatin1String("colWidths"), widths);
    QJsonArray heights;
    for (int r = 0; r < RowCount(); ++r) {
        const TRowAttr *ra = m_model->RowAttr(r);
        // Every row gets an entry, with -1 for one without a record, because the loader matches
        // heights to rows by position.
        heights.append(ra ? ra->Height : -1);
    }
    o.insert(QLatin1String("rowHeights"), heights);
    QJsonArray cells;
    for (int r = 0; r < RowCount(); ++r) {
        for (int c = 0; c < ColCount(); ++c) {
            const QString t = Cells(c, r);
            const TCellAttr *a = m_model->Attr(c, r);
            const QPoint span = CellSpan(c, r);
            // A cell is left out only when it has no text, no attribute record and no span, so a
            // merged or coloured empty cell is still saved.
            if (t.isEmpty() && !a && span == QPoint(1, 1))
                continue;
            QJsonObject cell;
            cell.insert(QLatin1String("c"), c);
            cell.insert(QLatin1String("r"), r);
            if (!t.isEmpty())
                cell.insert(QLatin1String("text"), t);
            if (span != QPoint(1, 1))
                cell.insert(QLatin1String("span"), QJsonArray{span.x(), span.y()});
            if (a) {
                // name() gives the #rrggbb form, so an alpha value is not stored.
                if (a->Background.isValid())
                    cell.insert(QLatin1String("bg"), a->Background.name());
                if (a->Font.isValid())
                    cell.insert(QLatin1String("fg"), a->Font.name());
                if (a->Bold > 0)
                    cell.insert(QLatin1String("bold"), true);
                if (a->Italic > 0)
                    cell.insert(QLatin1String("italic"), true);
                if (a->FontSize > 0)
                    cell.insert(QLatin1String("size"), a->FontSize);
                if (a->Wrap)
                    cell.insert(QLatin1String("wrap"), true);
                if (a->HasAlign)
                    WriteAlign(cell, a->Align);
            }
            cells.append(cell);
        }
    }
    o.insert(QLatin1String("cells"), cells);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Copies by way of the JSON form, so cell texts come along with the layout, and this grid's filter
// and sort indexes are cleared by the load. The JSON is complete before loading starts.
void TAdvStringGrid::CopyLayoutFrom(const TAdvStringGrid &other) {
    LoadFromJson(other.SaveToJson());
}

} // namespace Platform
