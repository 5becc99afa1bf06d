// The command handlers of the main window. Each reads the editor through
// EditorBytes, calls the byte logic and puts the result back.
#include "Form1.h"

#include "CodeGenerator.h"
#include "EditorBytes.h"
#include "Form3.h"
#include "Form4.h"
#include "ProgramOptions.h"
#include "SharedState.h"
#include "Sjis.h"
#include "SqlEditor.h"
#include "SqlExtraction.h"
#include "StatementCommands.h"
#include "SyntaxColouring.h"
#include "TextCommands.h"
#include "UserDialogs.h"

#include <QAction>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick {

void Form1::Exit1Click() {
    close();
}

void Form1::About1Click() {
    dialogs_.showMessage(this, u"バージョン情報"_s,
                         u"Tarnwick バージョン "_s + QString::fromUtf8(program::versionNumber()));
}

void Form1::Cut1Click() {
    editor_->cut();
}

void Form1::Copy1Click() {
    editor_->copy();
}

void Form1::Paste1Click() {
    editor_->paste();
}

void Form1::A1Click() {
    editor_->selectAll();
}

void Form1::R1Click() {
    QTextCursor cursor = editor_->textCursor();
    cursor.setPosition(cursor.selectionStart());
    editor_->setTextCursor(cursor);
}

void Form1::N8Click() {
    editor_->setFocus();
    bytes_->replaceText(textcommands::toUpper(bytes_->text(), editor_->encoding()));
}

void Form1::L1Click() {
    editor_->setFocus();
    bytes_->replaceText(textcommands::toLower(bytes_->text(), editor_->encoding()));
}

void Form1::Font1Click() {
    if (std::optional<QFont> chosen = dialogs_.chooseFont(this, dialogFont_))
        dialogFont_ = *chosen;
    editor_->setFont(dialogFont_);
    R1Click();
    editor_->setFocus();
}

void Form1::N12Click() {
    editor_->setFocus();
    EditorBytes::Selection selection = bytes_->selection();
    bytes_->replaceText(textcommands::indent(bytes_->text(), selection.start, selection.length));
    if (selection.length)
        bytes_->setSelection(selection.start, 0); // otherwise replaceText left it at 0
}

void Form1::N13Click() {
    editor_->setFocus();
    EditorBytes::Selection selection = bytes_->selection();
    bytes_->replaceText(textcommands::unindent(bytes_->text(), selection.start, selection.length));
    if (selection.length)
        bytes_->setSelection(selection.start, 0);
}

void Form1::K1Click() {
    const bool on = findChild<QAction*>(u"K1"_s)->isChecked();
    for (SqlEditor* editor : {editor_, form4_->RichEdit1()})
        if (auto* colouring = editor->findChild<SyntaxColouring*>())
            colouring->setEnabled(on);
}

void Form1::applyConversion(const convert::Conversion& result) {
    if (result.refused)
        dialogs_.showMessage(this, u"エラー"_s, QString::fromUtf8(result.text));
    else
        bytes_->replaceText(result.text);
}

void Form1::VisualBasic2Click() {
    editor_->setFocus();
    applyConversion(convert::extractSql(bytes_->text()));
}

void Form1::VisualBasic3Click() {
    editor_->setFocus();
    applyConversion(convert::generateCode(convert::CodeStyle::VisualBasic, bytes_->text(),
                                          state_.VariableName));
}

void Form1::CA1Click() {
    editor_->setFocus();
    applyConversion(
        convert::generateCode(convert::CodeStyle::Cpp, bytes_->text(), state_.VariableName));
}

void Form1::Ostrand3Click() {
    editor_->setFocus();
    applyConversion(
        convert::generateCode(convert::CodeStyle::Ostrand, bytes_->text(), state_.VariableName));
}

QString Form1::askSetting(const QString& caption, const QString& prompt, const std::string& value,
                          bool masked) {
    return dialogs_.inputText(this, caption, prompt, sjisToQString(value), masked);
}

void Form1::N2Click() {
    state_.VariableName = sjisFromQString(
        askSetting(u"変数名の設定"_s, u"変数名を入力してください。"_s, state_.VariableName, false));
    editor_->setFocus();
}

void Form1::N6Click() {
    state_.UserPassword = sjisFromQString(
        askSetting(u"ﾕｰｻﾞ/ﾊﾟｽﾜｰﾄﾞの設定"_s, u"書式：ﾕｰｻﾞ/ﾊﾟｽﾜｰﾄﾞ"_s, state_.UserPassword, true));
    state_.LogonChanged = 1;
}

void Form1::N7Click() {
    state_.ConnectString = sjisFromQString(
        askSetting(u"接続文字列の設定"_s, u"書式：接続文字列"_s, state_.ConnectString, false));
    state_.LogonChanged = 1;
}

void Form1::OracleO1Click() {
    statementCommands_->OracleO1Click();
}

void Form1::R2Click() {
    statementCommands_->R2Click();
}

void Form1::T2Click() {
    form3_->T2Click();
}

void Form1::SQLH1Click() {
    form4_->SQLH1Click();
}

} // namespace tarnwick
