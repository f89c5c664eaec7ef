/*
 * Gives Pascal scripts forms, controls, fonts and timers that are Qt widgets underneath. Bind
 * attaches constructors, properties and events to the script engine's classes; each constructor
 * makes a widget and hangs a TScriptControl on it, which holds the control's list, event routines
 * and modal result. Scripts edit the lists, not the widgets: Push copies a list into its widget
 * and PullMemos brings typed memo text back. Fire runs an event routine between a pull and a push,
 * so both sides agree before and after it. The global state has no lock and belongs to the GUI
 * thread.
 */
#include "shell/scriptforms.h"

#include "platform/pascal/engine.h"
#include "platform/pascal/stringlist.h"
#include "platform/rtl/exception.h"
#include "scripting/scriptbinding.h"
#include "scripting/upsi_forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTimer>

#include <limits>
#include <memory>

namespace Korimo::Forms::ScriptForms {

using namespace Platform::Pascal;
namespace uPSI_Forms = Korimo::Classes::Plugins::uPSI_Forms;

namespace {

// When set, ShowModal shows the form and asks this function for the result instead of running a
// modal loop.
TModalAnswerer g_answerer;

// What a script keeps of a widget: a guarded pointer. A window the script made and nobody
// holds any more (a form without parent) goes with its last reference.
struct TControlRef {
    QPointer<QWidget> w;
    bool owner = false; // the reference its constructor gave
    ~TControlRef() {
        // A control with a parent is left to Qt, which deletes it with that parent; deleting it
        // here would take it off a form that still shows it.
        if (owner && w && !w->parentWidget())
            delete w.data();
    }
};

// The font of a control: it only points at the control.
struct TFontRef {
    QPointer<QWidget> w;
};

// The script's side of a widget (or timer), a child of it: its class, lists, event routines
// (by lower-case name) and result.
class TScriptControl : public QObject {
public:
    TScriptControl(QObject *w, const HostClass *cls, Engine *engine = nullptr)
        : QObject(w), Cls(cls), Script(engine) {
        // Ctl searches for exactly this name; under another name the control would lose its list
        // and events.
        setObjectName(QStringLiteral("scriptControl"));
    }
    const HostClass *Cls;
    // Null for a window the host made; Fire then runs no routine for it.
    Engine *Script;
    // Shared with the list object the script holds, so a script may go on using the list after the
    // widget is gone.
    std::shared_ptr<TStringList> List = std::make_shared<TStringList>();
    QHash<QString, Value> Events;
    QSet<QString> Firing; // events whose routine runs now (they do not start again)
    // For a button, the result that closes its form when clicked, 0 meaning that the form stays
    // open; for a form, the result of its last modal run.
    int ModalResult = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Finds the script's side of a widget or timer, null when it has none. The search stays with
// direct children, because a form also contains the script sides of the controls placed on it and
// a deep search could return one of those.
TScriptControl *Ctl(QObject *w) {
    return w ? w->findChild<TScriptControl *>(QStringLiteral("scriptControl"),
                                              Qt::FindDirectChildrenOnly)
             : nullptr;
}

// Set while lists are put into their widgets: the changes they make are not the user's.
bool g_pushing = false;

// The widget behind the running call's Self. The guarded pointer turns null when Qt deletes the
// widget, so a stale script variable gives a script error here instead of a crash. The property
// routines below go through this check.
QWidget *W(CallArgs &a) {
    QWidget *w = a.selfAs<TControlRef>()->w;
    if (!w)
        RaiseScriptError(QStringLiteral("Access to a freed control"),
                         QStringLiteral("EAccessViolation"));
    return w;
}

// Wraps a widget for the script, null becoming nil. Only the constructors pass owner as true; a
// reference made for Sender or Parent must not delete the widget when it goes.
Value Ref(const HostClass *cls, QWidget *w, bool owner = false) {
    if (!w)
        return Value::Nil();
    auto r = std::make_shared<TControlRef>();
    r->w = w;
    r->owner = owner;
    return OwnObject(cls, r);
}

// Lists into their widgets, and memo texts back into their lists.
void Push(QWidget *w) {
    TScriptControl *c = Ctl(w);
    if (!c)
        return;
    // Restores the former value on return, so a push inside another push does not switch the
    // change events on too early.
    const QScopedValueRollback<bool> pushing(g_pushing, true);
    const QStringList &items = c->List->List();
    if (auto *cb = qobject_cast<QComboBox *>(w)) {
        QStringList have;
        for (int i = 0; i < cb->count(); ++i)
            have << cb->itemText(i);
        // Refilling only on a difference keeps the user's selection, which clear would drop.
        if (have != items) {
            const QString text = cb->currentText();
            cb->clear();
            cb->addItems(items);
            // addItems selects the first entry of an empty combo box. The selection is taken off
            // first and the text put back after it, since changing the index also changes the edit
            // text.
            cb->setCurrentIndex(-1);
            cb->setEditText(text);
        }
    } else if (auto *lb = qobject_cast<QListWidget *>(w)) {
        QStringList have;
        for (int i = 0; i < lb->count(); ++i)
            have << lb->item(i)->text();
        if (have != items) {
            lb->clear();
            lb->addItems(items);
        }
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        if (m->toPlainText() != items.join(QLatin1Char('\n')))
            m->setPlainText(items.join(QLatin1Char('\n')));
    }
}
// A scroll box's content: as large as its controls reach.
void FitScrollBox(QWidget *w) {
    if (auto *sa = qobject_cast<QScrollArea *>(w); sa && sa->widget()) {
        // QRect::right is the last pixel inside, hence the + 1: a control at left 10 with width
        // 100 has right 109 and needs a content 110 wide. Without visible controls right is -1,
        // and the size stays at least 1.
        const QRect r = sa->widget()->childrenRect();
        sa->widget()->resize(std::max(r.right() + 1, 1), std::max(r.bottom() + 1, 1));
    }
}
// Run this after the script may have changed lists. A memo must have been pulled beforehand,
// otherwise its older list overwrites what the user typed. Widgets without a script side are
// passed over by Push.
void PushAll(QWidget *root) {
    Push(root);
    for (QWidget *w : root->findChildren<QWidget *>()) {
        Push(w);
        FitScrollBox(w);
    }
}
// Looks below root only, so pass the form and not the memo itself.
void PullMemos(QWidget *root) {
    for (QPlainTextEdit *m : root->findChildren<QPlainTextEdit *>())
        if (TScriptControl *c = Ctl(m))
            c->List->SetText(m->toPlainText());
}

bool IsWindow(QWidget *w) {
    return qobject_cast<QDialog *>(w) || w->property("scriptWindow").toBool();
}

// Picks the Qt property that plays the caption for each kind of widget. Push buttons, check boxes
// and radio buttons share the QAbstractButton case. Kinds without a visible caption, such as
// panels, keep theirs as the accessible name, so a script reads back what it set. SetCaption must
// test the kinds in the same way.
QString CaptionOf(QWidget *w) {
    if (IsWindow(w))
        return w->windowTitle();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    return w->accessibleName();
}
void SetCaption(QWidget *w, const QString &s) {
    if (IsWindow(w))
        w->setWindowTitle(s);
    else if (auto *l = qobject_cast<QLabel *>(w))
        l->setText(s);
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->setText(s);
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        g->setTitle(s);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(s);
    else
        w->setAccessibleName(s);
}
QString TextOf(QWidget *w) {
    // Lines or items the script has just added must be in the widget before its text is read.
    Push(w);
    // Qt parts lines with a single line feed while scripts get a carriage return as well: "a\nb"
    // is returned as "a\r\nb".
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (auto *cb = qobject_cast<QComboBox *>(w))
        return cb->currentText();
    return CaptionOf(w);
}
void SetText(QWidget *w, const QString &s) {
    if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        m->setPlainText(s);
        // The list must follow the widget, or the next Push would find a difference and put the
        // old lines back.
        Ctl(w)->List->SetText(s);
    } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
        Push(w);
        cb->setEditText(s);
    } else {
        SetCaption(w, s);
    }
}

// TColor is $BBGGRR.
QColor ToQColor(qint64 c) {
    // Red is the lowest byte, the reverse of the usual web order: $FF8000 gives red 0, green 128
    // and blue 255. Bits above the lower 24 are dropped.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
qint64 FromQColor(const QColor &c) {
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

// None: no routine was run, so the caller goes on with its default handling. Ran: the routine
// finished and its var arguments count. Failed: it raised an error, which has been deferred.
enum class TFired { None, Ran, Failed };

// Runs an event routine of the control c (Sender: sender) with the further arguments, whose
// var ones come back in args, while the script runs. Memos are read before and lists shown
// after. An error ends the modal run of the form that shows the control (mrAbort) and is
// raised by the engine as the host routine running now returns.
TFired Fire(TScriptControl *c, const Value &sender, QWidget *top, const QString &event,
            std::vector<Value> &args) {
    // An event that arrives again from inside its own routine is ignored: an OnChange that sets
    // Text would otherwise call itself without end. Events outside a script run are dropped, not
    // queued.
    if (!c || !c->Script || !c->Script->isRunning() || c->Firing.contains(event))
        return TFired::None;
    const Value routine = c->Events.value(event);
    if (!routine.objectPtr())
        return TFired::None;
    // The routine may free its own control or form, so both are guarded and tested again after the
    // call.
    QPointer<TScriptControl> guard(c);
    QPointer<QWidget> window(top);
    Engine *engine = c->Script;
    c->Firing.insert(event);
    if (window)
        PullMemos(window);
    // The routine takes Sender first. It is removed again after the call, so the caller finds its
    // own arguments at their old places, with the typed key at args[0] for example.
    args.insert(args.begin(), sender);
    std::exception_ptr e = engine->callEvent(routine, args);
    args.erase(args.begin());
    if (guard)
        guard->Firing.remove(event);
    if (window)
        PushAll(window);
    if (!e)
        return TFired::Ran;
    engine->deferError(e);
    // A form that is not showing has no modal run to end. For one that shows, done runs OnClose
    // first, but that routine cannot keep the form open against result 3.
    if (auto *dialog = qobject_cast<QDialog *>(window.data()); dialog && dialog->isVisible())
        dialog->done(3); // mrAbort
    return TFired::Failed;
}

TFired Fire(QWidget *w, const QString &event, std::vector<Value> &args) {
    TScriptControl *c = Ctl(w);
    // Sender is a fresh reference that does not own the widget, and the widget's window is the
    // form whose memos and lists are brought up to date.
    return c ? Fire(c, Ref(c->Cls, w), w->window(), event, args) : TFired::None;
}

TFired Fire(QWidget *w, const QString &event) {
    std::vector<Value> none;
    return Fire(w, event, none);
}

// Keys typed into a control (OnKeyPress may change or drop them), double clicks and a
// form's showing.
bool TScriptControl::eventFilter(QObject *watched, QEvent *event) {
    auto *w = qobject_cast<QWidget *>(parent());
    if (!w)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        // Keys without text, such as the arrows or Shift, go straight to the widget without asking
        // the script.
        if (k->text().isEmpty() || !Events.contains(QStringLiteral("onkeypress")))
            return false;
        const QChar typed = k->text().at(0);
        std::vector<Value> args{Value::Char(typed)};
        // With no routine, or after an error in it, the key is typed as it was.
        if (Fire(w, QStringLiteral("onkeypress"), args) != TFired::Ran)
            return false;
        const QChar key = args[0].asChar();
        if (key == typed)
            return false;
        // A changed key is inserted by hand and the original swallowed: when the routine turns ','
        // into '.', the point goes in at the cursor and the comma is dropped. A key set to #0 is
        // swallowed with nothing inserted.
        if (!key.isNull()) {
            if (auto *e = qobject_cast<QLineEdit *>(w))
                e->insert(QString(key));
            else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
                m->insertPlainText(QString(key));
            else if (auto *cb = qobject_cast<QComboBox *>(w); cb && cb->lineEdit())
                cb->lineEdit()->insert(QString(key));
        }
        return true;
    }
    case QEvent::MouseButtonDblClick:
        Fire(w, QStringLiteral("ondblclick"));
        return false;
    case QEvent::Show:
        // A viewport's show event comes through the same filter, and controls are shown as well;
        // only the form's own showing counts.
        if (watched == w && IsWindow(w))
            Fire(w, QStringLiteral("onshow"));
        return false;
    default:
        return false;
    }
}

// A script's form: OnClose runs as it closes and may keep it open (caNone).
class TScriptDialog : public QDialog {
public:
    // Each way of closing meets here: a button's result, Close, an assigned ModalResult and,
    // through QDialog's reject, Escape and the window's close box. OnClose gets 1 as its action
    // and may set 0 to refuse, except for result 3, with which an error ends the run.
    void done(int r) override {
        if (!FClosing) {
            std::vector<Value> action{Value::Int(1)}; // caHide
            // A routine that closes the form again, or an error in it that makes Fire call
            // done(3), passes straight through to QDialog::done instead of running OnClose twice.
            FClosing = true;
            const TFired fired = Fire(this, QStringLiteral("onclose"), action);
            FClosing = false;
            if (fired == TFired::Ran && action[0].toInt() == 0 && r != 3)
                return; // caNone
            if (fired == TFired::Failed)
                return; // closed with mrAbort already
        }
        QDialog::done(r);
    }

private:
    bool FClosing = false;
};

// A TImage: shows its picture, stretched or centred as asked.
class TScriptImage : public QWidget {
public:
    // Shared with the script's Picture and Canvas objects, so what they change is what paintEvent
    // draws.
    std::shared_ptr<uPSI_Forms::TBitmapData> Picture = std::make_shared<uPSI_Forms::TBitmapData>();
    bool Stretch = false;
    bool Center = false;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const QImage &img = Picture->image;
        // Stretch wins when both flags are set. A centred picture larger than the control gets a
        // negative offset and loses the same on both sides: 140 pixels in a width of 100 start at
        // -20.
        if (Stretch)
            p.drawImage(rect(), img);
        else if (Center)
            p.drawImage((width() - img.width()) / 2, (height() - img.height()) / 2, img);
        else
            p.drawImage(0, 0, img);
    }
};

