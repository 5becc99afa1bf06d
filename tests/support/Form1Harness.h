#pragma once
// A main window for widget tests, in a scratch working directory (where it
// reads and writes "Tarnwick.ini"), with fake dialogs and an in-memory
// credential store. Needs a QApplication.
#include "EditorBytes.h"
#include "FakeDialogs.h"
#include "Form1.h"
#include "MemoryCredentialStore.h"
#include "SettingsStore.h"
#include "SharedState.h"
#include "SqlEditor.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace tarnwick::test {

class Form1Harness {
public:
    Form1Harness() : previousDir_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~Form1Harness() {
        form.reset();
        QDir::setCurrent(previousDir_);
    }

    // Creates (and shows) the window with these command-line arguments.
    Form1& start(std::vector<std::string> arguments = {}, bool show = true) {
        state.arguments = std::move(arguments);
        form = std::make_unique<Form1>(state, dialogs, settings);
        if (show)
            form->show();
        return *form;
    }

    QString path(const QString& name) const { return dir_.filePath(name); }
    std::string text() const { return EditorBytes(*form->RichEdit1()).text(); }
    void setText(std::string_view bytes) { EditorBytes(*form->RichEdit1()).setText(bytes); }
    void select(size_t start, size_t length) {
        EditorBytes(*form->RichEdit1()).setSelection(start, length);
    }
    EditorBytes::Selection selection() const { return EditorBytes(*form->RichEdit1()).selection(); }

    SharedState state;
    FakeDialogs dialogs;
    MemoryCredentialStore credentials;
    SettingsStore settings{credentials};
    std::unique_ptr<Form1> form;

private:
    QString previousDir_;
    QTemporaryDir dir_;
};

} // namespace tarnwick::test
