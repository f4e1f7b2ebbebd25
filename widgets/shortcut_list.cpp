/*
 * Fills a tree widget with two columns of fixed key and action rows, one top-level item per row,
 * in the order listed.
 */
#include "widgets/shortcut_list.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace pelizo {

void fillShortcutList(QTreeWidget* keys)
{
    // Both the object name and the accessible name are set to the same text.
    keys->setObjectName(QStringLiteral("快捷键列表"));
    keys->setAccessibleName(QStringLiteral("快捷键列表"));
    keys->setHeaderLabels({QStringLiteral("按键"), QStringLiteral("作用")});
    keys->setColumnWidth(0, 170);
    keys->setRootIsDecorated(false);
    keys->header()->setStretchLastSection(true);
    // Each row holds a key and its action as UTF-8 literals.
    const char* const rows[][2] = {
        {"Alt+1 … Alt+5", "切换到片库、影片详情、搜索、设置、功能页"},
        {"Ctrl+F", "转到搜索框"},
        {"F5", "重新加载当前片库列表"},
        {"F1", "显示本快捷键列表（主窗口和播放窗口）"},
        {"方向键", "在片库的海报之间移动"},
        {"Enter（海报上）", "打开影片详情，与双击相同"},
        {"Enter（剧集列表中）", "播放选中的剧集，与双击相同"},
        {"Enter（搜索框中）", "搜索"},
        {"Tab / Shift+Tab", "在控件之间移动"},
        {"空格（播放窗口）", "暂停 / 继续播放"},
        {"← / →（播放窗口）", "后退 / 快进 5 秒"},
        {"↑ / ↓（播放窗口）", "调高 / 调低音量"},
        {"F、F11 或双击视频", "全屏 / 退出全屏"},
        {"Esc（播放窗口）", "退出全屏"},
        {"PgDn 或 N", "下一集"},
        {"PgUp 或 P", "上一集"},
        {"L", "换到下一条线路"},
        {"- 或 <（播放窗口）", "减慢播放速度"},
        {"= 或 >（播放窗口）", "加快播放速度"},
    };
    // Each item is parented to the tree, which owns it.
    for (const auto& [key, meaning] : rows)
        new QTreeWidgetItem(keys, {QString::fromUtf8(key), QString::fromUtf8(meaning)});
}

} // namespace pelizo
