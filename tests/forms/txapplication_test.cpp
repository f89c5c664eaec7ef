/*
 * Checks that an exception thrown inside a slot during event delivery becomes one message box and
 * a false result instead of escaping. Scripted dialogs record the box texts, which are compared
 * whole with the expected report. One target object serves three deliveries in order: a
 * TxException, a normal event, then a standard exception.
 */
#include "core/txexception.h"
#include "forms/txapplication.h"
#include "testkit/dialoganswerer.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <stdexcept>

using Korimo::Classes::Exceptions::TxException;

namespace {

const QString G1 = QStringLiteral("{3FEB8567-76C3-499F-8EB9-E56BE503261A}");
const QString CRLF = QStringLiteral("\r\n");
const QString Rule(42, QLatin1Char('='));

// Ends with the rule and no line break, so each expected text adds its own CRLF before the error
// part.
QString Header() {
    return "Неожиданная ошибка!" + CRLF + "Программа: \"Tarvexa\"  v.18.05 [07.09.2018]" + CRLF +
           Rule + CRLF + "Пришлите, пожалуйста, копию этого окна на адрес" + CRLF +
           TxException::ErrorReportAddress() + CRLF +
           "С описанием действий, которые привели к ошибке" + CRLF + Rule + CRLF +
           "Описание и путь до ошибки: " + CRLF + Rule;
}

} // namespace

namespace {

class Thrower : public QObject {
    Q_OBJECT
public:
    int handled = 0;
    bool event(QEvent *e) override {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        // Counted before the signal, so a delivery whose slot throws counts too: one failed and
        // one normal delivery give 2.
        ++handled;
        // The slot runs directly inside this emit, so its exception leaves event() before the
        // return.
        Q_EMIT fire();
        return true;
    }
Q_SIGNALS:
    void fire();
};

} // namespace

TEST(ErrorBox, ExceptionFromASlotEndsInTheBox) {
    TestKit::ScriptedDialogs dialogs;
    Thrower target;
    bool throwNext = true;
    QObject::connect(&target, &Thrower::fire, [&] {
        if (throwNext)
            throw TxException("Slot failed", {G1});
    });
    // The delivery TxApplication::notify performs, around the application's own notify.
    const auto deliver = [&] {
        QEvent ev(QEvent::User);
        return Korimo::TxApplication::GuardedDeliver(
            &target, [&] { return QCoreApplication::instance()->notify(&target, &ev); });
    };
    EXPECT_FALSE(deliver());
    // Stops the test here if no box was recorded, since at(0) needs an entry.
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_EQ(dialogs.MessageTexts().at(0),
              Header() + CRLF + G1 + CRLF + "Slot failed" + CRLF + Rule);

    // The application goes on: the next event is delivered normally.
    throwNext = false;
    EXPECT_TRUE(deliver());
    EXPECT_EQ(target.handled, 2);
    EXPECT_EQ(dialogs.MessageTexts().size(), 1);

    // A foreign exception too.
    QObject::disconnect(&target, &Thrower::fire, nullptr, nullptr);
    QObject::connect(&target, &Thrower::fire, [] { throw std::out_of_range("index 7"); });
    EXPECT_FALSE(deliver());
    ASSERT_EQ(dialogs.MessageTexts().size(), 2);
    EXPECT_EQ(dialogs.MessageTexts().at(1),
              Header() + CRLF + "Internal std::out_of_range:" + CRLF + "index 7" + CRLF + Rule);
}

#include "txapplication_test.moc"
