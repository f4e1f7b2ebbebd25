// The search page (搜索): the keyword box, the hit list with its unseen
// address columns, and the poster of the selected hit.
#pragma once

#include "scrape/catalogue_hosts.h"
#include "scrape/search_scraper.h"
#include "scrape/title_ref.h"

#include <QWidget>
#include <atomic>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace pelizo {

class PictureBox;

class SearchPage : public QWidget {
    Q_OBJECT
public:
    explicit SearchPage(CatalogueHosts hosts, QWidget* parent = nullptr);

    // Searches for `text` (the page's own box, or the library's quick search)
    // on a worker and lists the hits when they are in. While it runs, a
    // second search is not started.
    void runSearch(const QString& text);
    bool searching() const { return searching_; }
    // Stops waiting for the search that runs: its hits, if any come, are
    // dropped, and no message is shown.
    void cancelSearch();
    // Puts `text` in the page's keyword box (the library's quick search).
    void setKeyword(const QString& text);
    // Puts the focus in the keyword box, its text selected.
    void focusKeyword();
    // Opens the selected hit, as a double-click on it does.
    void openCurrentHit();
    // The hosts the next search asks, and hits are told film or series by
    // (the sources saved in 设置).
    void setHosts(const CatalogueHosts& hosts) { hosts_ = hosts; }

signals:
    // True while a search runs, false when it is over.
    void searchRunning(bool running);
    // A hit was opened: the title it names.
    void hitOpened(const TitleRef& title);

private:
    void onSearchSelection();
    void setSearching(bool searching);
    void showResults(const std::vector<SearchResult>& results, const std::string& reason);

    CatalogueHosts hosts_;
    QLineEdit* searchEdit_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QCheckBox* keepRecords_ = nullptr;
    QTreeWidget* searchList_ = nullptr;
    PictureBox* searchPoster_ = nullptr;
    QLabel* searchStatus_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool searching_ = false;
    unsigned searchNumber_ = 0;
    std::shared_ptr<std::atomic<bool>> searchCancel_;
};

} // namespace pelizo
