#include "temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string_view>

namespace tftsim {
namespace {

constexpr std::array kEndingSignals{SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                    SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

constexpr std::string_view kPrefix = "/.tftsim-";

// The table that the handler reads: a few files are written at once, so a fixed number of slots
// of a path each, which no allocation or lock guards. A slot's path is written only while its
// owner has claimed it and before it is live; its version is odd while it is written, so that a
// handler on another thread reading it meanwhile sees that it has not read one whole path.
constexpr int kSlots = 64;
constexpr std::size_t kLongestPath = 4096;

struct Slot {
  std::atomic<bool> claimed{false};
  std::atomic<bool> live{false};
  std::atomic<unsigned> version{0};
  std::atomic<pid_t> owner{0};
  std::array<std::atomic<char>, kLongestPath> path{};
};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<char>::is_always_lock_free &&
                  std::atomic<unsigned>::is_always_lock_free &&
                  std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

std::array<Slot, kSlots> slots;
std::atomic<bool> ending{false};
std::atomic<int> renamesUnderway{0};

void removeListedFiles() noexcept {
  const pid_t self = getpid();
  std::array<char, kLongestPath> path{};
  for (Slot& slot : slots) {
    if (!slot.live.load(std::memory_order_acquire)) {
      continue;
    }
    const unsigned version = slot.version.load(std::memory_order_acquire);
    // A forked child shares the table, not the files.
    if (version % 2 != 0 || slot.owner.load(std::memory_order_relaxed) != self) {
      continue;
    }
    std::size_t length = 0;
    while (length + 1 < path.size()) {
      path[length] = slot.path[length].load(std::memory_order_relaxed);
      if (path[length] == '\0') {
        break;
      }
      ++length;
    }
    path[length] = '\0';
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.version.load(std::memory_order_relaxed) == version &&
        slot.live.load(std::memory_order_relaxed)) {
      ::unlink(path.data());
    }
  }
}

void endWithoutHiddenFiles(int signal) {
  ending.store(true);
  // Renames that another thread holds this signal back for finish first.
  for (int waited = 0; renamesUnderway.load() > 0 && waited < 10000; ++waited) {
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
  removeListedFiles();
  // The default action once this handler returns: the signal is blocked until then.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  raise(signal);
}

sigset_t endingSignals() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) {
    sigaddset(&set, signal);
  }
  return set;
}

void installHandlers() noexcept {
  static const bool installed = [] {
    struct sigaction handler {};
    handler.sa_handler = endWithoutHiddenFiles;
    handler.sa_mask = endingSignals();
    handler.sa_flags = SA_RESTART;
    for (const int signal : kEndingSignals) {
      struct sigaction current {};
      if (sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
          current.sa_handler == SIG_DFL) {
        sigaction(signal, &handler, nullptr);
      }
    }
    return true;
  }();
  static_cast<void>(installed);
}

// The process whose hidden file a name is: .tftsim-PID-N.tmp or .tftsim-PID-N.old.
std::optional<pid_t> writerOf(std::string_view name) {
  const std::string_view start = kPrefix.substr(1);
  if (name.size() <= start.size() + 4 || !name.starts_with(start) ||
      !(name.ends_with(".tmp") || name.ends_with(".old"))) {
    return std::nullopt;
  }
  const std::string_view numbers = name.substr(start.size(), name.size() - start.size() - 4);
  const std::size_t dash = numbers.find('-');
  const auto digitsOnly = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (dash == std::string_view::npos || !digitsOnly(numbers.substr(0, dash)) ||
      !digitsOnly(numbers.substr(dash + 1))) {
    return std::nullopt;
  }
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(numbers.data(), numbers.data() + dash, pid);
  if (error != std::errc() || pid <= 0) {
    return std::nullopt;
  }
  return pid;
}

bool processExists(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string hiddenFileName(const std::string& folder, const char* suffix) {
  static thread_local std::mt19937 random(std::random_device{}());
  return folder + std::string(kPrefix) + std::to_string(getpid()) + "-" +
         std::to_string(random() % 1000000000u) + suffix;
}

RemovedOnSignal::RemovedOnSignal(const std::string& path) noexcept {
  installHandlers();
  if (path.size() >= kLongestPath) {
    return;
  }
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = slots[static_cast<std::size_t>(i)];
    bool unclaimed = false;
    if (!slot.claimed.compare_exchange_strong(unclaimed, true)) {
      continue;
    }
    const unsigned version = slot.version.load(std::memory_order_relaxed);
    slot.version.store(version + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t k = 0; k < path.size(); ++k) {
      slot.path[k].store(path[k], std::memory_order_relaxed);
    }
    slot.path[path.size()].store('\0', std::memory_order_relaxed);
    slot.owner.store(getpid(), std::memory_order_relaxed);
    slot.version.store(version + 2, std::memory_order_release);
    slot.live.store(true, std::memory_order_release);
    slot_ = i;
    return;
  }
}

RemovedOnSignal::~RemovedOnSignal() noexcept {
  if (slot_ >= 0) {
    Slot& slot = slots[static_cast<std::size_t>(slot_)];
    slot.live.store(false);
    slot.claimed.store(false, std::memory_order_release);
  }
}

namespace {

// Another thread's handler is removing the files and ends the process: this thread goes no
// further, as it would not had the signal come to it.
void stopWhenEnding() noexcept {
  if (ending.load()) {
    while (true) {
      pause();
    }
  }
}

}  // namespace

SignalsHeldBack::SignalsHeldBack() noexcept {
  const sigset_t held = endingSignals();
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
  renamesUnderway.fetch_add(1);
  if (ending.load()) {
    renamesUnderway.fetch_sub(1);
    stopWhenEnding();
  }
}

SignalsHeldBack::~SignalsHeldBack() noexcept {
  renamesUnderway.fetch_sub(1);
  stopWhenEnding();
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void removeAbandonedFiles(const std::string& folder) noexcept {
  try {
    static std::mutex mutex;
    static std::set<std::string> cleaned;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!cleaned.insert(folder).second) {
      return;
    }
  } catch (...) {
    return;  // out of memory: the folder is cleaned another time
  }
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  DIR* entries = fdopendir(fd);
  if (entries == nullptr) {
    ::close(fd);
    return;
  }
  const pid_t self = getpid();
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(entries)) {
    const std::optional<pid_t> writer = writerOf(entry->d_name);
    if (!writer || *writer == self || processExists(*writer)) {
      continue;
    }
    struct stat st {};
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == user) {
      unlinkat(fd, entry->d_name, 0);
    }
  }
  closedir(entries);
}

}  // namespace tftsim
