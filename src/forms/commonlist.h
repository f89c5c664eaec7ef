#pragma once

// The small modal pick list: a grid and the buttons "Выбрать" and "Закрыть".

#include "platform/grid/advstringgrid.h"

#include <QDialog>

class QPushButton;

namespace Korimo::Forms::Lists::CommonList {

class TfrmCommonList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCommonList(QWidget *owner = nullptr);

    // The list the caller fills; the current row is the choice.
    Platform::TAdvStringGrid *Grid() const { return ASG; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Platform::TAdvStringGrid *ASG;
    QPushButton *bnOk;
    QPushButton *bnCancel;

    void StretchLastColumn();
};

} // namespace Korimo::Forms::Lists::CommonList
