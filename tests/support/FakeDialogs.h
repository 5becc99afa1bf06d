#pragma once
// UserDialogs for tests: records every message and question and answers
// input boxes, questions and the font dialog from queued answers instead of showing anything.
#include "UserDialogs.h"

#include <QList>
#include <QQueue>

#include <functional>

namespace tarnwick::test {

class FakeDialogs : public UserDialogs {
public:
    struct Message {
        QString title;
        QString text;
    };
    struct Input {
        QString caption;
        QString prompt;
        QString value;
        bool masked;
    };

    QList<Message> messages;
    QList<Input> inputs;
    // Next answers of inputText(); none queued means the user cancels.
    QQueue<QString> inputAnswers;
    // Next answer of chooseFont(); none means the user cancels.
    std::optional<QFont> fontAnswer;
    int fontDialogs = 0;
    // Questions asked, as messages; next answers of askYesNo(), none queued
    // means No.
    QList<Message> questions;
    QQueue<bool> yesNoAnswers;
    // Busy cursor: how deep it is now, and every change in order.
    int busyDepth = 0;
    QList<bool> busyChanges;

    // Called as each message shows, while the command waits for the user.
    std::function<void(const Message&)> onMessage;

    void showMessage(QWidget*, const QString& title, const QString& text) override {
        messages.append({title, text});
        if (onMessage)
            onMessage(messages.back());
    }
    QString inputText(QWidget*, const QString& caption, const QString& prompt, const QString& value,
                      bool masked) override {
        inputs.append({caption, prompt, value, masked});
        return inputAnswers.isEmpty() ? value : inputAnswers.dequeue();
    }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override {
        ++fontDialogs;
        return fontAnswer;
    }
    bool askYesNo(QWidget*, const QString& title, const QString& text) override {
        questions.append({title, text});
        return !yesNoAnswers.isEmpty() && yesNoAnswers.dequeue();
    }
    void setBusyCursor(bool on) override {
        busyDepth += on ? 1 : -1;
        busyChanges.append(on);
    }
};

} // namespace tarnwick::test
