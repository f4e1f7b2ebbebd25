#include "ui/update_window.h"

#include "ui/button_art.h"
#include "ui/controls.h"
#include "ui/platform.h"
#include "ui/qt_text.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace pelizo {

UpdateWindow::UpdateWindow(const std::string& notes, const std::string& number, std::string downloadUrl)
    : UpdateWindow(number, std::move(downloadUrl))
{
    setFetched(notes, number);
}

UpdateWindow::UpdateWindow(const std::string& number, std::string downloadUrl) : downloadUrl_(std::move(downloadUrl))
{
    setObjectName("UpdateWindow");
    setWindowTitle(QStringLiteral("骚年，软件有新版啦"));
    setWindowIcon(QIcon(applicationIcon(64)));
    setGeometry(50, 50, 194, 199);
    setWindowModality(Qt::ApplicationModal);

    transparentLabel(this, "透明标签2", {48, 0, 80, 20}, QStringLiteral("最新版本："));
    numberLabel_ = transparentLabel(this, "透明标签1", {118, 2, 56, 14}, toQt(number));
    auto* group = new QGroupBox(QStringLiteral("更新内容"), this);
    group->setObjectName(QStringLiteral("分组框1"));
    group->setGeometry(4, 25, 180, 112);
    notesLabel_ = transparentLabel(group, "透明标签3", {11, 24, 160, 80}, QString());
    notesLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notesLabel_->setWordWrap(true);
    showNotes(QStringLiteral("正在获取更新内容…"), {});
    auto* download = pushButton(this, "按钮1", {64, 144, 72, 24}, QStringLiteral("下载新版"));
    connect(download, &QPushButton::clicked, this, &UpdateWindow::onDownload);
}

void UpdateWindow::setFetched(const std::string& notes, const std::string& number)
{
    if (notes.empty() && number.empty()) {
        showNotes(QStringLiteral("更新内容获取失败，仍可下载新版。"), {});
        return;
    }
    numberLabel_->setText(toQt(number));
    showNotes(toQt(notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), notes);
}

void UpdateWindow::showNotes(const QString& text, const std::string& systemText)
{
    notesLabel_->setText(text);
    notesLabel_->setProperty("systemText", QByteArray(systemText.data(), static_cast<qsizetype>(systemText.size())));
}

void UpdateWindow::onDownload()
{
    openInBrowser(QString::fromStdString(downloadUrl_));
    leave();
}

void UpdateWindow::closeEvent(QCloseEvent* event)
{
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
