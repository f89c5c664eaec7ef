// Which errors leaving a reader are about its file, and the load-error text made of them.

#include "core/txexception.h"
#include "import/loaderrors.h"
#include "platform/xml/xmlerror.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using Korimo::Classes::Exceptions::TxException;
namespace LoadErrors = Korimo::Loaders::LoadErrors;

namespace {

// The Cyrillic name also shows that the path reaches the load-error text unchanged.
const QString File = QStringLiteral("/bills/июнь.xml");
// GuidA goes with an inner TxException and GuidB with the error raised around it; none of the
// expected texts contains either.
const QString GuidA = QStringLiteral("{9AC7906E-7A6C-4C56-A002-F9648D5028D8}");
const QString GuidB = QStringLiteral("{570B8FB3-861E-4717-B6D4-B775CAA4AFAC}");

// Runs f and gives what it raises to check.
void Catch(const std::function<void()> &f,
           const std::function<void(const std::exception &)> &check) {
    try {
        f();
        // Reached only when f returns normally. The failure is recorded without an exception, so
        // check is not run for that case and the table goes on.
        ADD_FAILURE() << "nothing raised";
    } catch (const std::exception &e) {
        // The check runs inside the handler on a reference, so it still sees the raised object's
        // real type, such as Rtl::EFOpenError, and not a sliced std::exception.
        check(e);
    }
}

} // namespace

// A message that already names the file must come back as it is, while one that names none gets
// the file put in front of it. The last three cases are faults of the program or its storage, for
// which no text is compared.
TEST(LoadErrors, ErrorsAboutTheFileAndFaultsOfTheProgram) {
    struct Case {
        const char *name;
        std::function<void()> raise;
        bool fileError;
        QString text; // the load-error text, for file errors
    };
    // Declared outside the table because a case's lambda holds it by reference; it has to outlive
    // the loop that calls the lambda.
    const Platform::EXmlError empty(Platform::TXmlFault::Empty, QStringLiteral("Document is empty"),
                                    1, 1);
    const QList<Case> cases = {
        {"a dispatcher's text wrapping its inner reader's",
         [] {
             // Unwinding destroys inner before the check runs, so the answers must rest on what
             // the raised exception took over from it.
             const TxException inner(QStringLiteral("Нераспознан формат детализации: 7 полей"),
                                     {GuidA});
             throw TxException::CreateFmt(
                 QStringLiteral("Ошибка во время загрузки файла \"%s\".\r\nСообщение: %s"),
                 {File, inner.Message()}, {GuidB}, &inner);
         },
         true,
         QStringLiteral("Ошибка во время загрузки файла \"/bills/июнь.xml\".\r\nСообщение: "
                        "Нераспознан формат детализации: 7 полей")},
        {"a line's error raised with the file's text",
         [] {
             const TxException inner(QStringLiteral("10:15 неверная дата и время"), {GuidA});
             LoadErrors::Raise(File, 53, inner, GuidB);
         },
         true,
         QStringLiteral("Ошибка во время загрузки файла \"/bills/июнь.xml\", строка 53:\r\n10:15 "
                        "неверная дата и время")},
        {"the parser's error, which names no file", [&empty] { throw empty; }, true,
         QStringLiteral("Ошибка во время загрузки файла \"/bills/июнь.xml\":\r\nФайл пуст: в нём "
                        "нет документа XML (строка 1, столбец 1): Document is empty")},
        {"a file that cannot be opened",
         [] { throw Rtl::EFOpenError(QStringLiteral("Не удается открыть файл")); }, true,
         QStringLiteral("Ошибка во время загрузки файла \"/bills/июнь.xml\":\r\nНе удается "
                        "открыть файл")},
        {"the storage's error under the reader's text",
         [] {
             // Raised through the same call as the line error above, yet expected not to be a file
             // error: the wrapped cause decides, not the text around it.
             const Rtl::EDatabaseError db(QStringLiteral("disk I/O error"));
             LoadErrors::Raise(File, 2, db, GuidB);
         },
         false,
         {}},
        {"an exception from outside the run-time",
         [] { throw std::runtime_error("bad state"); },
         false,
         {}},
        {"an index past a list",
         [] { throw Rtl::EListError(QStringLiteral("List index out of bounds (3)")); },
         false,
         {}},
    };
    for (const Case &c : cases)
        Catch(c.raise, [&c](const std::exception &e) {
            EXPECT_EQ(LoadErrors::IsFileError(e), c.fileError) << c.name;
            if (c.fileError) {
                EXPECT_EQ(LoadErrors::FileErrorText(File, e).toStdString(), c.text.toStdString())
                    << c.name;
            }
        });
}
