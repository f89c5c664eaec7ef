#pragma once

// The editor of the server's connection string behind the storage page's "..." button: host,
// port, database, user and password compose the "key=value" string; other keys of the string
// are kept.

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace Korimo::Forms::Setup {

class TfrmConnectionString : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConnectionString(QWidget *parent = nullptr);

    // Fills the fields from a connection string.
    void SetConnectionString(const QString &connectionString);
    // The string of the fields over the one set (its other keys kept, empty fields left out).
    QString ConnectionString() const;

    // Shows the editor seeded with a string; the edited string on OK, nullopt on cancel.
    static std::optional<QString> Edit(QWidget *parent, const QString &connectionString);

private:
    QLineEdit *edHost;
    QLineEdit *edPort;
    QLineEdit *edDatabase;
    QLineEdit *edUser;
    QLineEdit *edPassword;
    QPushButton *bnOK;
    QPushButton *bnCancel;

    // The edits with the keys of the string they stand for.
    struct TField {
        const char *Key;
        QLineEdit *TfrmConnectionString::*Edit;
    };
    static const TField Fields[5];

    QString FOriginal;
};

} // namespace Korimo::Forms::Setup
