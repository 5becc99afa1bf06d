#include "SqlEditor.h"

#include "Cp932.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick {
namespace {

// The text as the editor may hold it; `changed` tells whether it differs.
QString representable(const QString& text, bool* changed) {
    std::u16string_view units(QStringView(text).utf16(), static_cast<size_t>(text.size()));
    std::u16string safe = cp932::roundTrip(units);
    *changed = safe != units;
    return QString(reinterpret_cast<const QChar*>(safe.data()),
                   static_cast<qsizetype>(safe.size()));
}

} // namespace

SqlEditor::SqlEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(false);
}

void SqlEditor::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText())
        return;
    // Text copied on other systems may carry CR LF or CR line ends; the
    // widget's line break is "\n" alone.
    QString text = source->text();
    text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    bool changed = false;
    textCursor().insertText(representable(text, &changed));
    ensureCursorVisible();
}

void SqlEditor::keyPressEvent(QKeyEvent* event) {
    // Alt with a letter is a mnemonic; one that nothing took must not type
    // the letter. (AltGr arrives without the Alt modifier.)
    if (event->modifiers() & Qt::AltModifier && !event->text().isEmpty()) {
        event->ignore();
        return;
    }
    bool changed = false;
    QString text = representable(event->text(), &changed);
    if (changed && !isReadOnly()) {
        textCursor().insertText(text);
        ensureCursorVisible();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void SqlEditor::inputMethodEvent(QInputMethodEvent* event) {
    bool changed = false;
    QString commit = representable(event->commitString(), &changed);
    if (changed) {
        QInputMethodEvent safe(event->preeditString(), event->attributes());
        safe.setCommitString(commit, event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&safe);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

} // namespace tarnwick
