#pragma once

#include "platform/dialogs/dialogs.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <optional>
#include <typeindex>
#include <utility>

namespace TestKit {

// Answers the modal forms run through Platform::Dialogs::Exec while it lives: a form of a
// type given to On() gets that answer (the first that fits; On() for the same type again
// replaces it); every other form and every other dialog goes to the handler it replaced.
//
//   TestKit::FormAnswerer forms;
//   forms.On<TfrmEditBox>([](TfrmEditBox &box) { box.Edit->setText("5"); return 1; });
class FormAnswerer final : public Platform::IDialogHandler {
public:
    FormAnswerer() : FPrevious(Platform::Dialogs::SetHandler(this)) {}
    template <class Form>
    explicit FormAnswerer(std::function<int(Form &)> answer) : FormAnswerer() {
        On<Form>(std::move(answer));
    }
    ~FormAnswerer() override { Platform::Dialogs::SetHandler(FPrevious); }
    FormAnswerer(const FormAnswerer &) = delete;
    FormAnswerer &operator=(const FormAnswerer &) = delete;

    template <class Form> FormAnswerer &On(std::function<int(Form &)> answer) {
        TAnswer entry{std::type_index(typeid(Form)),
                      [answer = std::move(answer)](QDialog &dialog) -> std::optional<int> {
                          if (Form *form = dynamic_cast<Form *>(&dialog))
                              return answer(*form);
                          return std::nullopt;
                      }};
        for (TAnswer &a : FAnswers)
            if (a.type == entry.type) {
                a = std::move(entry);
                return *this;
            }
        FAnswers.append(std::move(entry));
        return *this;
    }
    // How many forms this answerer answered.
    int Answered() const { return FAnswered; }

    int Exec(QDialog &dialog) override {
        for (const TAnswer &answer : FAnswers)
            if (const std::optional<int> result = answer.run(dialog)) {
                ++FAnswered;
                return *result;
            }
        return Next().Exec(dialog);
    }
    Platform::MsgResult Message(const Platform::MessageRequest &request) override {
        return Next().Message(request);
    }
    std::optional<QString> Input(const Platform::InputRequest &request) override {
        return Next().Input(request);
    }
    QStringList OpenFiles(const Platform::FileRequest &request) override {
        return Next().OpenFiles(request);
    }
    std::optional<QString> SaveFile(const Platform::FileRequest &request) override {
        return Next().SaveFile(request);
    }
    std::optional<QString> SelectFolder(const Platform::FolderRequest &request) override {
        return Next().SelectFolder(request);
    }

private:
    // The replaced handler, or the console one when there was none.
    Platform::IDialogHandler &Next() {
        if (FPrevious)
            return *FPrevious;
        Platform::IDialogHandler *self = Platform::Dialogs::SetHandler(nullptr);
        Platform::IDialogHandler *console = Platform::Dialogs::Handler();
        Platform::Dialogs::SetHandler(self);
        return *console;
    }

    struct TAnswer {
        std::type_index type;
        std::function<std::optional<int>(QDialog &)> run;
    };

    Platform::IDialogHandler *FPrevious = nullptr;
    QList<TAnswer> FAnswers;
    int FAnswered = 0;
};

} // namespace TestKit
