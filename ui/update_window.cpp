/*
 * Shows the compulsory update: the new version number and notes, a download button, and a hidden
 * copy-the-address row for when no browser opens. The two-argument constructor builds every
 * widget; the three-argument one delegates to it and then fills in the notes with setFetched().
 * Every way out of the window, a browser that opened or a close, goes through leave(), and left_
 * lets leave() reach endProgram only once.
 */
#include "ui/update_window.h"

#include "app/version_check.h"
#include "widgets/button_art.h"
#include "widgets/controls.h"
#include "widgets/platform.h"
#include "widgets/qt_text.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pelizo {

// The other constructor builds the window with a waiting line in the notes area, which
// setFetched() then replaces.
UpdateWindow::UpdateWindow(const std::string& notes, const std::string& number, std::string downloadUrl)
    : UpdateWindow(number, std::move(downloadUrl))
{
    setFetched(notes, number);
}

UpdateWindow::UpdateWindow(const std::string& number, std::string downloadUrl) : downloadUrl_(std::move(downloadUrl))
{
    // The accessibility factory in widgets/accessible_windows.cpp matches this exact name and
    // gives the window the Window role.
    setObjectName("UpdateWindow");
    setWindowTitle(QStringLiteral("骚年，软件有新版啦"));
    setWindowIcon(QIcon(applicationIcon(64)));
    // Room for the notes without breaking their lines, and for the download
    // address should no browser open.
    setGeometry(50, 50, 380, 300);
    setWindowModality(Qt::ApplicationModal);

    transparentLabel(this, "透明标签2", {16, 8, 72, 20}, QStringLiteral("最新版本："));
    numberLabel_ = transparentLabel(this, "透明标签1", {88, 8, 90, 20}, toQt(number));
    transparentLabel(this, "当前版本", {200, 8, 72, 20}, QStringLiteral("当前版本："));
    transparentLabel(this, "当前版本号", {272, 8, 90, 20}, QString::fromLatin1(builtInVersion));
    auto* group = new QGroupBox(QStringLiteral("更新内容"), this);
    group->setObjectName(QStringLiteral("分组框1"));
    group->setGeometry(10, 34, 360, 172);
    notesLabel_ = transparentLabel(group, "透明标签3", {12, 24, 336, 140}, QString());
    notesLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notesLabel_->setWordWrap(true);
    notesLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An empty systemText marks the notes as the window's own message rather than fetched notes.
    showNotes(QStringLiteral("正在获取更新内容…"), {});
    auto* download = pushButton(this, "按钮1", {150, 216, 80, 26}, QStringLiteral("下载新版"));
    connect(download, &QPushButton::clicked, this, &UpdateWindow::onDownload);

    // Shown when no browser takes the address: the user copies it instead.
    addressHint_ = transparentLabel(this, "下载地址说明", {10, 250, 360, 18},
                                    QStringLiteral("无法打开浏览器，请复制下载地址，关闭本窗口后程序结束："));
    addressField_ = placed<QLineEdit>(this, "下载地址", {10, 270, 300, 24});
    addressField_->setReadOnly(true);
    // The address is read as UTF-8 here, while the number and the notes pass through toQt().
    addressField_->setText(QString::fromStdString(downloadUrl_));
    auto* copy = pushButton(this, "复制", {314, 270, 56, 24}, QStringLiteral("复制"));
    connect(copy, &QPushButton::clicked, this, [this] {
        addressField_->selectAll();
        QGuiApplication::clipboard()->setText(addressField_->text());
    });
    // The address row starts hidden; only a failed onDownload() shows it.
    addressHint_->hide();
    addressField_->hide();
    copy->hide();
    copyButton_ = copy;
}

void UpdateWindow::setFetched(const std::string& notes, const std::string& number)
{
    // When only one of the two is empty it still goes through, so an empty number blanks the
    // label; when both are empty, the number from construction stays.
    if (notes.empty() && number.empty()) {
        showNotes(QStringLiteral("更新内容获取失败，仍可下载新版。"), {});
        return;
    }
    numberLabel_->setText(toQt(number));
    // Only the displayed text has its \r\n line ends turned into \n; the property keeps the bytes
    // as they came.
    showNotes(toQt(notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), notes);
}

void UpdateWindow::showNotes(const QString& text, const std::string& systemText)
{
    notesLabel_->setText(text);
    // The notes' raw bytes sit beside the decoded text under the property "systemText".
    notesLabel_->setProperty("systemText", QByteArray(systemText.data(), static_cast<qsizetype>(systemText.size())));
}

void UpdateWindow::onDownload()
{
    // A browser that opens ends the program at once, so the address row is never shown in that
    // case.
    if (openInBrowser(QString::fromStdString(downloadUrl_))) {
        leave();
        return;
    }
    // No browser: the address stays here to copy, and closing the window
    // ends the program.
    addressHint_->show();
    addressField_->show();
    copyButton_->show();
    addressField_->setFocus();
    addressField_->selectAll();
}

void UpdateWindow::closeEvent(QCloseEvent* event)
{
    // The base handler runs first, then leave(); if a download already called leave(), left_ turns
    // this second call into a no-op.
    QWidget::closeEvent(event);
    leave();
}

void UpdateWindow::leave()
{
    if (left_)
        return;
    left_ = true;
    endProgram(0);
}

} // namespace pelizo
