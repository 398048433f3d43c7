#pragma once

// The hidden files that writing leaves beside a target while it works (atomic_write.h): a
// temporary FOLDER/.tftsim-PID-N.tmp that becomes the target, and a second name
// FOLDER/.tftsim-PID-N.old for a file about to be replaced. None may outlive the process:
// - a signal that ends the process (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,
//   SIGUSR2, SIGXCPU, SIGXFSZ) first removes them, then ends it as the signal would have. The
//   handler is set up with the first such file, for each of those signals that the process leaves
//   at its default action; one that the process ignores or handles itself (the interpreter's
//   SIGINT) is left alone. The handler only calls functions that are safe in a signal handler: it
//   removes the names that a fixed table holds;
// - a process ended otherwise (SIGKILL, a power cut) leaves them behind: the next program that
//   writes in the folder removes those of the user's that name a process that no longer exists.

#include <signal.h>

#include <string>

namespace tftsim {

/// A new name for a hidden file of this process in the folder: FOLDER/.tftsim-PID-N followed by
/// the suffix, N random.
std::string hiddenFileName(const std::string& folder, const char* suffix);

/// A hidden file that a signal must remove: while the object lives, a signal that ends the process
/// removes the path (of this process, not of a child it forks). The owner removes or renames the
/// file itself, then lets go of it. A path too long for the table, or one more than the table
/// holds, is not removed on a signal; the next program to write in the folder removes it.
class RemovedOnSignal {
 public:
  explicit RemovedOnSignal(const std::string& path) noexcept;
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
  ~RemovedOnSignal() noexcept;

 private:
  int slot_ = -1;
};

/// Holds back, in this thread, the signals that remove hidden files, while a few renames put a
/// batch of files in place or take it back: those renames are not cut in half. A signal that
/// another thread takes meanwhile waits for them (up to ten seconds) before it removes anything.
/// A signal held back takes effect when the object goes.
class SignalsHeldBack {
 public:
  SignalsHeldBack() noexcept;
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;
  ~SignalsHeldBack() noexcept;

 private:
  sigset_t previous_{};
};

/// Removes the hidden files in the folder that a process that no longer exists left behind:
/// regular files of this user named .tftsim-PID-N.tmp or .tftsim-PID-N.old, PID not a process of
/// this system; a live process's files, and every other file, stay. Once per folder and process;
/// a file that cannot be removed stays.
void removeAbandonedFiles(const std::string& folder) noexcept;

}  // namespace tftsim
