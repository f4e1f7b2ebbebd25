/*
 * Builds a tool window of clickable number labels, one for each episode in the player's request,
 * laid out six to a row on a single tab page. A left press on a label emits its tag, and onNumber
 * turns that tag into a zero-based row for the player. markPlaying colours the one label whose tag
 * matches, using the palette's highlight. dock pins the window to the player's right edge, 30
 * pixels below its top, and runs again on every move and show. player_ is a QPointer, so dock and
 * onNumber do nothing once the player is gone.
 */
#include "player/episode_panel.h"

#include "player/player_window.h"
#include "widgets/controls.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

namespace pelizo {

void EpisodeNumberLabel::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first. Only the left button emits, and the number comes from the "tag"
    // property, not from the label's text.
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit pressed(property("tag").toInt());
}

// With the player as parent and Qt::Tool, the panel is a tool window of the player's.
// WA_DeleteOnClose means that closing it, for example with 收起列表, deletes it.
EpisodePanelWindow::EpisodePanelWindow(PlayerWindow* player) : QWidget(player, Qt::Tool), player_(player)
{
    setObjectName("EpisodePanelWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("剧集列表"));
    setGeometry(50, 50, 205, 560);

    auto* close = pushButton(this, "收起列表", {145, 0, 60, 20}, QStringLiteral("收起列表"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    container_ = new QTabWidget(this);
    container_->setObjectName(QStringLiteral("选择夹1"));
    container_->setGeometry(0, 20, 205, 540);
    page_ = new QWidget;
    container_->addTab(page_, QStringLiteral("剧集"));

    const auto makeLabel = [this](int number, const QRect& place) {
        auto* label = new EpisodeNumberLabel(QString::number(number), page_);
        label->setObjectName(QStringLiteral("标签_集数"));
        label->setGeometry(place);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameStyle(QFrame::Box);
        label->setCursor(Qt::PointingHandCursor);
        label->setProperty("tag", number);
        connect(label, &EpisodeNumberLabel::pressed, this, &EpisodePanelWindow::onNumber);
        label->show();
    };
    // Label 1 is always made, even for a request with no episodes.
    makeLabel(1, {6, 6, 30, 30});
    const int rows = static_cast<int>(player->request().episodes.size());
    for (int m = 2; m <= rows; ++m) {
        // Cells are 33 pixels apart, each 30 wide. For m = 8, (8-1)%6 = 1 and (8-1)/6 = 1, so the
        // label sits at (39, 39).
        makeLabel(m, {6 + 33 * ((m - 1) % 6), 6 + 33 * ((m - 1) / 6), 30, 30});
        QCoreApplication::processEvents(); // the panel repaints while it fills
    }
    // The height leaves out the 30 pixels dock offsets by and the page's control strip. A player
    // 700 high gives 626, and the tab widget gets 20 less for the button row.
    resize(width(), player->height() - 30 - kPageControlsRoom);
    container_->resize(container_->width(), height() - 20);
    // currentRow counts from 0 and the labels from 1.
    markPlaying(player->currentRow() + 1);
}

void EpisodePanelWindow::markPlaying(int number)
{
    for (auto* label : page_->findChildren<EpisodeNumberLabel*>()) {
        const bool playing = label->property("tag").toInt() == number;
        // Labels already in the right state are skipped, so a stylesheet is only set or cleared
        // when the mark changes.
        if (label->property("playing").toBool() == playing)
            continue;
        label->setProperty("playing", playing);
        // The skin's own highlight marks the episode playing.
        label->setStyleSheet(playing ? QStringLiteral("background: %1; color: %2; font-weight: bold;")
                                           .arg(palette().color(QPalette::Highlight).name(),
                                                palette().color(QPalette::HighlightedText).name())
                                     : QString());
    }
}

EpisodeNumberLabel* EpisodePanelWindow::numberLabel(int number) const
{
    for (auto* label : page_->findChildren<EpisodeNumberLabel*>())
        if (label->property("tag").toInt() == number)
            return label;
    // No label carries that number.
    return nullptr;
}

void EpisodePanelWindow::dock()
{
    if (!player_)
        return;
    // This puts the panel's right edge on the player's. A player at x 100 and 1000 wide, with a
    // 205-wide panel, gives x 895.
    const QPoint place(player_->x() + player_->width() - width(), player_->y() + 30);
    // dock's own move raises moveEvent, which calls dock again. This check finds the place already
    // reached and ends the loop.
    if (pos() != place)
        move(place);
}

void EpisodePanelWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    dock();
}

void EpisodePanelWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    dock(); // shown docked from the start
}

void EpisodePanelWindow::onNumber(int number)
{
    // The label's number goes back to a zero-based row.
    if (player_)
        player_->playRow(number - 1); // the panel stays open
}

} // namespace pelizo
