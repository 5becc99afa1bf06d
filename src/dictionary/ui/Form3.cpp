#include "Form3.h"

#include "BusyCursor.h"
#include "CommandGuard.h"
#include "DictionaryQueries.h"
#include "EditorBytes.h"
#include "FixedWindowFlags.h"
#include "Fonts.h"
#include "NameList.h"
#include "Sjis.h"
#include "SqlEditor.h"
#include "TableLayout.h"
#include "UserDialogs.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QListWidget>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick::dictionary {

Form3::Form3(DictionaryContext context, QWidget* parent)
    : QWidget(parent, FixedWindowFlags), context_(context) {
    setObjectName(u"Form3"_s);
    setWindowTitle(u"ﾃｰﾌﾞﾙﾚｲｱｳﾄ"_s);
    setFont(fonts::windowFont());
    setFixedSize(639, 500);
    // Shown, it lies wholly on the main window's screen.
    new WindowPlacement(*this, parent, std::nullopt);

    list_ = new QListWidget(this);
    list_->setObjectName(u"ListBox1"_s);
    list_->setGeometry(2, 2, 187, 459);
    // Rows as high as the font needs: a 12-pixel row would clip underscores.
    list_->setUniformItemSizes(true);

    text_ = new SqlEditor(this);
    text_->setObjectName(u"RichEdit1"_s);
    text_->setGeometry(192, 2, 445, 459);
    QFont layoutFont = fonts::editorFont();
    layoutFont.setPixelSize(13);
    text_->setFont(layoutFont);

    auto* group = new QGroupBox(u"表示設定（表示したい項目をチェックしてください）"_s, this);
    group->setObjectName(u"GroupBox1"_s);
    group->setGeometry(2, 462, 635, 37);
    struct Box {
        int number;
        QString caption;
        bool checked;
    };
    const Box order[] = {
        {11, u"タブ"_s, false}, {1, u"項目名"_s, true}, {7, u"タブ"_s, true},
        {2, u"型名"_s, true},   {8, u"タブ"_s, true},   {3, u"NULL/NOT NULL"_s, true},
        {9, u"タブ"_s, true},   {4, u"カンマ"_s, true}, {10, u"タブ"_s, false},
        {5, u"索引"_s, true},   {6, u"改行"_s, true}};
    // One row, each box as wide as its caption needs, the room left over
    // spread between them, so all eleven fit.
    group->setStyleSheet(u"QCheckBox { spacing: 1px; }"_s);
    std::vector<QCheckBox*> row;
    int used = 0;
    for (const Box& box : order) {
        auto* check = new QCheckBox(box.caption, group);
        check->setObjectName(u"CheckBox"_s + QString::number(box.number));
        check->setChecked(box.checked);
        used += check->sizeHint().width();
        row.push_back(check);
        boxes_[static_cast<size_t>(box.number - 1)] = check;
    }
    const int margin = 3;
    int gap = std::max(1, (group->width() - 2 * margin - used) / static_cast<int>(row.size() - 1));
    int x = margin;
    for (QCheckBox* check : row) {
        check->setGeometry(x, 16, check->sizeHint().width(), 17);
        x += check->sizeHint().width() + gap;
    }

    // A change of the selected entry by keyboard builds at once; by mouse the
    // click builds, so a click on the entry already selected rebuilds too.
    // Focus alone makes an entry current without selecting it: no build.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            guarded(&Form3::ListBox1Click);
    });
    connect(list_, &QListWidget::itemClicked, this, [this] { guarded(&Form3::ListBox1Click); });
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this] { guarded(&Form3::ListBox1DblClick); });
}

void Form3::guarded(void (Form3::*handler)()) {
    runGuarded(context_.dialogs, this, [this, handler] { (this->*handler)(); });
}

QListWidgetItem* Form3::selectedItem() const {
    QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

std::string Form3::selectedName() const {
    QListWidgetItem* item = selectedItem();
    return item ? nameOf(*item) : std::string();
}

void Form3::T2Click() {
    context_.mainEditor.setFocus();
    context_.connect();
    {
        QSignalBlocker block(list_);
        list_->clear();
    }
    EditorBytes(*text_).setText({});
    fillNameList(*list_, context_, tableListQuery());
    show();
    raise();
    activateWindow();
}

void Form3::ListBox1Click() {
    if (!selectedItem())
        return;
    context_.connect();
    Query query = columnQuery(selectedName(), logonUserName(context_.logon.userPassword));
    oracle::Dynaset columns = context_.oracle.OraDatabase->CreateDynaset(
        query.text, oracle::DynasetOption::ReadOnly, query.values);
    LayoutChecks checks;
    bool* states[] = {&checks.checkBox1, &checks.checkBox2,  &checks.checkBox3, &checks.checkBox4,
                      &checks.checkBox5, &checks.checkBox6,  &checks.checkBox7, &checks.checkBox8,
                      &checks.checkBox9, &checks.checkBox10, &checks.checkBox11};
    for (int number = 1; number <= 11; ++number)
        *states[number - 1] = checkBox(number)->isChecked();
    std::string layout;
    // The layout is text of the session's set; so is the text box.
    const TextEncoding set = context_.oracle.OraDatabase->clientSet();
    text_->setEncoding(set);
    {
        BusyCursor busy(context_.dialogs);
        oracle::ResultSet& result = *columns.resultSet;
        while (!result.isEof()) {
            appendLayoutLine(layout, result.value(1).bytes, result.value(2).bytes,
                             result.value(3).bytes, result.value(4).bytes, checks, set);
            result.MoveNext();
        }
    }
    EditorBytes(*text_).setText(layout);
    if (layout.empty()) {
        context_.dialogs.showMessage(this, u"メッセージ"_s, u"ログインが変更されています！"_s);
        hide();
    }
}

void Form3::ListBox1DblClick() {
    if (!selectedItem())
        return;
    std::string name = selectedName();
    EditorBytes main(context_.mainEditor);
    size_t at = main.selection().start;
    main.setSelection(at, 0);
    // Inserted through the cursor so the main editor's undo history stays.
    QTextCursor cursor = context_.mainEditor.textCursor();
    QString inserted = EditorBytes::toWidgetText(
        " " + name + " ", context_.oracle.OraDatabase ? context_.oracle.OraDatabase->clientSet()
                                                      : TextEncoding::shiftJis());
    cursor.insertText(inserted);
    // The main editor may hold another character set than the dictionary's.
    main.setSelection(at + EditorBytes::fromWidgetText(inserted, main.encoding()).size(), 0);
}

} // namespace tarnwick::dictionary
