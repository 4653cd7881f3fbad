// Batches over worker processes (see workers.h): forked workers on POSIX systems.
#include "tools/workers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>  // Required for: waitpid
#include <unistd.h>    // Required for: fork, pipe
#endif

namespace fogliame {
namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

}  // namespace

std::optional<WorkerShareOf> WorkerShare(int& argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) != "--worker") continue;
    WorkerShareOf share;
    if (std::sscanf(argv[i + 1], "%u/%u", &share.worker, &share.jobs) != 2 || share.jobs == 0) {
      return std::nullopt;
    }
    for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
    argc -= 2;
    return share;
  }
  return std::nullopt;
}

int RunWorkerShare(const WorkerShareOf& share, std::uint32_t total,
                   const std::function<bool(std::uint32_t, TaskReport&)>& task) {
  std::signal(SIGTERM, OnStop);
  for (std::uint32_t k = share.worker; k < total && !g_stop; k += share.jobs) {
    TaskReport report;
    if (!task(k, report)) return 1;
    std::printf("done %llu %llu\n", static_cast<unsigned long long>(report.a),
                static_cast<unsigned long long>(report.b));
    std::fflush(stdout);
  }
  return 0;
}

#ifndef _WIN32
bool RunTasks(int, char**, std::uint32_t total, std::uint32_t jobs,
              const std::function<bool(std::uint32_t, TaskReport&)>& task,
              const std::function<void(const TaskReport&)>& done) {
  if (jobs <= 1) {
    for (std::uint32_t k = 0; k < total; ++k) {
      TaskReport report;
      if (!task(k, report)) return false;
      done(report);
    }
    return true;
  }
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    std::fprintf(stderr, "cannot start workers: %s\n", std::strerror(errno));
    return false;
  }
  std::vector<pid_t> workers;
  for (std::uint32_t w = 0; w < jobs; ++w) {
    const pid_t pid = ::fork();
    if (pid < 0) {
      std::fprintf(stderr, "cannot start workers: %s\n", std::strerror(errno));
      break;
    }
    if (pid == 0) {
      ::close(pipeFds[0]);
      std::signal(SIGTERM, OnStop);
      for (std::uint32_t k = w; k < total && !g_stop; k += jobs) {
        TaskReport report;
        if (!task(k, report)) std::_Exit(1);
        if (::write(pipeFds[1], &report, sizeof report) != sizeof report) std::_Exit(1);
      }
      std::fflush(nullptr);
      std::_Exit(0);
    }
    workers.push_back(pid);
  }
  ::close(pipeFds[1]);
  bool failed = workers.size() < jobs;
  auto stopAll = [&] {
    for (pid_t pid : workers) {
      if (pid > 0) ::kill(pid, SIGTERM);
    }
  };
  if (failed) stopAll();
  TaskReport report;
  std::size_t got = 0;
  for (;;) {
    const ssize_t n =
        ::read(pipeFds[0], reinterpret_cast<char*>(&report) + got, sizeof report - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (got < sizeof report) continue;
    got = 0;
    done(report);
    // A worker that ended badly stops the others (each after its current task).
    for (pid_t& pid : workers) {
      int status = 0;
      if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -pid;
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) && !failed) {
          failed = true;
          stopAll();
        }
      }
    }
  }
  ::close(pipeFds[0]);
  for (pid_t pid : workers) {
    if (pid <= 0) continue;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) failed = true;
  }
  return !failed;
}
#endif

}  // namespace fogliame
