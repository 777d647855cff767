/*
 * Starts one program with posix_spawn, its input taken from /dev/null and its output sent to two
 * files, then blocks in wait4 until the kernel hands back its exit status and resource usage.
 * Meanwhile a Deadline runs its own thread, which sleeps on a condition variable and sends SIGKILL
 * if the time limit passes first. The two threads share two flags under one mutex, and leaving the
 * Deadline's scope wakes and joins that thread. On Windows a stub only returns a failure message.
 */
#include "child_process.hpp"

#ifdef _WIN32

namespace quillmark::bench {

ChildRun run_child(const std::vector<std::string>&, const std::string&, const std::string&,
                   double) {
  ChildRun run;
  run.failure = "spawning a measured child is unsupported on this platform";
  return run;
}

}  // namespace quillmark::bench

#else

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace quillmark::bench {
namespace {

// Joins the whole seconds and the microseconds: 2 s and 500000 us give 2.5.
double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Kills the child unless it is reaped first.
class Deadline {
 public:
  Deadline(pid_t pid, double timeout_seconds)
      : thread_([this, pid, timeout_seconds] {
          std::unique_lock<std::mutex> lock(mutex_);
          // With a predicate, wait_for returns the predicate's last value, so false means the time
          // ran out with reaped_ still unset. Spurious wakeups just go back to waiting.
          if (!cv_.wait_for(lock, std::chrono::duration<double>(timeout_seconds),
                            [this] { return reaped_; })) {
            fired_ = true;
            kill(pid, SIGKILL);
          }
        }) {}
  ~Deadline() {
    {
      // Setting the flag under the mutex keeps the waiting thread from missing it between its
      // check and its sleep. The lock is released before the join because that thread needs it to
      // wake up.
      std::lock_guard<std::mutex> lock(mutex_);
      reaped_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  bool fired() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool reaped_ = false;
  bool fired_ = false;
  // Declared last because members are initialised in declaration order and the new thread uses the
  // mutex, the condition variable and the flags at once.
  std::thread thread_;
};

}  // namespace

ChildRun run_child(const std::vector<std::string>& argv, const std::string& stdout_path,
                   const std::string& stderr_path, double timeout_seconds) {
  ChildRun run;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The argument array must end in a null pointer. The other entries point into the strings of
  // argv, which outlive the call.
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawn_error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) {
    // posix_spawn returns the error number instead of setting errno.
    run.failure = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawn_error);
    return run;
  }
  run.started = true;

  int status = 0;
  rusage usage{};
  bool fired = false;
  {
    Deadline deadline(pid, timeout_seconds);
    // A signal caught by this process can interrupt the wait, so EINTR means try again.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    fired = deadline.fired();
  }
  const auto end = std::chrono::steady_clock::now();

  run.timed_out = fired;
  // A child ended by a signal, the deadline's SIGKILL included, has no exit code and reports -1.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.wall_seconds = std::chrono::duration<double>(end - start).count();
  run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.peak_rss_bytes = static_cast<double>(usage.ru_maxrss) * 1024.0;  // kilobytes on Linux
  return run;
}

}  // namespace quillmark::bench

#endif
