#pragma once

// The list of the summary report's sheets at the window's left: one item per table or chart
// sheet in groups with empty separator items between them, and its kept width.

#include <QListWidget>

namespace Platform {
class TMemIniFile;
}

namespace Korimo::Forms::SvodReport {

class TSvodTablePages;
class TSvodChartPages;
enum class TSvodGridKind;

class TSvodReportList : public QListWidget {
    Q_OBJECT
public:
    explicit TSvodReportList(QWidget *Parent);
    ~TSvodReportList() override;

    // The items of the sheets, the list fitted to them and its first item current.
    void Fill(const TSvodTablePages &Tables, const TSvodChartPages &Charts);
    // The sheet of the current item; a separator gives way to the next item (made current
    // without a signal). Null without one.
    QWidget *CurrentSheet();
    // Makes the item of Sheet current without a signal.
    void Select(const QWidget *Sheet);
    // Makes the item of the table sheet Kind current without a signal.
    void Select(const TSvodTablePages &Tables, TSvodGridKind Kind);

    void LoadWidth(Platform::TMemIniFile *Ini);
    void SaveWidth(Platform::TMemIniFile *Ini) const;
};

} // namespace Korimo::Forms::SvodReport
