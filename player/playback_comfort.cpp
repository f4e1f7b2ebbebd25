/*
 * Adds to the player a speed button whose menu offers Preferences::kPlaybackRates, keys that step
 * through those rates, a short centred notice of the rate, and a next-episode card with a
 * countdown. The rate is read from the preferences at construction and written back on each
 * change. media() reapplies it on each first picture, and spots a paused video at its end to show
 * the card. The countdown ends in the player's nextEpisode unless 取消 stops it. episodeLoading
 * clears both the card and the end flag. layOut places the button and the card against the
 * player's current size.
 */
#include "player/playback_comfort.h"

#include "player/player_window.h"
#include "widgets/controls.h"
#include "widgets/preferences.h"
#include "widgets/qt_text.h"

#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <iterator>

namespace pelizo {
namespace {

QString rateText(double rate) { return QString::number(rate) + QStringLiteral("×"); }

// Where the tool row's 倍速 sits: left of 上一集, which keeps its place
// against the right edge.
constexpr int kDescribedWidth = 1303;
constexpr QRect kSpeedPlace{1048, 1, 56, 20};

} // namespace

PlaybackComfort::PlaybackComfort(PlayerWindow* player, Preferences* preferences)
    : QObject(player), player_(player), preferences_(preferences)
{
    if (preferences_)
        rate_ = preferences_->playbackRate();

    // The place is given against the described width, and layOut moves it at once.
    speedButton_ = pushButton(player, "倍速", kSpeedPlace, QString());
    speedButton_->setFocusPolicy(Qt::TabFocus);
    speedButton_->setAccessibleName(QStringLiteral("倍速"));
    speedButton_->setAccessibleDescription(QStringLiteral("播放速度，- 和 = 键减慢、加快"));
    auto* menu = new QMenu(speedButton_);
    menu->setObjectName(QStringLiteral("倍速菜单"));
    auto* choices = new QActionGroup(menu);
    for (double offered : Preferences::kPlaybackRates) {
        QAction* choice = menu->addAction(rateText(offered));
        choice->setCheckable(true);
        choice->setData(offered);
        choices->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, offered] { setRate(offered); });
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The check compares doubles exactly. A rate_ that matches no offered rate leaves every
        // item unchecked.
        for (QAction* choice : menu->actions())
            choice->setChecked(choice->data().toDouble() == rate_);
    });
    speedButton_->setMenu(menu);
    // At 1.0 the button keeps its plain label.
    speedButton_->setText(rate_ == 1.0 ? QStringLiteral("倍速") : rateText(rate_));

    notice_ = new QLabel(player);
    notice_->setObjectName(QStringLiteral("倍速提示"));
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 170); color: white; font-size: 20px; "
                                          "border-radius: 6px;"));
    notice_->hide();
    noticeTimer_.setSingleShot(true);
    connect(&noticeTimer_, &QTimer::timeout, notice_, &QWidget::hide);

    card_ = new QFrame(player);
    card_->setObjectName(QStringLiteral("下一集卡片"));
    card_->setAccessibleName(QStringLiteral("下一集"));
    card_->setStyleSheet(QStringLiteral("QFrame#下一集卡片 { background: rgba(0, 0, 0, 190); border-radius: 6px; }"
                                        "QLabel { color: white; font-size: 15px; }"));
    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(12, 8, 12, 8);
    cardText_ = new QLabel(card_);
    cardText_->setObjectName(QStringLiteral("下一集提示"));
    cancel_ = new QPushButton(QStringLiteral("取消"), card_);
    cancel_->setObjectName(QStringLiteral("取消下一集"));
    cancel_->setAccessibleDescription(QStringLiteral("不自动播放下一集"));
    now_ = new QPushButton(QStringLiteral("立即播放"), card_);
    now_->setObjectName(QStringLiteral("立即播放下一集"));
    row->addWidget(cardText_);
    row->addWidget(cancel_);
    row->addWidget(now_);
    card_->hide();
    connect(cancel_, &QPushButton::clicked, this, &PlaybackComfort::cancelNext);
    connect(now_, &QPushButton::clicked, this, &PlaybackComfort::playNextNow);
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &PlaybackComfort::countDown);

    // Each key gets its own QShortcut on the player: - and < step slower, = and > step faster.
    const auto bind = [this, player](std::initializer_list<QKeySequence> keys, int step) {
        for (const QKeySequence& key : keys)
            connect(new QShortcut(key, player), &QShortcut::activated, this, [this, step] { stepRate(step); });
    };
    bind({Qt::Key_Minus, Qt::Key_Less}, -1);
    bind({Qt::Key_Equal, Qt::Key_Greater}, 1);
    layOut();
}

