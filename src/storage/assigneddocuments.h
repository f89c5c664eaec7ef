#pragma once

// Documents attached to an object (a phone, a personnel number): plain files in a folder of
// the object's own under a base folder. The folder exists only while it holds a document.

#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Korimo::Classes::AssignedDocuments {

class TDocumentItem {
public:
    QString DocumentName; // file name, without folder
    qint64 Size = 0;      // bytes
    QDateTime TimeStamp;  // last write, local time
};

// A store of documents. The operations that change it return the store, so calls chain;
// saving and deleting leave the list as last read (UpdateDocumentsList reads it again).
class IAssignedDocuments {
public:
    virtual ~IAssignedDocuments() = default;
    virtual const std::vector<std::unique_ptr<TDocumentItem>> &DocumentsList() const = 0;
    // A named text of the store; empty for a name it does not hold.
    virtual QString GetCustomValue(const QString &Name) const = 0;
    // Writes the whole document into Stream at its position.
    virtual IAssignedDocuments &LoadDocumentFromStorage(const QString &DocumentName,
                                                        QIODevice &Stream) = 0;
    // Stores Stream from its position to its end under the name, replacing a document of
    // that name.
    virtual IAssignedDocuments &SaveDocumentToStorage(const QString &DocumentName,
                                                      QIODevice &Stream) = 0;
    virtual IAssignedDocuments &DeleteDocumentFromStorage(const QString &DocumentName) = 0;
    // The list as last read holds the name, without regard to case.
    virtual bool DocumentExists(const QString &DocumentName) const = 0;
    virtual IAssignedDocuments &UpdateDocumentsList() = 0;
};

// Each object's documents as files in BaseDir + object folder + "/".
class TFileBasedAssignedDocumentsModel : public IAssignedDocuments {
public:
    // The object's name becomes its folder name through ObjectFolderName; a name that cannot
    // be one leaves the store without a folder: it lists nothing and refuses to store.
    TFileBasedAssignedDocumentsModel(const QString &BaseDir, const QString &ObjectDirName);

    const std::vector<std::unique_ptr<TDocumentItem>> &DocumentsList() const override {
        return FDocumentList;
    }
    QString GetCustomValue(const QString &Name) const override;
    IAssignedDocuments &LoadDocumentFromStorage(const QString &DocumentName,
                                                QIODevice &Stream) override;
    IAssignedDocuments &SaveDocumentToStorage(const QString &DocumentName,
                                              QIODevice &Stream) override;
    IAssignedDocuments &DeleteDocumentFromStorage(const QString &DocumentName) override;
    bool DocumentExists(const QString &DocumentName) const override;
    IAssignedDocuments &UpdateDocumentsList() override;

    // The folder of the store ("" when the object's name cannot be a folder).
    QString DocumentsDir() const { return FCurrentObjectDocumentsDir; }

    // A personnel number or phone key as a folder name: trimmed, every character not allowed
    // in file names and every control character replaced by "_"; empty when nothing usable
    // remains ("", ".", "..").
    static QString ObjectFolderName(const QString &ObjectName);
    // A document name is a plain file name: not empty, not "." or "..", no path separator
    // and no control character.
    static bool IsValidDocumentName(const QString &DocumentName);

private:
    QString CheckedPath(const QString &DocumentName) const;

    QStringList FCustomValuesForChildrens;
    QString FBaseDir;
    QString FCurrentObjectDocumentsDir;
    std::vector<std::unique_ptr<TDocumentItem>> FDocumentList;
};

// The size of a document as the documents window shows it.
QString FormatFileSize(qint64 Size);

} // namespace Korimo::Classes::AssignedDocuments
