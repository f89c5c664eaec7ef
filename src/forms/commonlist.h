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

    Platform::TAdvStringGrid *ASG;
    QPushButton *bnOk;
    QPushButton *bnCancel;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void StretchLastColumn();
};

} // namespace Korimo::Forms::Lists::CommonList
