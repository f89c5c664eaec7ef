#pragma once

// The window that lists, adds, views, saves elsewhere and deletes the documents of one store.

#include "storage/assigneddocuments.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;

namespace Platform {
class TAdvStringGrid;
}

namespace Korimo::Forms::AssignedDocuments {

class TFormAssignedDocuments : public QDialog {
    Q_OBJECT
public:
    using IAssignedDocuments = Classes::AssignedDocuments::IAssignedDocuments;

    TFormAssignedDocuments(QWidget *owner, std::shared_ptr<IAssignedDocuments> PhoneDocumentsModel,
                           const QString &ObjectName);
    ~TFormAssignedDocuments() override;

    // Fills the window and shows it modally; returns the window.
    TFormAssignedDocuments *Execute(const QString &PhoneNum, const QString &PhoneNum10,
                                    const QString &PersonName);

    void FillDocumentGrid(const QString &SelectName);
    void UpdateButtons();
    void AddDocumentFile(const QString &FileName);
    void AddDroppedFiles(const QStringList &FileNames);
    void bnOpenClick();
    void bnSaveAsClick();
    void bnAddClick();
    void bnDelClick();
    // The document of the current row, null when none.
    const Classes::AssignedDocuments::TDocumentItem *CurrentDocument() const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLabel *lblObjectName;
    QLabel *lblPhoneNum;
    QLabel *lblPersonName;
    QLabel *lblFullPathToDocs;
    Platform::TAdvStringGrid *ASG;
    QPushButton *bnOpen;
    QPushButton *bnSaveAs;
    QPushButton *bnAdd;
    QPushButton *bnDel;
    QMenu *PopupMenu1;

    std::shared_ptr<IAssignedDocuments> FPhoneDocumentsModel;
    QString FSaveInitialDir;
};

} // namespace Korimo::Forms::AssignedDocuments
