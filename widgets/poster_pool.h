// The one pool that fetches and decodes posters, wherever they show: the
// grid's tiles, the search preview, the details page and the rows of the
// watch history. At most kPosterThreads run at once, however many are asked
// for. Each request is made for a place (a picture box, a list, a page of
// tiles); a later request for the same place supersedes it, and a request
// superseded before a thread takes it is dropped unrun. The threads are
// workers (ui_thread.h): when stopWorkers ends them, what still waits is
// dropped, and the poster a thread is decoding is bounded by the limits on a
// poster's file (app/poster_file.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace pelizo {

constexpr std::size_t kPosterThreads = 2;

// One request for a place's poster, as the jobs carry it: copies may travel
// to any thread.
class PosterRequest {
public:
    // A request nothing supersedes.
    PosterRequest() = default;

    bool superseded() const { return dropped_ && dropped_->load(); }
    // Raised once the request is superseded: a transfer made under a
    // CancelScope watching it stops.
    const std::atomic<bool>* flag() const { return dropped_.get(); }

private:
    friend class PosterPlace;
    explicit PosterRequest(std::shared_ptr<const std::atomic<bool>> dropped) : dropped_(std::move(dropped)) {}
    std::shared_ptr<const std::atomic<bool>> dropped_;
};

// A place posters go to, owned by the user-interface thread. Going away, it
// supersedes its last request.
class PosterPlace {
public:
    PosterPlace() = default;
    ~PosterPlace() { drop(); }
    PosterPlace(const PosterPlace&) = delete;
    PosterPlace& operator=(const PosterPlace&) = delete;

    // A new request for this place: the one before it is superseded.
    PosterRequest next();
    // Supersedes the last request, and makes no new one.
    void drop();
    // Whether `request` is this place's last one, and not dropped.
    bool isLatest(const PosterRequest& request) const
    {
        return latest_ && request.dropped_ == latest_ && !latest_->load();
    }

private:
    std::shared_ptr<std::atomic<bool>> latest_;
};

// Runs `job` on one of the pool's threads once one is free, unless `request`
// is superseded by then. While it runs, a transfer it makes stops when the
// request is superseded or the workers are stopped. Jobs start in the order
// they came. From any thread.
void runPosterJob(const PosterRequest& request, std::function<void()> job);

} // namespace pelizo
