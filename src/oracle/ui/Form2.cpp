#include "Form2.h"

#include "FetchController.h"
#include "FetchModel.h"
#include "Fonts.h"
#include "QtUserDialogs.h"
#include "ResultGrid.h"
#include "UserDialogs.h"
#include "WindowPlacement.h"

#include <QCloseEvent>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace tarnwick::oracle::ui {

namespace {
const QString caption = u"実行結果"_s;
const QSize outerSize(647, 526);
} // namespace

Form2::Form2(QWidget* parent, UserDialogs* dialogs) : QWidget(parent, Qt::Window) {
    if (!dialogs) {
        ownDialogs_ = std::make_unique<QtUserDialogs>();
        dialogs = ownDialogs_.get();
    }
    dialogs_ = dialogs;
    setObjectName(u"Form2"_s);
    setWindowTitle(caption);
    setFont(fonts::windowFont());
    model_ = new FetchModel(this);
    controller_ = new FetchController(*model_, this);
    grid_ = new ResultGrid(*model_, this);
    grid_->setObjectName(u"StringGrid1"_s);
    grid_->setGeometry(0, 0, 643, 501);
    // The outer size; WindowPlacement takes the frame off once the window
    // manager has added one.
    resize(outerSize);
    new WindowPlacement(*this, parent, outerSize);
    connect(controller_, &FetchController::fillEnded, this, &Form2::fillEnded);
    connect(controller_, &FetchController::budgetReached, this, &Form2::budgetReached);
}

Form2::~Form2() {
    // The worker may still post to the controller; stop it while the model
    // and the grid exist.
    controller_->StopFetch();
}

void Form2::StartFetch(std::string statement, std::shared_ptr<Database> database) {
    controller_->StopFetch();
    setWindowTitle(caption);
    show();
    raise();
    activateWindow();
    controller_->StartFetch(std::move(statement), std::move(database));
}

void Form2::StopFetch() {
    controller_->StopFetch();
}

// The grid fills the client area: the outer size less the frame, which is
// 8 x 25 on Windows and whatever the window manager draws elsewhere.
void Form2::FormResize() {
    grid_->setGeometry(rect());
}

void Form2::FormClose() {
    StopFetch();
    controller_->releaseRows(model_->release());
}

void Form2::fillEnded(const QString& failure) {
    // A result without rows is sized to its header.
    grid_->fitColumnsOnce();
    if (failure.isEmpty())
        return;
    QString line = failure;
    line.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ');
    setWindowTitle(caption + u" - "_s + line);
    model_->setProgress(u"抽出失敗"_s);
    // After the controller has applied the whole update, not inside it.
    QTimer::singleShot(0, this, [this, failure] {
        dialogs_->showMessage(this, u"Oracleエラーメッセージ"_s,
                              u"結果の抽出に失敗しました。\n"_s + failure);
    });
}

void Form2::budgetReached(qint64 shown, qint64 total, quint64 budget) {
    QString text = u"結果がメモリの上限（%1 MB）を超えるため、抽出を途中で止めました。\n"
                   u"表示しているのは先頭の %2 行です。"_s.arg(budget >> 20)
                       .arg(shown);
    if (total > shown)
        text += u"残りの %1 行は読み込んでいません。"_s.arg(total - shown);
    else
        text += u"残りの行は読み込んでいません。"_s;
    dialogs_->showMessage(this, u"メッセージ"_s, text);
}

void Form2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void Form2::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

} // namespace tarnwick::oracle::ui
