// The watch history: one row per title, with the episode, line and second the
// user reached, in an SQLite file (WAL, versioned schema). A store is used on
// one thread only; several stores, in several processes, may share a file.
//
// Texts are code page 936, as everywhere in the system; the file holds UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSqlDatabase;

namespace pelizo {

struct HistoryEntry {
    std::string detailUrl; // names the title
    std::string title;
    std::string posterUrl;
    int category = 0;     // 1 film, 2 series
    int source = 0;       // the source's index on the details page
    int episode = 0;      // the episode's row, from 0
    std::string episodeLabel;
    int line = 0;         // the parse line that played, from 0
    double position = 0;  // seconds
    double duration = 0;  // seconds, 0 when unknown
    std::int64_t watchedAt = 0; // seconds since the epoch
};

// Positions in the last 30 s count as watched to the end; in a video of
// under five minutes, the last tenth of it.
inline constexpr double kWatchedToTheEndSeconds = 30;
bool watchedToTheEnd(const HistoryEntry& entry);

class HistoryStore {
public:
    enum class Opened {
        Fresh,       // the file was there and sound, or is new
        MovedAside,  // the file could not be read; it was renamed and a new one begun
        Unavailable, // no file can be had here: history is off
    };
    // The schema this build writes (PRAGMA user_version).
    static constexpr int kSchemaVersion = 2;

    // Opens, or makes, `file`. A file that cannot be opened or is corrupt is
    // renamed to "<file>.broken-<time>" (`movedTo`) and a new one begun.
    static std::unique_ptr<HistoryStore> open(const std::string& file, Opened* how = nullptr,
                                              std::string* movedTo = nullptr);
    // Removes the file and its WAL companions; true when none is left.
    static bool erase(const std::string& file);

    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Writes the title's row, replacing the one before.
    bool save(const HistoryEntry& entry);
    // The most recent first, at most `limit` rows.
    std::vector<HistoryEntry> recent(int limit) const;
    std::optional<HistoryEntry> find(const std::string& detailUrl) const;
    bool remove(const std::string& detailUrl);
    bool clear();
    int count() const;

private:
    explicit HistoryStore(std::string connection);
    bool prepareSchema();
    QSqlDatabase database() const;

    std::string connection_;
};

} // namespace pelizo
