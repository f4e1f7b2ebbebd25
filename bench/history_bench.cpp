// How long the 功能 page takes to show the watch history with 10,000 titles
// in it, side by side with a bare floor: the same rows read with one plain
// query into a bare list on the same thread. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/pelizo-history-bench
#include "history/history_store.h"
#include "ui/functions_page.h"
#include "widgets/history_service.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pelizo;

namespace {

// Rows written before any timing; the page shows only FunctionsPage::kShownRows of them, so each
// round reads the newest few out of many.
constexpr int kTitles = 10000;
constexpr int kRounds = 15;

// Takes its copy by value, so sorting leaves the caller's samples alone, and returns the element
// at size/2: with kRounds = 15 that is index 7, the true middle.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults to the offscreen platform so the bench runs without a display; a platform already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const std::string file = folder.path().toStdString() + "/history.sqlite3";
    QElapsedTimer clock;
    clock.start();
    {
        auto store = HistoryStore::open(file).store;
        if (!store)
            return 1;
        // One entry is reused for every save, and only the URL, title, position and time change.
        // watchedAt rises with i, so the newest rows are the last titles written.
        HistoryEntry e;
        e.category = 2;
        e.episodeLabel = "Episode 12";
        e.duration = 2700;
        for (int i = 0; i < kTitles; ++i) {
            e.detailUrl = "http://tv.localhost/" + std::to_string(i) + ".html";
            e.title = "Title " + std::to_string(i);
            e.position = i % 2700;
            e.watchedAt = 1700000000 + i;
            (void)store->save(e);
        }
    }
    std::printf("wrote %d titles one save at a time in %lld ms\n", kTitles, static_cast<long long>(clock.elapsed()));

    HistoryService service(file, true);
    FunctionsPage page(&service);
    page.resize(739, 825);
    page.show();
    QTreeWidget* list = page.historyList();
    // A connection under its own name, kept apart from the default connection.
    QSqlDatabase floorDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
    floorDb.setDatabaseName(QString::fromStdString(file));
    if (!floorDb.open())
        return 1;
    QTreeWidget bare;
    bare.setColumnCount(3);

    std::vector<double> shown, floor;
    for (int round = 0; round < kRounds; ++round) {
        // Cleared first, so the refresh has to insert its rows again and the count check below
        // cannot pass on the previous round's rows.
        list->clear();
        clock.restart();
        // Timed to the rows' arrival in the list, not to a polling step.
        QEventLoop arrived;
        const auto connection = QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, &arrived,
                                                 &QEventLoop::quit);
        page.refreshHistory();
        // If the refresh filled the list before returning, no wait is needed. Otherwise the loop
        // runs until the first rowsInserted, and that one insertion must bring all kShownRows rows
        // or the bench exits with 1.
        if (list->topLevelItemCount() != FunctionsPage::kShownRows)
            arrived.exec();
        QObject::disconnect(connection);
        if (list->topLevelItemCount() != FunctionsPage::kShownRows)
            return 1;
        shown.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);

        bare.clear();
        clock.restart();
        QSqlQuery q(floorDb);
        q.setForwardOnly(true);
        (void)q.exec(QStringLiteral("SELECT title, episode_label, position, watched_at FROM history "
                                    "ORDER BY watched_at DESC LIMIT %1")
                         .arg(FunctionsPage::kShownRows));
        // The items are gathered first and then added in one addTopLevelItems call, not one
        // insertion per row.
        QList<QTreeWidgetItem*> items;
        while (q.next())
            items << new QTreeWidgetItem({q.value(0).toString(), q.value(1).toString(), q.value(3).toString()});
        bare.addTopLevelItems(items);
        floor.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    const double pelizo = median(shown), bareFloor = median(floor);
    std::printf("history list, %d titles stored, %d shown: %.2f ms (median of %d)\n", kTitles,
                FunctionsPage::kShownRows, pelizo, kRounds);
    std::printf("bare floor (one query into a bare list):        %.2f ms\n", bareFloor);
    // Above 1 means the page took longer than the bare query and list.
    std::printf("ratio: %.2fx\n", pelizo / bareFloor);
    return 0;
}
