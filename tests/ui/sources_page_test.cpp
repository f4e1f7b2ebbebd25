// The sources of 设置 driven through their widgets, offscreen, against demo
// sites on loopback: 测试 in plain words for a good, a silent and a garbage
// host; 保存 writes pelizo.conf and the grid reloads from the new host at
// once; a bad value is refused beside its field and nothing is written; the
// environment still wins over the page.
#include "app/sources.h"
#include "gui_main.h"
#include "started_window.h"
#include "ui/settings_page.h"
#include "ui/sources_panel.h"
#include "widgets/preferences.h"

#include <QAccessible>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <map>

using namespace pelizo;
using namespace pelizo::testing;

namespace {

QLineEdit* field(QWidget* window, const char* caption)
{
    return control<QLineEdit>(window, (std::string("编辑框_") + caption).c_str());
}

// Types `text` into the field as a user does: all of it replaced.
void type(QWidget* window, const char* caption, const std::string& text)
{
    QLineEdit* edit = field(window, caption);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
}

QString label(QWidget* window, const char* name) { return control<QLabel>(window, name)->text(); }

QByteArray fileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("(none)");
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// Whether the site was asked for a listing page on its series host.
bool askedForSeriesListing(const demo::DemoSite& site)
{
    for (const HttpRequest& request : site.server().requests())
        if (request.hostName() == "tv.localhost" && request.path.find("---") != std::string::npos)
            return true;
    return false;
}

void showSettingsPage(MainWindow& window)
{
    window.tabs()->setCurrentIndex(3);
    QCOMPARE(window.tabs()->currentIndex(), 3);
}

} // namespace

class SourcesPageTest : public QObject {
    Q_OBJECT
private slots:
    void eachValueAndWhereItCameFrom();
    void testTellsEachResultInPlainWords();
    void saveReloadsTheGridFromTheNewHost();
    void aNewConfigurationAddressBringsItsLines();
    void aBadValueIsRefusedAndNothingWritten();
    void aFileThatCannotBeWrittenSavesNothing();
    void theEnvironmentWinsOverThePage();
    void whatTheWindowWritesTheCliReads();
    void fitsBesideTheDescribedControlsWithNames();
};

void SourcesPageTest::eachValueAndWhereItCameFrom()
{
    GuiFixture fixture;
    MainWindow window(fixture.settings);
    window.show();
    showSettingsPage(window);
    QCOMPARE(field(&window, "影片主机")->text(), QString::fromStdString(fixture.site->host("dianying")));
    QCOMPARE(field(&window, "剧集主机")->text(), QString::fromStdString(fixture.site->host("tv")));
    QCOMPARE(field(&window, "搜索主机")->text(), QString::fromStdString(fixture.site->host("so")));
    QCOMPARE(field(&window, "配置地址")->text(), QString::fromStdString(fixture.settings.configUrl));
    QCOMPARE(field(&window, "解析前缀")->text(), QString::fromStdString(fixture.settings.parsePrefix));
    for (const char* name : {"来源_影片主机", "来源_剧集主机", "来源_搜索主机", "来源_配置地址", "来源_解析前缀"})
        QCOMPARE(label(&window, name), QStringLiteral("默认"));
    for (const char* caption : {"影片主机", "剧集主机", "搜索主机", "配置地址", "解析前缀"})
        QVERIFY(field(&window, caption)->isEnabled());
    QCOMPARE(field(&window, "配置地址")->placeholderText(), QStringLiteral("http://app.localhost:18080/rz1.txt"));
}

