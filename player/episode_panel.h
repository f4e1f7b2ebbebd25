// EpisodePanelWindow: the episodes as a grid of number labels, docked at the
// player's top right; a click plays that episode on the current line.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

class QTabWidget;

namespace pelizo {

class PlayerWindow;

// A number label: its text and its tag are the episode number.
class EpisodeNumberLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void pressed(int number);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class EpisodePanelWindow : public QWidget {
    Q_OBJECT
public:
    // The strip at the foot of a parse page where its own controls sit (its
    // 全屏 button among them): the panel ends above it.
    static constexpr int kPageControlsRoom = 44;

    explicit EpisodePanelWindow(PlayerWindow* player);

    EpisodeNumberLabel* numberLabel(int number) const;
    // Marks the number of the episode playing (property "playing") and
    // unmarks the others.
    void markPlaying(int number);
    // Takes its place at the player's right edge, below its tool row.
    void dock();

protected:
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onNumber(int number);

    QPointer<PlayerWindow> player_;
    QTabWidget* container_ = nullptr;
    QWidget* page_ = nullptr;
};

} // namespace pelizo
