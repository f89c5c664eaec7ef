/*
 * Edits a connection string as five separate fields and puts it together again.
 * SetConnectionString keeps the given string and spreads its known keys over the edits;
 * ConnectionString parses the kept string again and joins the edited values with the pairs that
 * have no edit. Both walk the Fields table, so it alone decides which keys are editable. Edit
 * wraps the whole round in one modal call.
 */
#include "forms/connectionstring.h"

#include "forms/formmethods.h"
#include "platform/db/connection.h"
#include "platform/dialogs/dialogs.h"

#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Korimo::Forms::Setup {

TfrmConnectionString::TfrmConnectionString(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Подключение к серверу базы данных"));
    edHost = new QLineEdit(this);
    edPort = new QLineEdit(this);
    edPort->setValidator(new QIntValidator(1, 65535, edPort));
    edDatabase = new QLineEdit(this);
    edUser = new QLineEdit(this);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Сервер"), edHost);
    form->addRow(QStringLiteral("Порт"), edPort);
    form->addRow(QStringLiteral("База данных"), edDatabase);
    form->addRow(QStringLiteral("Пользователь"), edUser);
    form->addRow(QStringLiteral("Пароль"), edPassword);
    const auto buttons = Classes::Common::FormMethods::OkCancelRow(this, QStringLiteral("OK"));
    bnOK = buttons.OK;
    bnCancel = buttons.Cancel;
    Classes::Common::FormMethods::SetObjectNames({
        {edHost, "edHost"},
        {edPort, "edPort"},
        {edDatabase, "edDatabase"},
        {edUser, "edUser"},
        {edPassword, "edPassword"},
        {bnOK, "bnOK"},
        {bnCancel, "bnCancel"},
    });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.Layout);
    connect(bnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Member pointers let one static table serve each dialog instance. A new key needs a row here, the
// array size in the header and an edit created in the constructor. The row order is also the order
// of the keys in the composed string.
const TfrmConnectionString::TField TfrmConnectionString::Fields[] = {
    {"host", &TfrmConnectionString::edHost},
    {"port", &TfrmConnectionString::edPort},
    {"dbname", &TfrmConnectionString::edDatabase},
    {"user", &TfrmConnectionString::edUser},
    {"password", &TfrmConnectionString::edPassword}};

void TfrmConnectionString::SetConnectionString(const QString &connectionString) {
    FOriginal = connectionString;
    const auto pairs = Platform::ParseConnectionString(connectionString);
    for (const TField &f : Fields) {
        // Starts empty for each field, so a key missing from the string clears its edit. If a key
        // occurs twice, the last value wins.
        QString value;
        for (const auto &[key, v] : pairs)
            if (key == QLatin1String(f.Key))
                value = v;
        (this->*f.Edit)->setText(value);
    }
}

QString TfrmConnectionString::ConnectionString() const {
    QList<QPair<QString, QString>> pairs;
    for (const auto &p : Platform::ParseConnectionString(FOriginal)) {
        bool edited = false;
        for (const TField &f : Fields)
            edited = edited || p.first == QLatin1String(f.Key);
        // Pairs with an edit are dropped here, duplicates included, since their value now comes
        // from the edit; otherwise a cleared field would come back.
        if (!edited)
            pairs << p;
    }
    QList<QPair<QString, QString>> fields;
    for (const TField &f : Fields) {
        // The password is taken as typed because spaces can belong to it; the other fields lose
        // spaces at their ends.
        const QString value = f.Edit == &TfrmConnectionString::edPassword
                                  ? (this->*f.Edit)->text()
                                  : (this->*f.Edit)->text().trimmed();
        if (!value.isEmpty())
            fields.append({QString::fromLatin1(f.Key), value});
    }
    // Edited fields come first, then the remaining pairs in their old order: host, sslmode, port
    // becomes host, port, sslmode.
    return Platform::ComposeConnectionString(fields + pairs);
}

std::optional<QString> TfrmConnectionString::Edit(QWidget *parent,
                                                  const QString &connectionString) {
    TfrmConnectionString dlg(parent);
    dlg.SetConnectionString(connectionString);
    // nullopt keeps a cancel apart from an OK with all fields empty.
    if (Platform::Dialogs::Exec(dlg) != QDialog::Accepted)
        return std::nullopt;
    return dlg.ConnectionString();
}

} // namespace Korimo::Forms::Setup
