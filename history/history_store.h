// The watch history: one row per title, with the episode, line and second the
// user reached, and the lines' recent attempts (line_record.h), in an SQLite
// file (WAL, versioned schema). A store is used on
// one thread only; several stores, in several processes, may share a file.
//
// Only a damaged file is ever set aside. A file of a later version is read
// and never written; one that cannot be written now (a full disk, a
// read-only file, a lock) is kept as it is.
//
// Texts are code page 936, as everywhere in the system; the file holds UTF-8.
#pragma once

#include "history/line_record.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QString;

namespace pelizo {

struct HistoryEntry {
    std::string detailUrl; // names the title
    std::string title;
    std::string posterUrl;
    int category = 0; // 1 film, 2 series
    int source = 0;   // the source's index on the details page
    int episode = 0;  // the episode's row, from 0
    std::string episodeLabel;
    int line = 0;               // the parse line that played, from 0
    double position = 0;        // seconds
    double duration = 0;        // seconds, 0 when unknown
    std::int64_t watchedAt = 0; // seconds since the epoch
};

// What a row may hold, in characters of code page 936. A longer title or
// episode label is cut; a row whose detail address is longer is not kept,
// and a longer poster address is dropped.
inline constexpr std::size_t kMaxTitleCharacters = 200;
inline constexpr std::size_t kMaxLabelCharacters = 64;
inline constexpr std::size_t kMaxAddressCharacters = 2048;
// No episode is a day long, and no list holds more rows than this.
inline constexpr double kMaxDurationSeconds = 24 * 60 * 60;
inline constexpr int kMaxRowNumber = 100000; // source, episode, line

// A position and a length as a video can have them: finite, not negative,
// under a day, and the position within the length when that is known (a
// second's slack, for rounding). A length of 0 is unknown.
bool plausibleTimes(double position, double duration);

// `text` cut to at most `characters` characters of code page 936.
std::string cutToCharacters(std::string text, std::size_t characters);

// The entry as a row may hold it (texts cut, see above); nothing when it is
// not to be kept at all: an address too long, implausible times, or a
// negative or outlandish row number.
std::optional<HistoryEntry> storableEntry(HistoryEntry entry);

// Positions in the last 30 s count as watched to the end; in a video of
// under five minutes, the last tenth of it.
inline constexpr double kWatchedToTheEndSeconds = 30;
bool watchedToTheEnd(const HistoryEntry& entry);

class HistoryStore {
public:
    enum class Opened {
        Fresh,        // sound, or new: read and written
        MovedAside,   // damaged: renamed with its -wal and -shm, and a new one begun
        LaterVersion, // written by a later version: read, never written
        ReadOnly,     // sound, but not writable now (`fault` says why): read, kept as it is
        Unavailable,  // cannot be had now (`fault` says why); a file there is kept as it is
    };
    // Why a store was not opened for writing, or an operation failed.
    enum class Fault {
        None,
        Refused,  // the entry was not one to keep (see storableEntry)
        Damaged,  // not a database, or it fails its check
        Full,     // the disk is full
        ReadOnly, // the file, its folder or its file system cannot be written
        Locked,   // another program holds the file
        Failed,   // anything else: an I/O error, a file that cannot be opened
    };
    enum class Access {
        ReadWrite, // the program: makes the file, moves a damaged one aside, writes
        ReadOnly,  // a look at the file: nothing made, moved or written
    };
    struct Opening {
        std::unique_ptr<HistoryStore> store; // null: Unavailable
        Opened how = Opened::Unavailable;
        Fault fault = Fault::None;
        std::string movedTo; // where a damaged file went
    };
    // The schema this build writes (PRAGMA user_version).
    static constexpr int kSchemaVersion = 3;

    // Opens `file`; with ReadWrite access, makes it (readable by this user
    // alone) when there is none.
    static Opening open(const std::string& file, Access access = Access::ReadWrite);
    // A store in memory, gone with it.
    static std::unique_ptr<HistoryStore> openInMemory();
    // Removes the file and its WAL companions; true when none is left.
    static bool erase(const std::string& file);

    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    bool writable() const { return writable_; }
    // Writes the title's row, replacing the one before. False, with the
    // reason in lastFault(), when it was refused or could not be written.
    bool save(const HistoryEntry& entry);
    // The most recent first, at most `limit` rows, each within the limits
    // above whatever the file holds.
    std::vector<HistoryEntry> recent(int limit) const;
    std::optional<HistoryEntry> find(const std::string& detailUrl) const;
    bool remove(const std::string& detailUrl);
    // Every row, and every line attempt.
    bool clear();
    int count() const;
    // Adds an attempt, and lets the line's oldest go beyond the bounds of
    // line_record.h. False, with the reason in lastFault(), as save().
    bool saveAttempt(const LineAttempt& attempt);
    // Every attempt kept, the newest first, each within the bounds whatever
    // the file holds; none in a file of a version before them.
    std::vector<LineAttempt> attempts() const;
    Fault lastFault() const { return lastFault_; }

private:
    HistoryStore(std::string connection, bool writable, int version);
    bool prepareSchema();
    bool exec(const char* statement);
    QString selectedColumns() const;

    std::string connection_;
    bool writable_;
    int version_; // the file's schema, as read
    Fault lastFault_ = Fault::None;
};

} // namespace pelizo
