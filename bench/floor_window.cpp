// The floor of the start-up benchmark: the least a program can do to show
// what Pelizo's first grid shows. A bare Qt Widgets window of 745x873, and
// the same 37 requests made with plain libcurl (the configuration file, the
// first listing page and its 35 posters, six at a time), nothing decoded or
// drawn. It prints one line to stderr once the window is on screen and the
// last poster is in, and runs until it is closed or killed.
//
//   pelizo-floor CONFIG_URL LISTING_URL
#include <QApplication>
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

// Every poster address of the listing page, in order.
std::vector<std::string> posterUrls(const std::string& page)
{
    std::vector<std::string> urls;
    for (size_t at = page.find("/poster/"); at != std::string::npos; at = page.find("/poster/", at + 1)) {
        const size_t begin = page.rfind("http://", at);
        const size_t end = page.find(".png", at);
        if (begin != std::string::npos && end != std::string::npos)
            urls.push_back(page.substr(begin, end + 4 - begin));
    }
    return urls;
}

int fetchAll(const std::string& configUrl, const std::string& listingUrl)
{
    std::string config, listing;
    curl_easy_perform(request(configUrl, config).get());
    curl_easy_perform(request(listingUrl, listing).get());
    const std::vector<std::string> urls = posterUrls(listing);
    std::unique_ptr<CURLM, Multi> multi(curl_multi_init());
    curl_multi_setopt(multi.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, 6L);
    std::vector<std::string> bodies(urls.size());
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pelizo-floor CONFIG_URL LISTING_URL\n");
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QApplication app(argc, argv);
    QWidget window;
    window.resize(745, 873);
    window.show();

    std::thread fetcher([&] {
        const int posters = fetchAll(argv[1], argv[2]);
        // Reported from the event loop, which runs once the window is shown.
        QMetaObject::invokeMethod(
            &window,
            [posters] {
                std::fprintf(stderr, "floor: window shown and %d posters in\n", posters);
                std::fflush(stderr);
            },
            Qt::QueuedConnection);
    });
    const int code = app.exec();
    fetcher.join();
    return code;
}