// One good host, one silent (it takes the request and says nothing, then one
// where nothing listens at all) and one that serves garbage.
void SourcesPageTest::testTellsEachResultInPlainWords()
{
    GuiFixture fixture; // the good one
    demo::DemoOptions mute;
    mute.searchFault = demo::Fault::Silent;
    demo::DemoSite silent(mute);
    QVERIFY(silent.start());
    demo::DemoOptions noise;
    noise.detailFault = demo::Fault::Garbage;
    demo::DemoSite garbage(noise);
    QVERIFY(garbage.start());

    MainWindow window(fixture.settings);
    window.show();
    showSettingsPage(window);
    type(&window, "搜索主机", silent.host("so"));
    type(&window, "剧集主机", garbage.host("tv"));
    click(&window, "按钮_测试片源");
    QCOMPARE(label(&window, "结果_搜索"), QStringLiteral("搜索：正在测试…"));
    QTRY_COMPARE_WITH_TIMEOUT(label(&window, "结果_列表"), QStringLiteral("列表：35部，正常"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(label(&window, "结果_详情"), QStringLiteral("详情：页面结构无法识别"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!silent.server().requests().empty(), 20000);
    QCOMPARE(label(&window, "结果_搜索"), QStringLiteral("搜索：正在测试…"));
    SourcesPanel* panel = window.settingsPage()->sourcesPanel();
    QVERIFY(panel->testing());
    silent.stop(); // ends the wait: the host never answered
    QTRY_COMPARE_WITH_TIMEOUT(label(&window, "结果_搜索"), QStringLiteral("搜索：服务器没有回应（712）"), 20000);
    QVERIFY(!panel->testing());
    QVERIFY(panel->resultLabel(SourceCheckStep::Search)->property("refused").toBool());
    QVERIFY(!panel->resultLabel(SourceCheckStep::Listing)->property("refused").toBool());
    // A screen reader says what each result is and what it says.
    QCOMPARE(panel->resultLabel(SourceCheckStep::Search)->accessibleName(),
             QStringLiteral("测试结果：搜索：服务器没有回应（712）"));

    // Nothing listens on the silent host's port now.
    click(&window, "按钮_测试片源");
    QTRY_COMPARE_WITH_TIMEOUT(label(&window, "结果_搜索"), QStringLiteral("搜索：无法连接（711）"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->testing(), 20000);
    QCOMPARE(label(&window, "结果_列表"), QStringLiteral("列表：35部，正常"));
    QCOMPARE(label(&window, "结果_详情"), QStringLiteral("详情：页面结构无法识别"));
    // 测试 tried; it saved nothing and changed nothing in force.
    QCOMPARE(window.settings().searchHost, fixture.settings.searchHost);
    QVERIFY(QFile(QString::fromStdString(fixture.settings.preferencesFile)).size() == 0);
    QVERIFY(fixture.messages.empty());
    garbage.stop();
}

void SourcesPageTest::saveReloadsTheGridFromTheNewHost()
{
    StartedWindow s;
    MainWindow& window = s.window;
    QVERIFY(s.started);
    QVERIFY(!appState().listLoading);
    QVERIFY(!window.libraryPage()->listingItems().empty());
    demo::DemoSite other;
    QVERIFY(other.start());
    showSettingsPage(window);
    type(&window, "影片主机", other.host("dianying"));
    // Blanks around a pasted value do no harm, nor capitals in a host.
    type(&window, "剧集主机", " " + QString::fromStdString(other.host("tv")).toUpper().toStdString() + " ");
    QCOMPARE(label(&window, "来源_剧集主机"), QStringLiteral("未保存"));
    QCOMPARE(label(&window, "来源_搜索主机"), QStringLiteral("默认"));
    click(&window, "按钮_保存片源");
    QVERIFY(label(&window, "片源状态").startsWith(QStringLiteral("已保存。")));
    QVERIFY(label(&window, "片源状态").contains(QStringLiteral("片库正在从新的主机重新加载")));

    // In force at once: the pages' hosts, and the grid's first page from the new host.
    QCOMPARE(window.settings().seriesHost, other.host("tv"));
    QCOMPARE(window.settings().origin(Source::SeriesHost), SourceOrigin::Setting);
    QCOMPARE(window.libraryPage()->hosts().seriesHost, other.host("tv"));
    QCOMPARE(window.libraryPage()->hosts().filmHost, other.host("dianying"));
    QTRY_VERIFY_WITH_TIMEOUT(askedForSeriesListing(other), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!appState().listLoading, 20000);
    GuiFixture::settle();
    const auto& items = window.libraryPage()->listingItems();
    QCOMPARE(items.size(), size_t(35));
    for (const std::string& item : items)
        QVERIFY2(item.find(other.host("tv")) != std::string::npos, item.c_str());
    QCOMPARE(appState().currentPage, 1);

    // pelizo.conf holds them, as the next run and pelizo-cli read it.
    const SavedSources saved = readSavedSources(s.fixture.settings.preferencesFile);
    QCOMPARE(saved[sourceIndex(Source::SeriesHost)], other.host("tv"));
    QCOMPARE(saved[sourceIndex(Source::FilmHost)], other.host("dianying"));
    // Still readable by the user alone.
    QCOMPARE(QFile::permissions(QString::fromStdString(s.fixture.settings.preferencesFile))
                 & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                    | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QSettings file(QString::fromStdString(s.fixture.settings.preferencesFile), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("sources/seriesHost")).toString(), QString::fromStdString(other.host("tv")));
    QCOMPARE(label(&window, "来源_剧集主机"), QStringLiteral("已保存"));
    QCOMPARE(field(&window, "剧集主机")->text(), QString::fromStdString(other.host("tv")));

    // The default saved again is no setting of the user's: the key goes.
    type(&window, "配置地址", "http://app.localhost:18080/rz1.txt");
    type(&window, "剧集主机", "");
    click(&window, "按钮_保存片源");
    QTRY_VERIFY_WITH_TIMEOUT(!appState().listLoading, 20000);
    GuiFixture::settle();
    const SavedSources again = readSavedSources(s.fixture.settings.preferencesFile);
    QCOMPARE(again[sourceIndex(Source::SeriesHost)], std::string());
    QCOMPARE(again[sourceIndex(Source::ConfigUrl)], std::string());
    QCOMPARE(window.settings().seriesHost, std::string("tv.localhost:18080"));
    QCOMPARE(label(&window, "来源_剧集主机"), QStringLiteral("默认"));
    QCOMPARE(label(&window, "来源_配置地址"), QStringLiteral("默认"));
    QCOMPARE(field(&window, "剧集主机")->text(), QStringLiteral("tv.localhost:18080"));
    other.stop();
}

void SourcesPageTest::aNewConfigurationAddressBringsItsLines()
{
    StartedWindow s;
    MainWindow& window = s.window;
    QVERIFY(s.started);
    const std::vector<std::string> before = appState().InterfaceList;
    QCOMPARE(before.size(), size_t(3));
    demo::DemoOptions empty;
    empty.noInterfaces = true;
    demo::DemoSite lineless(empty);
    QVERIFY(lineless.start());
    showSettingsPage(window);
    type(&window, "配置地址", "http://" + lineless.host("app") + "/rz1.txt");
    click(&window, "按钮_保存片源");
    QTRY_COMPARE_WITH_TIMEOUT(label(&window, "片源状态"),
                              QStringLiteral("已保存，但新的配置地址没有给出线路，仍用原来的3条。"), 20000);
    QCOMPARE(appState().InterfaceList, before);
    QVERIFY(!appState().listLoading); // the hosts stayed: the grid is not loaded again

    demo::DemoSite other;
    QVERIFY(other.start());
    type(&window, "配置地址", "http://" + other.host("app") + "/rz1.txt");
    click(&window, "按钮_保存片源");
    QTRY_COMPARE_WITH_TIMEOUT(label(&window, "片源状态"), QStringLiteral("已保存。新的配置地址给出了3条线路。"), 20000);
    QCOMPARE(appState().InterfaceList.size(), size_t(3));
    QVERIFY(appState().InterfaceList[0].find(":" + std::to_string(other.port()) + "/") != std::string::npos);
    QCOMPARE(text(&window, "透明标签5"), QStringLiteral("共获取了3个网络接口"));
    QCOMPARE(window.settings().configUrl, "http://" + other.host("app") + "/rz1.txt");
    lineless.stop();
    other.stop();
}

void SourcesPageTest::aBadValueIsRefusedAndNothingWritten()
{
    GuiFixture fixture;
    MainWindow window(fixture.settings);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    showSettingsPage(window);
    const QByteArray before = fileBytes(fixture.settings.preferencesFile);
    type(&window, "影片主机", "http://dianying.example.net");
    type(&window, "搜索主机", "so.example.net");
    type(&window, "配置地址", "app.example.net/rz1.txt");
    click(&window, "按钮_保存片源");

    QLabel* filmRefusal = control<QLabel>(&window, "提示_影片主机");
    QLabel* configRefusal = control<QLabel>(&window, "提示_配置地址");
    QVERIFY(filmRefusal->isVisible());
    QCOMPARE(filmRefusal->text(), QStringLiteral("主机不带 http://，应像 example.com:8080"));
    QVERIFY(configRefusal->isVisible());
    QCOMPARE(configRefusal->text(), QStringLiteral("不是 http 地址，应以 http:// 或 https:// 开头"));
    QVERIFY(!control<QLabel>(&window, "提示_搜索主机")->isVisible());
    QVERIFY(field(&window, "影片主机")->property("refused").toBool());
    QVERIFY(field(&window, "影片主机")->hasFocus()); // the first refused field, to be put right
    QCOMPARE(field(&window, "影片主机")->accessibleName(),
             QStringLiteral("影片主机（主机不带 http://，应像 example.com:8080）"));
    QCOMPARE(filmRefusal->accessibleName(), QStringLiteral("影片主机的提示：主机不带 http://，应像 example.com:8080"));
    QCOMPARE(label(&window, "片源状态"), QStringLiteral("有填写不对的地方，没有保存。"));
    // Nothing written, nothing in force.
    QCOMPARE(fileBytes(fixture.settings.preferencesFile), before);
    QCOMPARE(window.settings().filmHost, fixture.settings.filmHost);
    QCOMPARE(window.settings().searchHost, fixture.settings.searchHost);
    QCOMPARE(window.libraryPage()->hosts().searchHost, fixture.settings.searchHost);

    // 测试 refuses a bad host the same way, and tests nothing.
    click(&window, "按钮_测试片源");
    QCOMPARE(label(&window, "片源状态"), QStringLiteral("有填写不对的地方，没有测试。"));
    QCOMPARE(label(&window, "结果_列表"), QString());
    QVERIFY(fixture.site->server().requests().empty());

    // Typing again takes the refusal away; a good value is saved.
    type(&window, "影片主机", "dianying.example.net:8080");
    QVERIFY(!filmRefusal->isVisible());
    QVERIFY(!field(&window, "影片主机")->property("refused").toBool());
    type(&window, "配置地址", "https://app.example.net/rz1.txt");
    click(&window, "按钮_保存片源");
    QVERIFY(!configRefusal->isVisible());
    QCOMPARE(label(&window, "片源状态"), QStringLiteral("已保存。"));
    QCOMPARE(window.settings().filmHost, std::string("dianying.example.net:8080"));
    QCOMPARE(readSavedSources(fixture.settings.preferencesFile)[sourceIndex(Source::ConfigUrl)],
             std::string("https://app.example.net/rz1.txt"));
}

// Where pelizo.conf cannot be written, 保存 says so and puts nothing in
// force; what it could not write is not written later either.
void SourcesPageTest::aFileThatCannotBeWrittenSavesNothing()
{
    GuiFixture fixture;
    const QString file = QString::fromStdString(fixture.settings.preferencesFile);
    {
        MainWindow window(fixture.settings);
        window.show();
        showSettingsPage(window);
        // A folder takes the file's place once the window has it: even root cannot write there.
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
        type(&window, "剧集主机", "tv.example.net");
        click(&window, "按钮_保存片源");
        QCOMPARE(label(&window, "片源状态"), QStringLiteral("无法写入 pelizo.conf，没有保存。"));
        QCOMPARE(window.settings().seriesHost, fixture.settings.seriesHost);
        QCOMPARE(window.libraryPage()->hosts().seriesHost, fixture.settings.seriesHost);
        QCOMPARE(label(&window, "来源_剧集主机"), QStringLiteral("未保存"));

        // The file can be written again: the next 保存 writes what the page holds then.
        QVERIFY(QDir().rmdir(file));
        type(&window, "剧集主机", fixture.settings.seriesHost);
        type(&window, "搜索主机", "so.example.net");
        click(&window, "按钮_保存片源");
        QCOMPARE(label(&window, "片源状态"), QStringLiteral("已保存。"));
        QCOMPARE(window.settings().searchHost, std::string("so.example.net"));
        window.preferences()->setSkin(2); // written when the window goes
    }
    const SavedSources saved = readSavedSources(fixture.settings.preferencesFile);
    QCOMPARE(saved[sourceIndex(Source::SearchHost)], std::string("so.example.net"));
    QCOMPARE(saved[sourceIndex(Source::SeriesHost)], fixture.settings.seriesHost);
    QSettings written(file, QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("window/skin")).toInt(), 2);
}

void SourcesPageTest::theEnvironmentWinsOverThePage()
{
    GuiFixture fixture;
    demo::DemoSite other;
    QVERIFY(other.start());
    {
        QSettings file(QString::fromStdString(fixture.settings.preferencesFile), QSettings::IniFormat);
        file.setValue(QStringLiteral("sources/filmHost"), QStringLiteral("saved.example:1"));
    }
    // The environment's values are taken as they are, even where the page would refuse them.
    const std::map<std::string, std::string> environment = {{"PELIZO_FILM_HOST", fixture.site->host("dianying")},
                                                            {"PELIZO_PARSE_PREFIX", "jx.example/jiexi?url="}};
    Settings settings = settingsFrom([&environment](const char* name) {
        const auto found = environment.find(name);
        return found == environment.end() ? std::string() : found->second;
    });
    settings.seriesHost = fixture.settings.seriesHost;
    settings.searchHost = fixture.settings.searchHost;
    settings.configUrl = fixture.settings.configUrl;
    settings.historyFile = fixture.settings.historyFile;
    settings.preferencesFile = fixture.settings.preferencesFile;
    applySavedSources(settings, readSavedSources(settings.preferencesFile));
    QCOMPARE(settings.filmHost, fixture.site->host("dianying"));
    QCOMPARE(settings.savedSources[sourceIndex(Source::FilmHost)], std::string("saved.example:1"));

    MainWindow window(settings);
    window.show();
    showSettingsPage(window);
    QLineEdit* film = field(&window, "影片主机");
    QVERIFY(!film->isEnabled()); // greyed: the page cannot change it
    QCOMPARE(film->text(), QString::fromStdString(fixture.site->host("dianying")));
    QCOMPARE(label(&window, "来源_影片主机"), QStringLiteral("环境变量"));
    QVERIFY(film->toolTip().contains(QStringLiteral("PELIZO_FILM_HOST")));
    QVERIFY(film->toolTip().contains(QStringLiteral("saved.example:1")));
    QVERIFY(film->accessibleDescription().startsWith(QStringLiteral("环境变量")));

    type(&window, "剧集主机", other.host("tv"));
    click(&window, "按钮_保存片源");
    QCOMPARE(label(&window, "片源状态"), QStringLiteral("已保存。"));
    // The file keeps what it held for the film host; the environment stays in force.
    const SavedSources saved = readSavedSources(settings.preferencesFile);
    QCOMPARE(saved[sourceIndex(Source::FilmHost)], std::string("saved.example:1"));
    QCOMPARE(saved[sourceIndex(Source::SeriesHost)], other.host("tv"));
    QCOMPARE(window.settings().filmHost, fixture.site->host("dianying"));
    QCOMPARE(window.settings().origin(Source::FilmHost), SourceOrigin::Environment);
    QCOMPARE(window.settings().parsePrefix, std::string("jx.example/jiexi?url="));
    QVERIFY(!control<QLabel>(&window, "提示_解析前缀")->isVisible());
    QCOMPARE(window.libraryPage()->hosts().filmHost, fixture.site->host("dianying"));
    QCOMPARE(window.libraryPage()->hosts().seriesHost, other.host("tv"));
    QVERIFY(!film->isEnabled());
    QCOMPARE(film->text(), QString::fromStdString(fixture.site->host("dianying")));

    // Whatever reaches the window, the environment's value stands.
    SavedSources forced;
    forced[sourceIndex(Source::FilmHost)] = "forced.example";
    window.applySources(forced);
    QCOMPARE(window.settings().filmHost, fixture.site->host("dianying"));
    QCOMPARE(window.settings().seriesHost, std::string("tv.localhost:18080"));
    other.stop();
}

// QSettings writes what the window saves; the reader without Qt that
// pelizo-cli and the next start use reads back the same, however the
// values had to be quoted or escaped.
void SourcesPageTest::whatTheWindowWritesTheCliReads()
{
    QTemporaryDir scratch;
    const std::string file = scratch.path().toStdString() + "/pelizo.conf";
    SavedSources values;
    values[sourceIndex(Source::FilmHost)] = "a.example:8080";
    values[sourceIndex(Source::SeriesHost)] = " x,y;z=\"q\" \\ #t ";
    values[sourceIndex(Source::SearchHost)] = "@at";
    values[sourceIndex(Source::ConfigUrl)] = "http://a.example/x;y,z?u=v&w=\"1\"";
    values[sourceIndex(Source::ParsePrefix)] = "http://jx.example/jiexi/5.html?url=";
    {
        Preferences preferences(file);
        QVERIFY(!preferences.inMemory());
        preferences.setSkin(3);
        QVERIFY(preferences.setSources(values));
        QCOMPARE(readSavedSources(file), values); // at once, before the preferences go
        preferences.setCategory(1);
    }
    QCOMPARE(readSavedSources(file), values);
    QSettings written(QString::fromStdString(file), QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("window/skin")).toInt(), 3);
    {
        Preferences preferences(file);
        SavedSources fewer = values;
        fewer[sourceIndex(Source::SeriesHost)].clear();
        QVERIFY(preferences.setSources(fewer));
        QCOMPARE(readSavedSources(file), fewer);
    }
    written.sync();
    QVERIFY(!written.contains(QStringLiteral("sources/seriesHost")));
    QCOMPARE(written.value(QStringLiteral("library/category")).toInt(), 1);
}

// The panel stands to the right of the described controls, inside the page
// at the size the window takes for it, and names every control.
void SourcesPageTest::fitsBesideTheDescribedControlsWithNames()
{
    GuiFixture fixture;
    MainWindow window(fixture.settings);
    window.show();
    showSettingsPage(window);
    QCOMPARE(window.size(), QSize(745, 400 + window.tabBarRoom()));
    SourcesPanel* panel = window.settingsPage()->sourcesPanel();
    QVERIFY(panel->isVisible());
    const QRect inWindow(panel->mapTo(&window, QPoint(0, 0)), panel->size());
    QVERIFY2(window.rect().contains(inWindow), "the panel leaves the window");
    QVERIFY(window.settingsPage()->rect().contains(panel->geometry()));
    for (const char* name : {"_标签3", "标签_当前版本", "标签_最新版本", "分割2", "标签_版本刷新", "透明标签6", "C1",
                             "C2", "观看记录设置", "记录观看历史", "清除全部记录"}) {
        QWidget* described = control<QWidget>(window.settingsPage(), name);
        QVERIFY2(!described->geometry().intersects(panel->geometry()), name);
    }
    for (QWidget* child : panel->findChildren<QWidget*>()) {
        QVERIFY2(panel->rect().contains(child->geometry()), qPrintable(child->objectName()));
        QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->objectName()));
    }
    QVERIFY(!panel->accessibleName().isEmpty());
    QCOMPARE(namelessFocusables(&window), QStringList());
}

PELIZO_GUI_TEST_MAIN(SourcesPageTest)
#include "sources_page_test.moc"
