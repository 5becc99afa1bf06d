#include "Form4.h"

#include "AutoIndent.h"
#include "BusyCursor.h"
#include "CommandGuard.h"
#include "Cp932.h"
#include "DictionaryQueries.h"
#include "EditorBytes.h"
#include "FixedWindowFlags.h"
#include "Fonts.h"
#include "NameList.h"
#include "Sjis.h"
#include "SqlColouring.h"
#include "SqlEditor.h"
#include "SyntaxColouring.h"
#include "UserDialogs.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick::dictionary {
namespace {

// A list entry shows the statement's beginning, at least 1,000 characters
// (as much as a server's SQL_TEXT column holds); the text box below shows
// all of it. A list line of 64 KiB can neither be read nor scrolled through,
// and decoding it for every row would make a user's list slow to fill.
constexpr size_t ListEntryBytes = 2000;

// The first ListEntryBytes bytes of text in `set`, a character of several
// bytes kept whole.
std::string_view entryText(std::string_view bytes, const TextEncoding& set) {
    size_t end = 0;
    while (end < bytes.size()) {
        size_t width = set.kind() == TextEncoding::Kind::ShiftJis
                           ? (cp932::isLeadByte(static_cast<unsigned char>(bytes[end])) ? 2 : 1)
                           : set.characterLength(bytes, end);
        if (end + width > ListEntryBytes)
            break;
        end += width;
    }
    return bytes.substr(0, std::min(end, bytes.size()));
}

} // namespace

Form4::Form4(DictionaryContext context, QWidget* parent)
    : QWidget(parent, FixedWindowFlags), context_(context) {
    setObjectName(u"Form4"_s);
    setWindowTitle(u"SQL実行履歴"_s);
    setFont(fonts::windowFont());
    setFixedSize(647, 501);
    // Shown, it lies wholly on the main window's screen.
    new WindowPlacement(*this, parent, std::nullopt);

    auto label = [this](const char* name, const QString& caption, int x, int y) {
        auto* text = new QLabel(caption, this);
        text->setObjectName(QString::fromLatin1(name));
        text->move(x, y);
    };
    label("Label1", u"ユーザ名"_s, 6, 4);
    label("Label2", u"初回実行日時 -> ＳＱＬ"_s, 192, 2);
    label("Label3", u"SQL"_s, 6, 148);

    auto list = [this](const char* name, int x, int y, int width, int height) {
        auto* box = new QListWidget(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(x, y, width, height);
        // Rows as high as the font needs: a 12-pixel row would clip
        // underscores. Long statements scroll rather than end in "...".
        box->setUniformItemSizes(true);
        box->setTextElideMode(Qt::ElideNone);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return box;
    };
    users_ = list("ListBox1", 2, 18, 185, 123);
    statements_ = list("ListBox2", 190, 18, 455, 123);

    text_ = new SqlEditor(this);
    text_->setObjectName(u"RichEdit1"_s);
    text_->setGeometry(2, 164, 643, 335);
    text_->setFont(fonts::editorFont());
    new SyntaxColouring(*text_, &oracle::colourSqlLine, oracle::sqlPalette(),
                        oracle::SqlColourCount);

    autoIndent_ = new QCheckBox(u"ｵｰﾄ・ｲﾝﾃﾞﾝﾄ"_s, this);
    autoIndent_->setObjectName(u"CheckBox1"_s);
    autoIndent_->setGeometry(36, 146, 93, 13);
    autoIndent_->setChecked(false);
    autoIndent_->hide();

    whenCurrentChanges(users_, &Form4::ListBox1Click);
    whenCurrentChanges(statements_, &Form4::ListBox2Click);
    FormCreate();
}

void Form4::FormCreate() {
    HistoryStatements.assign(1, std::string());
}

void Form4::guarded(void (Form4::*handler)()) {
    runGuarded(context_.dialogs, this, [this, handler] { (this->*handler)(); });
}

// A keyboard move runs the handler at once; with the mouse, the click does,
// so a click on the entry already selected runs it too. Focus alone makes an
// entry current without selecting it, and runs nothing.
void Form4::whenCurrentChanges(QListWidget* list, void (Form4::*handler)()) {
    connect(list, &QListWidget::itemSelectionChanged, this, [this, handler] {
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            guarded(handler);
    });
    connect(list, &QListWidget::itemClicked, this, [this, handler] { guarded(handler); });
}

void Form4::SQLH1Click() {
    {
        QSignalBlocker blockUsers(users_);
        QSignalBlocker blockStatements(statements_);
        users_->clear();
        statements_->clear();
    }
    EditorBytes(*text_).setText({});
    context_.mainEditor.setFocus();
    context_.connect();
    fillNameList(*users_, context_, userListQuery());
    show();
    raise();
    activateWindow();
}

void Form4::ListBox1Click() {
    QList<QListWidgetItem*> selected = users_->selectedItems();
    if (selected.isEmpty())
        return;
    QListWidgetItem* user = selected.first();
    context_.connect();
    Query query = statementListQuery(nameOf(*user));
    oracle::Dynaset history = context_.oracle.OraDatabase->CreateDynaset(
        query.text, oracle::DynasetOption::ReadOnly, query.values);
    oracle::ResultSet& rows = *history.resultSet;
    const TextEncoding set = context_.oracle.OraDatabase->clientSet();
    // The statements are text of the session's set; so is the text box.
    text_->setEncoding(set);
    std::int64_t count = rows.RecordCount();
    HistoryStatements.assign(static_cast<size_t>(std::max<std::int64_t>(count, 0)) + 1,
                             std::string());
    QSignalBlocker block(statements_);
    statements_->clear();
    BusyCursor busy(context_.dialogs);
    size_t k = 0;
    while (!rows.isEof()) {
        // A statement's line breaks and tabs show as blanks in its one line.
        QString entry = textToQString(entryText(rows.value(0).bytes, set), set);
        entry.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
        statements_->addItem(entry);
        std::string text = rows.value(1).bytes;
        // A store sized by the count the database gave; rows beyond it (a
        // count that changed meanwhile) still get their entry.
        if (k + 1 >= HistoryStatements.size())
            HistoryStatements.resize(k + 2);
        HistoryStatements[k] = std::move(text);
        ++k;
        rows.MoveNext();
    }
}

void Form4::ListBox2Click() {
    EditorBytes bytes(*text_);
    bytes.setText({});
    QList<QListWidgetItem*> selected = statements_->selectedItems();
    int row = selected.isEmpty() ? -1 : statements_->row(selected.first());
    if (row < 0 || static_cast<size_t>(row) >= HistoryStatements.size())
        return;
    const std::string& statement = HistoryStatements[static_cast<size_t>(row)];
    bytes.setText(autoIndent_->isChecked() ? AutoIndentSql(statement) : statement);
}

} // namespace tarnwick::dictionary
