// The floor of the start-up benchmark: the least a program can do to show
// what Pelizo's first grid shows. A bare Qt Widgets window of 745x873, and
// the same 37 requests made with plain libcurl (the configuration file, the
// first listing page and its 35 posters, six at a time), nothing decoded or
// drawn. It prints one line to stderr once the window is on screen and the
// last poster is in, and runs until it is closed or killed.
//
// With --drawn it also does the least that showing such a grid takes: the 35
// posters decoded at tile size on the fetching thread, then shown with a
// Chinese caption each in a 7x5 grid of labels and painted once. That is a
// second floor, under everything the grid itself shows but the skin, the
// filters, the tabs and the rest of the window.
//
//   pelizo-floor [--drawn] CONFIG_URL LISTING_URL
#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <curl/curl.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Multi {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct Easy {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};

size_t append(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

std::unique_ptr<CURL, Easy> request(const std::string& url, std::string& body)
{
    std::unique_ptr<CURL, Easy> easy(curl_easy_init());
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    return easy;
}

// Every poster address of the listing page, in order. The page gives them
// without a scheme ("//host/poster/N.png"), as the catalogue does.
std::vector<std::string> posterUrls(const std::string& page)
{
    std::vector<std::string> urls;
    for (size_t at = page.find("/poster/"); at != std::string::npos; at = page.find("/poster/", at + 1)) {
        const size_t quote = page.rfind('"', at);
        const size_t end = page.find(".png", at);
        if (quote == std::string::npos || end == std::string::npos)
            continue;
        const std::string url = page.substr(quote + 1, end + 4 - quote - 1);
        urls.push_back(url.starts_with("//") ? "http:" + url : url);
    }
    return urls;
}

int fetchAll(const std::string& configUrl, const std::string& listingUrl, std::vector<std::string>& bodies)
{
    std::string config, listing;
    curl_easy_perform(request(configUrl, config).get());
    curl_easy_perform(request(listingUrl, listing).get());
    const std::vector<std::string> urls = posterUrls(listing);
    std::unique_ptr<CURLM, Multi> multi(curl_multi_init());
    curl_multi_setopt(multi.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, 6L);
    bodies.assign(urls.size(), {});
    std::vector<std::unique_ptr<CURL, Easy>> handles;
    for (size_t i = 0; i < urls.size(); ++i) {
        handles.push_back(request(urls[i], bodies[i]));
        curl_multi_add_handle(multi.get(), handles.back().get());
    }
    int running = 1;
    while (running > 0) {
        curl_multi_perform(multi.get(), &running);
        if (running > 0)
            curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
    }
    int received = 0;
    for (size_t i = 0; i < urls.size(); ++i) {
        received += bodies[i].empty() ? 0 : 1;
        curl_multi_remove_handle(multi.get(), handles[i].get());
    }
    return received;
}

// Pelizo's tiles.
constexpr int kTileWidth = 100, kTileHeight = 130;

QImage decodeAtTileSize(const std::string& body)
{
    QByteArray bytes = QByteArray::fromStdString(body);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    reader.setScaledSize(QSize(kTileWidth, kTileHeight));
    return reader.read();
}

} // namespace

int main(int argc, char** argv)
{
    const bool drawn = argc == 4 && std::string(argv[1]) == "--drawn";
    if (argc != 3 && !drawn) {
        std::fprintf(stderr, "usage: pelizo-floor [--drawn] CONFIG_URL LISTING_URL\n");
        return 2;
    }
    const char* configUrl = argv[argc - 2];
    const char* listingUrl = argv[argc - 1];
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QApplication app(argc, argv);
    QWidget window;
    window.resize(745, 873);
    std::vector<QLabel*> pictures, captions;
    if (drawn) {
        for (int k = 0; k < 35; ++k) {
            const int x = 8 + 105 * (k % 7), y = 60 + 155 * (k / 7);
            pictures.push_back(new QLabel(&window));
            pictures.back()->setGeometry(x, y, kTileWidth, kTileHeight);
            captions.push_back(new QLabel(&window));
            captions.back()->setGeometry(x, y + kTileHeight + 2, kTileWidth, 12);
        }
    }
    window.show();

    std::thread fetcher([&] {
        std::vector<std::string> bodies;
        const int posters = fetchAll(configUrl, listingUrl, bodies);
        std::vector<QImage> images;
        if (drawn)
            for (const std::string& body : bodies)
                images.push_back(decodeAtTileSize(body));
        // Reported from the event loop, which runs once the window is shown.
        QMetaObject::invokeMethod(
            &window,
            [&window, &pictures, &captions, posters, images = std::move(images)] {
                for (size_t k = 0; k < images.size() && k < pictures.size(); ++k) {
                    pictures[k]->setPixmap(QPixmap::fromImage(images[k]));
                    captions[k]->setText(QStringLiteral("第%1部影片").arg(k + 1));
                }
                if (!images.empty())
                    window.repaint();
                std::fprintf(stderr, "floor: window shown and %d posters in\n", posters);
                std::fflush(stderr);
            },
            Qt::QueuedConnection);
    });
    const int code = app.exec();
    fetcher.join();
    return code;
}
