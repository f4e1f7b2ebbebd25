// The skin engine dressing the real windows, offscreen: the default skin's
// colours reach the palette and its rules reach every window, a refused skin
// changes nothing, and the menu 菜单1 switches skins.
#include "widgets/skin_look.h"
#include "gui_fixture.h"
#include "gui_main.h"
#include "player/player_window.h"
#include "skin/skin_compiler.h"
#include "skin/skin_data.h"
#include "skin/skin_engine.h"
#include "ui/main_window.h"
#include "widgets/row_height.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <set>

using namespace pelizo;
using pelizo::testing::GuiFixture;

namespace {

std::vector<uint8_t> skinBytes(int which)
{
    const auto skin = skin::skinData(which);
    return {skin.begin(), skin.end()};
}

// Attaches a skin and applies what the engine committed, as the program does:
// 1 when both succeeded.
uint32_t attach(const std::vector<uint8_t>& bytes)
{
    const skin::AttachedSkin attached = skin::attachSkin(bytes, std::string(), 0, 0, 0);
    return attached.output && applySkinOutput(*attached.output) ? 1 : 0;
}

// The colour the title strip is painted with near its left end.
QColor stripColour(MainWindow& window)
{
    auto* strip = window.findChild<QLabel*>(QStringLiteral("图片框3"));
    return strip ? strip->grab().toImage().pixelColor(1, 30) : QColor();
}

// How many pixels of `control` change clearly in lightness when it takes the
// focus: what a keyboard user has to see.
int focusMark(QWidget* control)
{
    QWidget* away = control->window();
    away->setFocus();
    const QImage before = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QImage after = control->grab().toImage();
    int changed = 0;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            changed += std::abs(QColor(before.pixel(x, y)).lightness() - QColor(after.pixel(x, y)).lightness()) >= 40;
    return changed;
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6
        && std::abs(a.blue() - b.blue()) <= 6;
}

} // namespace

class SkinLookTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(skin::loadSkinEngine()); }
    void defaultSkinDressesEveryWindow();
    void refusedSkinChangesNothing();
    void menuSwitchesSkins();
    void messageBoxesFitTheirText();
    void focusShowsUnderEverySkin();
};

void SkinLookTest::defaultSkinDressesEveryWindow()
{
    GuiFixture fixture;
    QCOMPARE(attach(skinBytes(0)), 1u);
    MainWindow window(fixture.settings); // created after the skin, as later windows are
    window.show();
    auto* episodes = window.findChild<QTreeWidget*>(QStringLiteral("超级列表框_剧集"));
    QVERIFY(episodes);
    QCOMPARE(episodes->palette().color(QPalette::Highlight), QColor(0x1678c8));
    QCOMPARE(episodes->palette().color(QPalette::Base), QColor(0xffffff));
    QCOMPARE(QMessageBox().palette().color(QPalette::Window), QColor(0xf3f6fa));
    QCOMPARE(QMessageBox().palette().color(QPalette::Disabled, QPalette::Text), QColor(0x7c8a98));
    // The rules name controls by their Chinese names: they arrive intact.
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("QLabel#图片框3")));
    QVERIFY2(near(stripColour(window), QColor(0x1678c8)), qPrintable(stripColour(window).name()));
    // The skin's list rules leave the episode rows their fixed height.
    setListRowHeight(episodes, 20);
    auto* row = new QTreeWidgetItem(episodes, QStringList{QStringLiteral("第1集"), QStringLiteral("x")});
    QCOMPARE(episodes->visualItemRect(row).height(), 20);
}

void SkinLookTest::refusedSkinChangesNothing()
{
    GuiFixture fixture;
    QCOMPARE(attach(skinBytes(0)), 1u);
    const QString style = qApp->styleSheet();
    const QPalette palette = QApplication::palette();

    std::vector<uint8_t> broken = skinBytes(1);
    broken[0] = 'X'; // no longer a skin
    QCOMPARE(attach(broken), 0u);

    // Sound for the engine, but a palette role the window layer does not
    // know: the skin is not applied.
    std::vector<uint8_t> unknownRole = skinBytes(1);
    const uint32_t palette0 = unknownRole[40] | unknownRole[41] << 8 | unknownRole[42] << 16 | unknownRole[43] << 24;
    unknownRole[palette0] = 25;
    const uint32_t sum = skin::skinHash(unknownRole.data() + 60, unknownRole.size() - 60);
    for (int i = 0; i < 4; ++i)
        unknownRole[12 + i] = uint8_t(sum >> (8 * i));
    QCOMPARE(attach(unknownRole), 0u);

    QCOMPARE(attach({}), 0u);
    QCOMPARE(qApp->styleSheet(), style);
    QVERIFY(QApplication::palette() == palette);
}

