#pragma once
// The lock on the file itself that every read and save of the file layer takes.
#include <chrono>
#include <filesystem>

namespace runtime::file_layer {

enum class lock_kind { shared, exclusive };
enum class lock_result { taken, held, unsupported };

// How long a read or save waits for the file, as SQLite's busy timeout: then it is refused.
inline constexpr std::chrono::milliseconds busy_timeout{5000};

// Takes the lock Kind on the whole file open as Fd, waiting up to busy_timeout for other holders;
// held past it, throws file_in_use naming File. Taken: true, and Waited says whether it had to
// wait (a save may have renamed its file over the name meanwhile). False where the filesystem
// takes no locks.
bool lock_file(int fd, lock_kind kind, const std::filesystem::path& file, bool* waited = nullptr);
// Drops every lock this open file holds on the file.
void unlock_file(int fd);
// An exclusive lock on the whole of Fd's file at once, without waiting (a hidden file's, which
// only its own save ever holds).
lock_result try_lock_whole(int fd);
// Turns the exclusive lock this open file holds on the whole file into a shared one, at once,
// without letting go of it in between (an OFD lock's conversion), as a read that ended a save keeps
// the file until it has read it; RESERVED goes with it.
void downgrade_file(int fd);

}  // namespace runtime::file_layer
