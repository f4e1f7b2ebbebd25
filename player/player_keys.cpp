// The player's keys: the page's video (pause, seek, volume), full screen,
// the episodes, the lines, and the list of keys.
#include "browser/binding/binding.h"
#include "player/episode_panel.h"
#include "player/line_chooser.h"
#include "player/player_window.h"
#include "player/window_handles.h"
#include "widgets/shortcut_list.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pelizo {

void PlayerWindow::installKeys()
{
    const auto bind = [this](std::initializer_list<QKeySequence> keys, auto action) {
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            connect(shortcut, &QShortcut::activated, this, action);
        }
    };
    bind({Qt::Key_Space}, [this] { togglePause(); });
    bind({Qt::Key_Left}, [this] { seek(-5); });
    bind({Qt::Key_Right}, [this] { seek(5); });
    bind({Qt::Key_Up}, [this] { changeVolume(1); });
    bind({Qt::Key_Down}, [this] { changeVolume(-1); });
    bind({Qt::Key_F, Qt::Key_F11}, [this] { toggleFullScreen(); });
    bind({Qt::Key_PageDown, Qt::Key_N}, [this] { nextEpisode(); });
    bind({Qt::Key_PageUp, Qt::Key_P}, [this] { previousEpisode(); });
    bind({Qt::Key_L}, [this] { nextLine(); });
    bind({Qt::Key_F1}, [this] { showShortcutList(); });
    // Esc leaves a full screen of F's making; the browser's own Esc leaves
    // the page's. Should both be on at once, either one leaves.
    leaveFullScreen_ = new QShortcut(Qt::Key_Escape, this);
    leaveFullScreen_->setEnabled(false);
    connect(leaveFullScreen_, &QShortcut::activated, this, &PlayerWindow::leaveFullScreen);
    connect(leaveFullScreen_, &QShortcut::activatedAmbiguously, this, &PlayerWindow::leaveFullScreen);
    // The tool row's own controls keep the keys they work with: Space on a
    // button, the arrows and Space in the line chooser.
    for (QWidget* control :
         std::initializer_list<QWidget*>{lines_, changeLine_, previous_, next_, openList_, cancelSwitch_, retry_})
        control->installEventFilter(this);
}

bool PlayerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool chooser = watched == lines_;
        if (key == Qt::Key_Space || (chooser && (key == Qt::Key_Up || key == Qt::Key_Down))) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PlayerWindow::mediaCommand(const char* command, double value, const char* key, const char* code, int keyCode)
{
    const std::string script = std::string("window.__pelizoCommand && window.__pelizoCommand({command: '") + command
                             + "', value: " + std::to_string(value) + ", key: '" + key + "', code: '" + code
                             + "', keyCode: " + std::to_string(keyCode) + "});";
    const browser::Browser live = browser::browserFromWindow(browserHandle_);
    live.GetMainFrame().ExecuteJavaScript(script);
}

void PlayerWindow::togglePause() { mediaCommand("toggle", 0, " ", "Space", 32); }

void PlayerWindow::seek(int seconds)
{
    if (seconds < 0)
        mediaCommand("seek", seconds, "ArrowLeft", "ArrowLeft", 37);
    else
        mediaCommand("seek", seconds, "ArrowRight", "ArrowRight", 39);
}

void PlayerWindow::changeVolume(int tenths)
{
    if (tenths < 0)
        mediaCommand("volume", tenths / 10.0, "ArrowDown", "ArrowDown", 40);
    else
        mediaCommand("volume", tenths / 10.0, "ArrowUp", "ArrowUp", 38);
}

void PlayerWindow::toggleFullScreen()
{
    if (isFullScreen()) {
        leaveFullScreen();
        return;
    }
    ownFullScreen_ = true;
    leaveFullScreen_->setEnabled(true);
    showFullScreen();
    fitBrowser();
}

void PlayerWindow::leaveFullScreen()
{
    if (!ownFullScreen_) {
        // The page's full screen: the page leaves it, and the browser
        // restores the window.
        const browser::Browser live = browser::browserFromWindow(browserHandle_);
        live.GetMainFrame().ExecuteJavaScript("document.fullscreenElement && document.exitFullscreen();");
        return;
    }
    ownFullScreen_ = false;
    leaveFullScreen_->setEnabled(false);
    showNormal();
    fitBrowser();
}

void PlayerWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The episode panel does not stand over a full-screen video; it comes
    // back with the window.
    if (event->type() == QEvent::WindowStateChange && panel_) {
        if (isFullScreen() && panel_->isVisible()) {
            panel_->hide();
            panelBeforeFullScreen_ = true;
        } else if (!isFullScreen() && std::exchange(panelBeforeFullScreen_, false)) {
            panel_->show();
            panel_->dock();
        }
    }
    // Full screen can end without the player (the page's leaving it, the
    // window manager): the tool row comes back whatever ended it.
    if (event->type() == QEvent::WindowStateChange && !isFullScreen() && ownFullScreen_) {
        ownFullScreen_ = false;
        leaveFullScreen_->setEnabled(false);
        fitBrowser();
    }
}

void PlayerWindow::showShortcutList()
{
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("快捷键窗口"));
    dialog->setWindowTitle(QStringLiteral("快捷键"));
    auto* layout = new QVBoxLayout(dialog);
    auto* list = new QTreeWidget(dialog);
    fillShortcutList(list);
    layout->addWidget(list);
    dialog->resize(620, 420);
    dialog->show();
}

} // namespace pelizo