void SkinLookTest::menuSwitchesSkins()
{
    GuiFixture fixture;
    QCOMPARE(attach(skinBytes(0)), 1u);
    MainWindow window(fixture.settings);
    window.show();
    const QList<QAction*> items = window.skinMenu()->actions();
    QCOMPARE(items.size(), 10);
    QVERIFY(items[0]->isChecked());
    // Each item keeps its name and says how its skin looks.
    QSet<QString> described;
    for (QAction* item : items)
        described.insert(item->toolTip());
    QCOMPARE(described.size(), 10);
    QVERIFY(window.skinMenu()->toolTipsVisible());
    QVERIFY(items[3]->toolTip().startsWith(QStringLiteral("深色")));

    std::set<QRgb> strips{stripColour(window).rgb()};
    std::set<QRgb> highlights{QApplication::palette().color(QPalette::Highlight).rgb()};
    for (int i = 1; i < items.size(); ++i) {
        items[i]->trigger();
        QVERIFY(items[i]->isChecked());
        QVERIFY(!items[0]->isChecked());
        strips.insert(stripColour(window).rgb());
        highlights.insert(QApplication::palette().color(QPalette::Highlight).rgb());
    }
    // Under every skin, the category shown stands out from the other.
    const auto looks = [&window](const char* name) {
        return window.findChild<QPushButton*>(QString::fromUtf8(name))->grab().toImage().pixelColor(10, 12);
    };
    for (QAction* item : items) {
        item->trigger();
        QVERIFY2(looks("电视剧") != looks("电影"), qPrintable(item->text()));
    }
    // Under every skin, the box of a check box shows against its page: its
    // edge differs from the page in lightness as much as the light skins'
    // boxes do (about 50 of 255; the night skin's once differed by 14).
    window.tabs()->setCurrentIndex(2);
    auto* keep = window.findChild<QCheckBox*>(QStringLiteral("选择框1"));
    QVERIFY(keep && keep->isVisible());
    for (QAction* item : items) {
        item->trigger();
        const QImage look = keep->grab().toImage();
        const int page = QColor(look.pixel(look.width() - 1, look.height() - 1)).lightness();
        QStyleOptionButton option;
        option.initFrom(keep);
        const QRect box = keep->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, keep) & look.rect();
        int contrast = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                contrast = std::max(contrast, std::abs(QColor(look.pixel(x, y)).lightness() - page));
        QVERIFY2(contrast >= 40, qPrintable(QStringLiteral("%1: %2").arg(item->text()).arg(contrast)));
    }
    // "win8" is charcoal and cyan.
    items[1]->trigger();
    QVERIFY2(near(stripColour(window), QColor(0x1f1f1f)), qPrintable(stripColour(window).name()));
    QCOMPARE(window.findChild<QTreeWidget*>(QStringLiteral("超级列表框_剧集"))->palette().color(QPalette::Highlight),
             QColor(0x0099bc));
    // Ten skins, ten looks; and back to the default.
    QCOMPARE(strips.size(), size_t(10));
    QCOMPARE(highlights.size(), size_t(10));
    items[0]->trigger();
    QVERIFY(near(stripColour(window), QColor(0x1678c8)));
}

// Every message the program shows, under every skin: the box is wide
// enough for its whole text.
void SkinLookTest::messageBoxesFitTheirText()
{
    GuiFixture fixture;
    const QString messages[] = {
        QStringLiteral("获取接口失败！请联系作者更新。"),
        QStringLiteral("请稍待片刻，列表还没加载完呢~ "),
        QStringLiteral("请输入 1-17 之间的数字！"),
        QStringLiteral("未搜索到任何内容~"),
        QStringLiteral("请输入要搜索的内容~"),
        QStringLiteral("亲，这是最后一集~"),
        QStringLiteral("亲，这是第一集~"),
    };
    for (int which = 0; which < skin::skinCount(); ++which) {
        QCOMPARE(attach(skinBytes(which)), 1u);
        for (const QString& text : messages) {
            const auto box = makeMessageBox({nullptr, text, QStringLiteral("温馨提示："), QMessageBox::Information});
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            const int room = label->contentsRect().width();
            const int needed = label->fontMetrics().horizontalAdvance(text);
            // One line that fits, or (on a narrow screen) wrapped lines that all show.
            const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                                : room >= needed;
            QVERIFY2(
                fits,
                qPrintable(
                    QStringLiteral("skin %1: \"%2\" needs %3 px, has %4").arg(which).arg(text).arg(needed).arg(room)));
        }
    }
}

// Under every skin, each kind of button a keyboard reaches shows the focus:
// plain, accented, the category shown and the one not shown, and the
// player's tool row.
void SkinLookTest::focusShowsUnderEverySkin()
{
    GuiFixture fixture;
    QCOMPARE(attach(skinBytes(0)), 1u);
    MainWindow window(fixture.settings);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    PlayRequest request;
    request.episodes = {{"1", "http://127.0.0.1:9/1"}, {"2", "http://127.0.0.1:9/2"}};
    request.lines = {"http://127.0.0.1:9/?url="};
    PlayerWindow player(request, {});
    player.show();
    player.showControls();
    const QList<QAction*> items = window.skinMenu()->actions();
    QStringList unseen;
    for (QAction* item : items) {
        item->trigger();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (const char* name : {"筛选", "按钮1", "电视剧", "电影"})
            if (focusMark(window.findChild<QPushButton*>(QString::fromUtf8(name))) < 20)
                unseen << item->text() + QLatin1Char('/') + QString::fromUtf8(name);
        player.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&player));
        for (const char* name : {"刷新", "上一集", "下一集", "打开列表"})
            if (focusMark(player.findChild<QPushButton*>(QString::fromUtf8(name))) < 20)
                unseen << item->text() + QLatin1Char('/') + QString::fromUtf8(name);
    }
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QStringLiteral(", "))));
}

PELIZO_GUI_TEST_MAIN(SkinLookTest)
#include "skin_look_test.moc"
