/*
 * Keeps one process-wide list of window kinds and makes windows from it. Registration, removal and
 * lookup all find a kind by a linear search for its Id, and Create passes the context and owner on
 * to that kind's factory. ExecModal does not use the list: it places a dialog over its parent and
 * runs it.
 */
#include "shell/windowtable.h"

#include "platform/widgetdialogs/widgetdialogs.h"

#include <QDialog>

namespace Korimo::Forms {

namespace {

QList<TWindowKind> &Table() {
    // Built on first use, so registering from another source file's static initialiser works in
    // any order.
    static QList<TWindowKind> table;
    return table;
}

qsizetype IndexOf(const QString &Id) {
    const QList<TWindowKind> &t = Table();
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t.at(i).Id == Id)
            return i;
    return -1;
}

} // namespace

bool TWindowTable::Register(TWindowKind Kind) {
    // Create calls the factory without a check, and calling an empty std::function throws.
    if (Kind.Id.isEmpty() || !Kind.Factory)
        return false;
    const qsizetype i = IndexOf(Kind.Id);
    if (i >= 0)
        Table()[i] = std::move(Kind);
    else
        Table().append(std::move(Kind));
    return true;
}

void TWindowTable::Unregister(const QString &Id) {
    const qsizetype i = IndexOf(Id);
    if (i >= 0)
        Table().removeAt(i);
}

const TWindowKind *TWindowTable::Find(const QString &Id) {
    const qsizetype i = IndexOf(Id);
    return i >= 0 ? &Table().at(i) : nullptr;
}

QList<TWindowKind> TWindowTable::Kinds() {
    return Table();
}

QWidget *TWindowTable::Create(const QString &Id, const TWindowContext &Context, QWidget *Owner) {
    const TWindowKind *kind = Find(Id);
    if (!kind)
        return nullptr;
    // A copy: the factory may register or remove kinds.
    const TWindowFactory factory = kind->Factory;
    return factory(Context, Owner);
}

std::function<int(QDialog &)> TWindowTable::ModalHook;

// A set ModalHook replaces exec() and supplies the result; the dialog is placed first either way.
int TWindowTable::ExecModal(QDialog &Dialog) {
    Platform::WidgetDialogs::PlaceOverOwner(Dialog, Dialog.parentWidget());
    return ModalHook ? ModalHook(Dialog) : Dialog.exec();
}

} // namespace Korimo::Forms
