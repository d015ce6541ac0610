#pragma once

// A thin layer over SQLite's default file system that makes a chosen write,
// sync or truncation fail, as a full disk or a failing disk would. While it
// is installed it is the default for every connection opened.

#include <functional>

namespace testing_support {

class FaultyDisk {
public:
    enum class Fault { IoError, DiskFull };

    FaultyDisk();    // installs itself as the default
    ~FaultyDisk();   // gives the default back
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // From now on, the `n`-th write, sync or truncation (1 = the next one)
    // and every later one fail with `fault`.
    void failFrom(int n, Fault fault = Fault::IoError);
    // From now on, only the `n`-th write, sync or truncation fails.
    void failOnce(int n, Fault fault = Fault::IoError);
    // From now on, every removal of a file fails (until heal()).
    void failRemovals();
    // From now on, every removal of a file is done and then reported as
    // failed, as through a share whose answer is lost (until heal()).
    void loseRemovalAnswers();
    // From now on, every lock let go of or stepped down from is let go and
    // then reported as failed (until heal()).
    void loseUnlockAnswers();
    // From now on, a write that would take a file past `bytes` fails as a
    // full disk, writing nothing (0: no limit); as a folder with room for
    // that much would.
    void roomFor(long long bytes);
    // Everything passes again.
    void heal();
    // Writes, syncs and truncations since failFrom() (including failed ones).
    int steps() const;
    // From now on `hook` runs right after each sync that succeeded, told
    // whether the file synced is a journal (until heal()).
    void afterSync(std::function<void(bool journal)> hook);
};

} // namespace testing_support