void PlaybackComfort::setRate(double rate)
{
    rate_ = rate;
    if (preferences_)
        preferences_->setPlaybackRate(rate);
    speedButton_->setText(rate == 1.0 ? QStringLiteral("倍速") : rateText(rate));
    // The rate goes to the video at once, as well as into the preferences.
    player_->sendToVideo("rate", rate);
    announce(rateText(rate));
}

void PlaybackComfort::stepRate(int step)
{
    const auto& offered = Preferences::kPlaybackRates;
    auto at = std::begin(offered);
    while (at != std::end(offered) && *at < rate_)
        ++at;
    // The index is clamped, so stepping past the slowest or fastest rate stays on it. A rate_
    // above every offered rate leaves `at` at the end, and the clamp brings it back to the last
    // rate.
    const long index = std::clamp(static_cast<long>(at - std::begin(offered)) + step, 0L,
                                  static_cast<long>(std::size(offered)) - 1);
    setRate(offered[index]);
}

void PlaybackComfort::announce(const QString& text)
{
    notice_->setText(text);
    notice_->resize(96, 44);
    notice_->move((player_->width() - notice_->width()) / 2, 60);
    notice_->show();
    notice_->raise();
    noticeTimer_.start(1200);
}

void PlaybackComfort::media(const browser::MediaReport& report)
{
    // Each new video (another episode, line or frame) plays at the speed
    // chosen.
    if (report.firstPicture && rate_ != 1.0)
        player_->sendToVideo("rate", rate_);
    // The end means paused, longer than a second, and within half a second of the duration. A
    // paused video at 1499.6 of 1500 counts.
    const bool atEnd = report.paused && report.duration > 1 && report.position >= report.duration - 0.5;
    if (!atEnd) {
        // Only a position more than a second before the end clears the flag. A pause just short of
        // the end neither counts as the end nor resets it.
        if (report.position < report.duration - 1)
            endSeen_ = false; // sought back: its end counts again
        return;
    }
    // endSeen_ lets each end act once. A request with a single episode never shows the card.
    if (endSeen_ || player_->request().episodes.size() < 2)
        return;
    endSeen_ = true;
    const EpisodeRef* next = player_->request().episode(player_->currentRow() + 1);
    if (!next) {
        showCard(QStringLiteral("已是最后一集"), false);
        // The end-of-list card hides after 4 s unless a countdown has started since. card_ is the
        // context, so the callback is dropped with the card.
        QTimer::singleShot(4000, card_, [this] {
            if (!tick_.isActive())
                card_->hide();
        });
        return;
    }
    // With auto-next off, endSeen_ is still set, so the same end does not come back here.
    if (preferences_ && !preferences_->autoNextEpisode())
        return;
    secondsLeft_ = kCountdownSeconds;
    // The count goes after the last space so that countDown can replace just that part.
    showCard(QStringLiteral("即将播放") + toQt(next->label) + QLatin1Char(' ') + QString::number(secondsLeft_), true);
    tick_.start();
}

void PlaybackComfort::showCard(const QString& text, bool withButtons)
{
    cardText_->setText(text);
    cancel_->setVisible(withButtons);
    now_->setVisible(withButtons);
    card_->adjustSize();
    layOut();
    card_->show();
    card_->raise();
}

void PlaybackComfort::countDown()
{
    // The timer ticks each second, and the next episode plays once secondsLeft_ reaches 0.
    if (--secondsLeft_ <= 0) {
        playNextNow();
        return;
    }
    const QString text = cardText_->text();
    // Everything up to and including the last space is kept, so spaces inside the episode label
    // survive.
    cardText_->setText(text.left(text.lastIndexOf(QLatin1Char(' ')) + 1) + QString::number(secondsLeft_));
}

void PlaybackComfort::cancelNext()
{
    tick_.stop();
    card_->hide();
}

void PlaybackComfort::playNextNow()
{
    // The countdown stops before nextEpisode, so a pending tick cannot start it a second time.
    cancelNext();
    player_->nextEpisode();
}

void PlaybackComfort::episodeLoading()
{
    cancelNext();
    endSeen_ = false;
}

void PlaybackComfort::layOut()
{
    speedButton_->move(kSpeedPlace.x() + player_->width() - kDescribedWidth, kSpeedPlace.y());
    // The card stays 24 pixels from the right edge and 64 from the bottom, whatever the player's
    // size.
    card_->move(player_->width() - card_->width() - 24, player_->height() - card_->height() - 64);
}

} // namespace pelizo