// What a script keeps of a timer.
struct TTimerRef {
    QPointer<QTimer> t;
    bool owner = false;
    ~TTimerRef() {
        // A timer with a parent lives as long as its form; one without goes with the reference its
        // constructor gave.
        if (owner && t && !t->parent())
            delete t.data();
    }
};

// The widget that holds a control's children: a scroll box's content.
QWidget *Container(QWidget *w) {
    if (auto *sa = qobject_cast<QScrollArea *>(w); sa && sa->widget())
        return sa->widget();
    return w;
}

// Attaches the whole set to one engine. The lambdas keep the engine and class pointers, so both
// must outlive the widgets made here.
void Bind(Engine &CL) {
    const HostClass *listCls = CL.stringListClass();
    const HostClass *fontCls = &Classes::Plugins::DeclaredClass(CL, QStringLiteral("TFont"));
    // Qt ends the whole process when a widget is made without a QApplication, for instance under a
    // plain QCoreApplication; this check turns that into an exception.
    const auto available = [] {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            throw Rtl::Exception(QString::fromUtf8(uPSI_Forms::NoWindowsMessage));
    };
    // Binds a class's Create and returns the class for further binding. The given create function
    // makes only the widget; the script side, the event filter and the owning reference are added
    // here, in the same way for each class.
    const auto make = [&CL, available](const char *name, auto create) {
        HostClass &c = Classes::Plugins::DeclaredClass(CL, QLatin1String(name));
        const HostClass *cls = &c;
        Engine *engine = &CL;
        c.bind(QStringLiteral("Create"), [cls, create, available, engine](CallArgs &a) {
            available();
            QWidget *owner = nullptr;
            if (auto *r = a[0].as<TControlRef>())
                owner = r->w;
            QWidget *w = create(owner, engine);
            auto *c = new TScriptControl(w, cls, engine);
            // The keys and clicks reach the part that takes them.
            auto *combo = qobject_cast<QComboBox *>(w);
            if (combo && combo->lineEdit())
                combo->lineEdit()->installEventFilter(c);
            else
                w->installEventFilter(c);
            // The mouse events of a memo or list box go to its viewport, so a filter on the widget
            // alone would not see them there.
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
                area->viewport()->installEventFilter(c);
            return Ref(cls, w, true);
        });
        return &c;
    };
    // Puts a new control onto its owner. Without an owner it stays parentless and is deleted with
    // its constructor's reference unless the script sets Parent before that.
    const auto child = [](auto *w, QWidget *owner) {
        if (owner)
            w->setParent(Container(owner));
        return w;
    };
    // The owner is left out on purpose of the parent chain: the form stays a window of its own,
    // and its lifetime follows the script's reference.
    HostClass *form = make("TForm", [](QWidget *, Engine *) {
        auto *d = new TScriptDialog;
        d->resize(320, 240);
        return static_cast<QWidget *>(d);
    });
    form->bind(QStringLiteral("CreateNew"), form->find(QStringLiteral("Create"))->fn);
    make("TLabel", [child](QWidget *o, Engine *) { return child(new QLabel, o); });
    // OnChange: every change of the text but the lists' own putting in.
    const auto changes = [](QWidget *w) {
        // Makes the slot for a text change. The widget is also the connection's context, so the
        // captured pointer cannot be used after the widget is deleted.
        return [w] {
            if (!g_pushing)
                Fire(w, QStringLiteral("onchange"));
        };
    };
    make("TEdit", [child, changes](QWidget *o, Engine *) {
        auto *e = new QLineEdit;
        QObject::connect(e, &QLineEdit::textChanged, e, changes(e));
        return child(e, o);
    });
    make("TMemo", [child, changes](QWidget *o, Engine *) {
        auto *m = new QPlainTextEdit;
        QObject::connect(m, &QPlainTextEdit::textChanged, m, changes(m));
        return child(m, o);
    });
    make("TCheckBox", [child](QWidget *o, Engine *) { return child(new QCheckBox, o); });
    make("TRadioButton", [child](QWidget *o, Engine *) { return child(new QRadioButton, o); });
    make("TComboBox", [child, changes](QWidget *o, Engine *) {
        auto *cb = new QComboBox;
        // The edit text can then differ from the entries, which Push and SetText count on when
        // they call setEditText.
        cb->setEditable(true);
        QObject::connect(cb, &QComboBox::editTextChanged, cb, changes(cb));
        return child(cb, o);
    });
    make("TListBox", [child](QWidget *o, Engine *) { return child(new QListWidget, o); });
    make("TPanel", [child](QWidget *o, Engine *) {
        auto *f = new QFrame;
        f->setFrameStyle(QFrame::Panel | QFrame::Raised);
        return child(f, o);
    });
    make("TGroupBox", [child](QWidget *o, Engine *) { return child(new QGroupBox, o); });
    make("TScrollBox", [child](QWidget *o, Engine *) {
        auto *sa = new QScrollArea;
        // A scroll area scrolls one inner widget; Container places the controls in it and
        // FitScrollBox sizes it.
        sa->setWidget(new QWidget);
        return child(sa, o);
    });
    HostClass *image =
        make("TImage", [child](QWidget *o, Engine *) { return child(new TScriptImage, o); });
    HostClass *button = make("TButton", [child](QWidget *o, Engine *) {
        auto *b = new QPushButton;
        // In a dialog Qt makes push buttons automatic defaults, so Enter could press one the
        // script never marked as Default.
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, b, [b] {
            QPointer<QPushButton> alive(b);
            // After an error the form is already closing with result 3, and the button may have
            // been freed by its own routine; either way its ModalResult must not be applied.
            if (Fire(b, QStringLiteral("onclick")) == TFired::Failed || !alive)
                return;
            TScriptControl *c = Ctl(b);
            auto *dialog = qobject_cast<QDialog *>(b->window());
            // The result is read after OnClick, so the routine can still change it or set it to 0
            // to keep the form open. It also works with no routine at all.
            if (c && c->ModalResult != 0 && dialog)
                dialog->done(c->ModalResult);
        });
        return child(b, o);
    });

    // TControl: what every control has.
    HostClass &control = Classes::Plugins::DeclaredClass(CL, QStringLiteral("TControl"));
    // Binds one edge or extent, chosen by which: 0 left, 1 top, 2 width, 3 height. Moving keeps
    // the size, so Left 10 changed to 30 with width 100 still gives width 100. Negative extents
    // become 0.
    const auto geometry = [&control](const char *name, int (QWidget::*get)() const, int which) {
        control.bind(
            QLatin1String(name), [get](CallArgs &a) { return Value::Int((W(a)->*get)()); },
            [which](CallArgs &a) {
                QWidget *w = W(a);
                QRect g = w->geometry();
                const int v = int(a.integer(0));
                if (which == 0)
                    g.moveLeft(v);
                else if (which == 1)
                    g.moveTop(v);
                else if (which == 2)
                    g.setWidth(std::max(0, v));
                else
                    g.setHeight(std::max(0, v));
                w->setGeometry(g);
                return Value();
            });
    };
    geometry("Left", &QWidget::x, 0);
    geometry("Top", &QWidget::y, 1);
    geometry("Width", &QWidget::width, 2);
    geometry("Height", &QWidget::height, 3);
    // Reads whether the control itself was hidden, not whether it is on the screen: a control on a
    // form not yet shown still counts as visible.
    control.bind(
        QStringLiteral("Visible"), [](CallArgs &a) { return Value::Bool(!W(a)->isHidden()); },
        [](CallArgs &a) {
            W(a)->setVisible(a.boolean(0));
            return Value();
        });
    // Reads the effective state, so a control on a disabled parent reads as disabled.
    control.bind(
        QStringLiteral("Enabled"), [](CallArgs &a) { return Value::Bool(W(a)->isEnabled()); },
        [](CallArgs &a) {
            W(a)->setEnabled(a.boolean(0));
            return Value();
        });
    control.bind(
        QStringLiteral("Caption"), [](CallArgs &a) { return Value::Str(CaptionOf(W(a))); },
        [](CallArgs &a) {
            SetCaption(W(a), a.str(0));
            return Value();
        });
    control.bind(
        QStringLiteral("Text"), [](CallArgs &a) { return Value::Str(TextOf(W(a))); },
        [](CallArgs &a) {
            SetText(W(a), a.str(0));
            return Value();
        });
    control.bind(
        QStringLiteral("Hint"), [](CallArgs &a) { return Value::Str(W(a)->toolTip()); },
        [](CallArgs &a) {
            W(a)->setToolTip(a.str(0));
            return Value();
        });
    control.bind(
        QStringLiteral("Color"),
        [](CallArgs &a) { return Value::Int(FromQColor(W(a)->palette().color(QPalette::Window))); },
        [](CallArgs &a) {
            QWidget *w = W(a);
            QPalette p = w->palette();
            p.setColor(QPalette::Window, ToQColor(a.integer(0)));
            w->setPalette(p);
            // A child widget normally lets its parent's background show through; without this the
            // new colour might not be painted.
            w->setAutoFillBackground(true);
            return Value();
        });
    control.bind(QStringLiteral("Font"), [fontCls](CallArgs &a) {
        auto f = std::make_shared<TFontRef>();
        f->w = W(a);
        return OwnObject(fontCls, f);
    });
    control.bind(
        QStringLiteral("Parent"),
        [](CallArgs &a) {
            // The content of a scroll area sits in the viewport, which sits in the area, hence the
            // two steps up from the content widget.
            QWidget *p = W(a)->parentWidget();
            // A scroll box's content belongs to the scroll box.
            if (p && !Ctl(p) && p->parentWidget())
                if (auto *sa = qobject_cast<QScrollArea *>(p->parentWidget()->parentWidget());
                    sa && sa->widget() == p)
                    p = sa;
            TScriptControl *c = Ctl(p);
            return c ? Ref(c->Cls, p) : Value::Nil();
        },
        [](CallArgs &a) {
            QWidget *w = W(a);
            auto *r = a[0].as<TControlRef>();
            // setParent hides the widget, so its state is taken first and it is shown again under
            // the new parent. With nil it becomes a hidden window of its own.
            const bool shown = !w->isHidden();
            w->setParent(r && r->w ? Container(r->w.data()) : nullptr);
            if (r && shown)
                w->show();
            return Value();
        });
    control.bind(QStringLiteral("SetFocus"), [](CallArgs &a) {
        W(a)->setFocus();
        return Value();
    });

    // TFont: the font of a control.
    HostClass &font = Classes::Plugins::DeclaredClass(CL, QStringLiteral("TFont"));
    const auto FW = [](CallArgs &a) {
        QWidget *w = a.selfAs<TFontRef>()->w;
        if (!w)
            RaiseScriptError(QStringLiteral("Access to a freed control"),
                             QStringLiteral("EAccessViolation"));
        return w;
    };
    // Changes a copy of the current font and sets it back, so the properties not touched by f stay
    // as they are.
    const auto setFont = [FW](CallArgs &a, const std::function<void(QFont &)> &f) {
        QWidget *w = FW(a);
        QFont ft = w->font();
        f(ft);
        w->setFont(ft);
    };
    font.bind(
        QStringLiteral("Name"), [FW](CallArgs &a) { return Value::Str(FW(a)->font().family()); },
        [setFont](CallArgs &a) {
            setFont(a, [&](QFont &f) { f.setFamily(a.str(0)); });
            return Value();
        });
    font.bind(
        QStringLiteral("Size"), [FW](CallArgs &a) { return Value::Int(FW(a)->font().pointSize()); },
        [setFont](CallArgs &a) {
            // Qt refuses point sizes of 0 and below, so 0 becomes 1; at the upper end 500 becomes
            // 200.
            setFont(a, [&](QFont &f) { f.setPointSize(std::clamp(int(a.integer(0)), 1, 200)); });
            return Value();
        });
    font.bind(
        QStringLiteral("Color"),
        [FW](CallArgs &a) {
            return Value::Int(FromQColor(FW(a)->palette().color(QPalette::WindowText)));
        },
        [FW](CallArgs &a) {
            QWidget *w = FW(a);
            QPalette p = w->palette();
            // Labels draw with WindowText and edits with Text. Setting both makes one property
            // serve both kinds, and the getter can then read either.
            p.setColor(QPalette::WindowText, ToQColor(a.integer(0)));
            p.setColor(QPalette::Text, ToQColor(a.integer(0)));
            w->setPalette(p);
            return Value();
        });
    font.bind(
        QStringLiteral("Style"),
        [FW](CallArgs &a) {
            const QFont f = FW(a)->font();
            // The bit numbers must agree with those in the setter: a set with bits 0 and 2 stands
            // for bold and underlined.
            std::bitset<256> bits;
            bits.set(0, f.bold());
            bits.set(1, f.italic());
            bits.set(2, f.underline());
            bits.set(3, f.strikeOut());
            return MakeSet(bits);
        },
        [setFont](CallArgs &a) {
            const SetData *s = a[0].set();
            setFont(a, [&](QFont &f) {
                // Each style is assigned, not added, so one absent from the set is switched off; a
                // value without set data clears all four.
                f.setBold(s && s->bits.test(0));
                f.setItalic(s && s->bits.test(1));
                f.setUnderline(s && s->bits.test(2));
                f.setStrikeOut(s && s->bits.test(3));
            });
            return Value();
        });

    // TForm.
    const auto D = [](CallArgs &a) {
        // A host window handed out by WindowObject is a TForm to the script but need not be a
        // QDialog; the modal routines raise an error for it.
        auto *d = qobject_cast<QDialog *>(W(a));
        if (!d)
            RaiseScriptError(QStringLiteral("Access to a freed control"),
                             QStringLiteral("EAccessViolation"));
        return d;
    };
    form->bind(QStringLiteral("ShowModal"), [D](CallArgs &a) {
        QDialog *d = D(a);
        TScriptControl *c = Ctl(d);
        // The lists go in before the form shows, and the old result is cleared so that it cannot
        // pass for the new one.
        PushAll(d);
        c->ModalResult = 0;
        int r;
        if (g_answerer) {
            d->show();
            r = g_answerer(*d);
            // An answer of 0 gives way to a result the form has set itself: when a button closed
            // it with 1, ShowModal returns 1.
            if (d->result() != 0 && r == 0)
                r = d->result();
            d->hide();
        } else {
            r = d->exec();
        }
        // The script goes on after ShowModal and may read the lines, so the last typing must be in
        // the list by then.
        PullMemos(d);
        c->ModalResult = r;
        return Value::Int(r); // an event's error is raised as this returns
    });
    form->bind(QStringLiteral("Close"), [D](CallArgs &a) {
        QDialog *d = D(a);
        // This passes through OnClose, which may keep the form open. For a form not showing there
        // is nothing to end.
        if (d->isVisible())
            d->done(2); // mrCancel
        return Value();
    });
    form->bind(
        QStringLiteral("ModalResult"),
        [D](CallArgs &a) { return Value::Int(Ctl(D(a))->ModalResult); },
        [D](CallArgs &a) {
            QDialog *d = D(a);
            // Stored first, then used to close a showing form. ShowModal sets it to 0 at its
            // start, so a value given before that has no effect on the run.
            Ctl(d)->ModalResult = int(a.integer(0));
            if (d->isVisible() && a.integer(0) != 0)
                d->done(int(a.integer(0)));
            return Value();
        });
    // The form is centred from its size at this moment: an available area of 1920 by 1040 from 0,0
    // has its centre at 959,519, a form of 320 by 240 at 159,119, so the form moves to 800,400.
    form->bind(
        QStringLiteral("Position"), [](CallArgs &) { return Value::Int(0); },
        [D](CallArgs &a) {
            QDialog *d = D(a);
            // poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter.
            if (a.integer(0) >= 4)
                if (QScreen *s = QGuiApplication::primaryScreen())
                    d->move(s->availableGeometry().center() - d->rect().center());
            return Value();
        });
    // The width of a Qt window leaves out its frame, so it matches the client width directly.
    form->bind(
        QStringLiteral("ClientWidth"), [D](CallArgs &a) { return Value::Int(D(a)->width()); },
        [D](CallArgs &a) {
            D(a)->resize(int(a.integer(0)), D(a)->height());
            return Value();
        });
    form->bind(
        QStringLiteral("ClientHeight"), [D](CallArgs &a) { return Value::Int(D(a)->height()); },
        [D](CallArgs &a) {
            D(a)->resize(D(a)->width(), int(a.integer(0)));
            return Value();
        });

    // TButton.
    button->bind(
        QStringLiteral("ModalResult"),
        [](CallArgs &a) { return Value::Int(Ctl(W(a))->ModalResult); },
        [](CallArgs &a) {
            Ctl(W(a))->ModalResult = int(a.integer(0));
            return Value();
        });
    // Events: the routine kept by the control.
    const auto event = [](HostClass &cls, const QString &name) {
        // Fire looks routines up by lower-case name, so the key must be stored that way: OnClick
        // under "onclick".
        const QString key = name.toLower();
        cls.bind(
            name, [key](CallArgs &a) { return Ctl(W(a))->Events.value(key); },
            [key](CallArgs &a) {
                Ctl(W(a))->Events.insert(key, a[0]);
                return Value();
            });
    };
    event(*button, QStringLiteral("OnClick"));
    event(control, QStringLiteral("OnDblClick"));
    event(Classes::Plugins::DeclaredClass(CL, QStringLiteral("TWinControl")),
          QStringLiteral("OnKeyPress"));
    for (const char *name : {"TEdit", "TMemo", "TComboBox"})
        event(Classes::Plugins::DeclaredClass(CL, QLatin1String(name)), QStringLiteral("OnChange"));
    event(*form, QStringLiteral("OnShow"));
    event(*form, QStringLiteral("OnClose"));
    button->bind(
        QStringLiteral("Default"),
        [](CallArgs &a) { return Value::Bool(static_cast<QPushButton *>(W(a))->isDefault()); },
        [](CallArgs &a) {
            static_cast<QPushButton *>(W(a))->setDefault(a.boolean(0));
            return Value();
        });
    button->bind(
        QStringLiteral("Cancel"),
        [](CallArgs &a) { return Value::Bool(W(a)->property("cancel").toBool()); },
        [](CallArgs &a) {
            W(a)->setProperty("cancel", a.boolean(0));
            return Value();
        });
    button->bind(QStringLiteral("Click"), [](CallArgs &a) {
        // Takes the same path as the user's click, OnClick and ModalResult included; Qt ignores it
        // on a disabled button.
        static_cast<QPushButton *>(W(a))->click();
        return Value();
    });

    // Check boxes and radio buttons.
    for (const char *name : {"TCheckBox", "TRadioButton"})
        Classes::Plugins::DeclaredClass(CL, QLatin1String(name))
            .bind(
                QStringLiteral("Checked"),
                [](CallArgs &a) {
                    return Value::Bool(static_cast<QAbstractButton *>(W(a))->isChecked());
                },
                [](CallArgs &a) {
                    // Qt lets radio buttons with the same parent exclude each other, so checking
                    // one clears the others on that form, panel or box.
                    static_cast<QAbstractButton *>(W(a))->setChecked(a.boolean(0));
                    return Value();
                });

    // Lists: the script's string list, put into the widget when it is read or shown.
    const auto items = [listCls](CallArgs &a) { return OwnObject(listCls, Ctl(W(a))->List); };
    // The script gets the control's own list, not a copy, and its changes wait there until the
    // next Push.
    Classes::Plugins::DeclaredClass(CL, QStringLiteral("TMemo"))
        .bind(QStringLiteral("Lines"), items);
    for (const char *name : {"TComboBox", "TListBox"}) {
        HostClass &c = Classes::Plugins::DeclaredClass(CL, QLatin1String(name));
        c.bind(QStringLiteral("Items"), items);
        c.bind(
            QStringLiteral("ItemIndex"),
            [](CallArgs &a) {
                QWidget *w = W(a);
                // Entries added just before would otherwise be missing from the widget, and the
                // index would refer to the old content.
                Push(w);
                if (auto *cb = qobject_cast<QComboBox *>(w))
                    return Value::Int(cb->currentIndex());
                return Value::Int(static_cast<QListWidget *>(w)->currentRow());
            },
            [](CallArgs &a) {
                QWidget *w = W(a);
                // After three Items.Add calls on a new list the widget still has no rows, so an
                // index of 2 could not be selected without this.
                Push(w);
                if (auto *cb = qobject_cast<QComboBox *>(w))
                    cb->setCurrentIndex(int(a.integer(0)));
                else
                    static_cast<QListWidget *>(w)->setCurrentRow(int(a.integer(0)));
                return Value();
            });
    }
    // TImage: its picture, also its canvas.
    const HostClass *pictureCls = &Classes::Plugins::DeclaredClass(CL, QStringLiteral("TPicture"));
    const HostClass *canvasCls = &Classes::Plugins::DeclaredClass(CL, QStringLiteral("TCanvas"));
    const auto IM = [](CallArgs &a) { return static_cast<TScriptImage *>(W(a)); };
    // Picture and Canvas wrap the same bitmap, so drawing on one shows in the other.
    image->bind(QStringLiteral("Picture"), [IM, pictureCls](CallArgs &a) {
        return MakeObject(pictureCls, IM(a)->Picture, false);
    });
    image->bind(QStringLiteral("Canvas"), [IM, canvasCls](CallArgs &a) {
        TScriptImage *im = IM(a);
        // An empty picture is drawn on at the image's size.
        QImage &img = im->Picture->image;
        // A picture of 1 by 1 counts as empty here and is replaced by a white one of the control's
        // size. This waits until the control is larger than one pixel each way, so set its size
        // before drawing.
        if (img.size() == QSize(1, 1) && im->width() > 1 && im->height() > 1) {
            img = QImage(im->size(), QImage::Format_RGB32);
            img.fill(Qt::white);
        }
        // Only schedules the painting, so strokes the script makes right after this call are seen
        // when the event loop next paints.
        im->update();
        return MakeObject(canvasCls, im->Picture, false);
    });
    const auto flag = [&](const char *name, bool TScriptImage::*member) {
        image->bind(
            QLatin1String(name), [IM, member](CallArgs &a) { return Value::Bool(IM(a)->*member); },
            [IM, member](CallArgs &a) {
                IM(a)->*member = a.boolean(0);
                IM(a)->update();
                return Value();
            });
    };
    flag("Stretch", &TScriptImage::Stretch);
    flag("Center", &TScriptImage::Center);

    // TTimer: a timer owned by a form (or by the script), running its OnTimer while the
    // script runs: while a form shows, in the script's waits and at its polling points.
    HostClass &timer = Classes::Plugins::DeclaredClass(CL, QStringLiteral("TTimer"));
    const HostClass *timerCls = &timer;
    Engine *engine = &CL;
    const auto T = [](CallArgs &a) {
        QTimer *t = a.selfAs<TTimerRef>()->t;
        if (!t)
            RaiseScriptError(QStringLiteral("Access to a freed timer"),
                             QStringLiteral("EAccessViolation"));
        return t;
    };
    // A new timer runs at once, with an interval of 1000 ms. Its ticks come from the event loop,
    // and Fire drops those that arrive while no script is running or while the last OnTimer is
    // still at work.
    timer.bind(QStringLiteral("Create"), [timerCls, engine, available](CallArgs &a) {
        available();
        QWidget *owner = nullptr;
        if (auto *r = a[0].as<TControlRef>())
            owner = r->w;
        auto *t = new QTimer(owner);
        t->setInterval(1000);
        auto *c = new TScriptControl(t, timerCls, engine);
        auto ref = std::make_shared<TTimerRef>();
        ref->t = t;
        ref->owner = true;
        // Sender: the timer, not keeping it alive.
        QObject::connect(t, &QTimer::timeout, c, [t, c, timerCls] {
            auto self = std::make_shared<TTimerRef>();
            self->t = t;
            std::vector<Value> none;
            // With a form as owner, the form's memos and lists are brought up to date around the
            // routine and an error closes it; without one there is no window to treat.
            auto *owner = qobject_cast<QWidget *>(t->parent());
            Fire(c, OwnObject(timerCls, self), owner ? owner->window() : nullptr,
                 QStringLiteral("ontimer"), none);
        });
        t->start();
        return OwnObject(timerCls, ref);
    });
    // A timer of interval 0 does not run, but stays enabled.
    const auto enabled = [](QTimer *t) {
        return t->isActive() || t->property("enabledIdle").toBool();
    };
    // Records an enabled timer of interval 0 in a property, since Qt would run it on every pass of
    // the event loop and it must be stopped instead.
    const auto run = [](QTimer *t, bool on) {
        t->setProperty("enabledIdle", on && t->interval() == 0);
        if (on && t->interval() > 0)
            t->start();
        else
            t->stop();
    };
    timer.bind(
        QStringLiteral("Interval"), [T](CallArgs &a) { return Value::Int(T(a)->interval()); },
        [T, enabled, run](CallArgs &a) {
            QTimer *t = T(a);
            // Read before the interval changes. An enabled timer set to 0 stops but stays marked
            // as enabled, so a later change to 500 starts it again; one that was disabled stays
            // stopped. Values beyond the int range are cut to its maximum.
            const bool on = enabled(t);
            t->setInterval(int(std::min<qint64>(a.integer(0), std::numeric_limits<int>::max())));
            run(t, on);
            return Value();
        });
    timer.bind(
        QStringLiteral("Enabled"), [T, enabled](CallArgs &a) { return Value::Bool(enabled(T(a))); },
        [T, run](CallArgs &a) {
            run(T(a), a.boolean(0));
            return Value();
        });
    timer.bind(
        QStringLiteral("OnTimer"),
        [T](CallArgs &a) { return Ctl(T(a))->Events.value(QStringLiteral("ontimer")); },
        [T](CallArgs &a) {
            Ctl(T(a))->Events.insert(QStringLiteral("ontimer"), a[0]);
            return Value();
        });
}

} // namespace

// Registers Bind as the forms runtime of uPSI_Forms, while BindScriptForms applies it at once to
// one given engine.
void InstallScriptForms() {
    uPSI_Forms::SetFormsRuntime(&Bind);
}

void BindScriptForms(Engine &CL) {
    Bind(CL);
}

// Hands a window of the host to the script as a TForm. The reference does not own the window, so
// the script dropping it leaves the window alone. A script side is added on the first call and
// found again later; it has no engine, so its events do not run. The property makes captions go to
// the window title even when the window is no QDialog.
Value WindowObject(Engine &CL, QWidget *Window) {
    const HostClass *cls = &Classes::Plugins::DeclaredClass(CL, QStringLiteral("TForm"));
    if (!Ctl(Window))
        new TScriptControl(Window, cls);
    Window->setProperty("scriptWindow", true);
    return Ref(cls, Window);
}

// Returns the former answerer, so the caller can put it back when done.
TModalAnswerer SetModalAnswerer(TModalAnswerer Answerer) {
    return std::exchange(g_answerer, std::move(Answerer));
}

} // namespace Korimo::Forms::ScriptForms
