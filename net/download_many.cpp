/*
 * Runs several GET transfers at once on one libcurl multi handle, feeding queued addresses into a
 * fixed set of reusable slots. Non-web addresses, and all addresses when libcurl cannot be set up,
 * are answered empty before any transfer starts. The main loop drives the multi handle and reads
 * finished transfers. For each one it restarts the slot with the next waiting address, then
 * reports the result on the calling thread. Cancellation is checked before each report.
 */
#include "net/download_many.h"

#include "net/curl_transfer.h"
#include "text/cancellation.h"

#include <algorithm>
#include <curl/curl.h>
#include <deque>
#include <memory>

namespace pelizo {
namespace {

struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

// One transfer slot: an easy handle reused from one address to the next.
struct Slot {
    EasyHandle easy;
    size_t index = 0;
    std::string body;
    size_t maxBytes = 0;
    // Set by onBody when the body would pass maxBytes; such a transfer counts as failed.
    bool tooLarge = false;
    // True while the easy handle is attached to the multi handle; the final sweep detaches only
    // these.
    bool busy = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* slot = static_cast<Slot*>(user);
    const size_t n = size * count;
    // The whole chunk is refused before the limit is crossed: with 4 MiB minus 10 bytes held, a
    // 16-byte chunk is dropped.
    if (slot->body.size() + n > slot->maxBytes) {
        slot->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    slot->body.append(data, n);
    return n;
}

bool isWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

void prepare(Slot& slot, const std::string& wireUrl, const DownloadManyOptions& options)
{
    CURL* h = slot.easy.get();
    curl_easy_setopt(h, CURLOPT_URL, wireUrl.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_PROXY, ""); // no proxy, whatever the environment says
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl takes whole seconds here: 30000 ms gives 30 s, and anything below 2000 ms gives 1 s,
    // so the idle limit is never switched off.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, options.idleTimeoutMs / 1000));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &slot);
    // Lets a finished transfer, which libcurl reports by easy handle only, be traced back to its
    // slot.
    curl_easy_setopt(h, CURLOPT_PRIVATE, &slot);
    slot.body.clear();
    slot.maxBytes = options.maxBytes;
    slot.tooLarge = false;
}

} // namespace

void downloadMany(const std::vector<std::string>& urls, const std::function<void(size_t, std::string)>& onDone,
                  const std::function<bool()>& cancelled, const DownloadManyOptions& options)
{
    // Initialised once per process; if that fails, every address is reported empty below.
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    const auto stop = [&] { return cancellationRequested() || (cancelled && cancelled()); };

    std::deque<size_t> waiting;
    for (size_t i = 0; i < urls.size(); ++i) {
        if (isWebAddress(urls[i]) && curlReady)
            waiting.push_back(i);
        else if (!stop())
            onDone(i, {});
    }
    if (waiting.empty())
        return;
    MultiHandle multi(curl_multi_init());
    if (!multi) {
        for (size_t i : waiting)
            if (!stop())
                onDone(i, {});
        return;
    }

    // Never more slots than waiting addresses, and at least one: 3 addresses with maxInFlight 6
    // give 3 slots, and maxInFlight 0 gives 1.
    const size_t slotCount = std::min(waiting.size(), static_cast<size_t>(std::max(1, options.maxInFlight)));
    // Declared after multi, so the slots and their easy handles are destroyed before the multi
    // handle is cleaned up.
    std::vector<Slot> slots(slotCount);
    std::vector<std::string> wireUrls(urls.size());
    int running = 0;

    // Puts the next waiting address on an idle slot; false when none is left
    // or no handle can be made.
    const auto startNext = [&](Slot& slot) {
        while (!waiting.empty()) {
            const size_t index = waiting.front();
            waiting.pop_front();
            // A slot keeps its easy handle across addresses; a new one is made only when none
            // exists yet.
            if (!slot.easy)
                slot.easy.reset(curl_easy_init());
            wireUrls[index] = wireAddress(urls[index]);
            if (slot.easy) {
                prepare(slot, wireUrls[index], options);
                slot.index = index;
                if (curl_multi_add_handle(multi.get(), slot.easy.get()) == CURLM_OK) {
                    slot.busy = true;
                    ++running;
                    return true;
                }
            }
            // An address that could not be started is answered empty, and the loop tries the next
            // one on the same slot.
            if (!stop())
                onDone(index, {});
        }
        return false;
    };

    for (Slot& slot : slots)
        startNext(slot);

    while (running > 0 && !stop()) {
        int stillRunning = 0;
        // A failing multi handle ends the loop; the sweep after it reports the rest.
        if (curl_multi_perform(multi.get(), &stillRunning) != CURLM_OK)
            break;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            Slot* slot = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &slot);
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            // Detached before startNext, because the same easy handle is added again for the next
            // address.
            curl_multi_remove_handle(multi.get(), easy);
            --running;
            if (!slot)
                continue;
            slot->busy = false;
            const bool ok = code == CURLE_OK && !slot->tooLarge && status >= 200 && status <= 299;
            // The body is moved out only on success; the slot's buffer is then reset either way
            // before reuse.
            std::string bytes = ok ? std::move(slot->body) : std::string();
            slot->body = std::string();
            const size_t index = slot->index;
            startNext(*slot); // the next transfer starts before this result is worked on
            if (stop())
                break;
            onDone(index, std::move(bytes));
        }
        // Waits until libcurl has activity or 100 ms pass, so the loop does not spin.
        if (running > 0 && !stop())
            curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
    }
    const bool report = !stop(); // the multi handle itself failed: the rest come back empty
    for (Slot& slot : slots)
        if (slot.busy) {
            curl_multi_remove_handle(multi.get(), slot.easy.get());
            if (report)
                onDone(slot.index, {});
        }
    if (report)
        for (size_t i : waiting)
            onDone(i, {});
}

} // namespace pelizo
