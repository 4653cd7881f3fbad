// Batches over worker processes (see workers.h): forked workers on POSIX systems; on Windows the
// program started again with --worker W/N, its reports read from its standard output.
#include "tools/workers.h"

#include "tools/program_path.h"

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
#else
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#undef WINGDIAPI
#undef APIENTRY
#undef CALLBACK
#include <windows.h>  // Required for: CreateProcessW, CreatePipe

#include <string>
#endif

namespace fogliame {
namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

// Whether the parent asked this worker to stop: SIGTERM on POSIX systems; on Windows the parent
// closes the pipe that is the worker's standard input (which also happens when it dies).
bool StopAsked() {
  if (g_stop) return true;
#ifdef _WIN32
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD available = 0;
  if (in != nullptr && in != INVALID_HANDLE_VALUE && GetFileType(in) == FILE_TYPE_PIPE &&
      !PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) &&
      GetLastError() == ERROR_BROKEN_PIPE) {
    return true;
  }
#endif
  return false;
}

// Every task in this process, in order.
bool RunHere(std::uint32_t total, const std::function<bool(std::uint32_t, TaskReport&)>& task,
             const std::function<void(const TaskReport&)>& done) {
  for (std::uint32_t k = 0; k < total; ++k) {
    TaskReport report;
    if (!task(k, report)) return false;
    done(report);
  }
  return true;
}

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
  for (std::uint32_t k = share.worker; k < total && !StopAsked(); k += share.jobs) {
    TaskReport report;
    if (!task(k, report)) return 1;
    std::printf("done %llu %llu\n", static_cast<unsigned long long>(report.a),
                static_cast<unsigned long long>(report.b));
    if (std::fflush(stdout) != 0) return 1;  // a report the parent cannot read is a failure
  }
  return 0;
}

#ifndef _WIN32
bool RunTasks(int, char**, std::uint32_t total, std::uint32_t jobs,
              const std::function<bool(std::uint32_t, TaskReport&)>& task,
              const std::function<void(const TaskReport&)>& done) {
  if (jobs <= 1) return RunHere(total, task, done);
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
#else
namespace {

// The system's reason for the last failure, one line.
std::string LastError() {
  const DWORD code = GetLastError();
  char* text = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string why = n > 0 && text != nullptr ? std::string(text, n) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!why.empty() && (why.back() == '\r' || why.back() == '\n' || why.back() == '.')) {
    why.pop_back();
  }
  return why.empty() ? "system error " + std::to_string(code) : why;
}

// A worker's command line: the program's own as it was started (the system keeps it in UTF-16,
// whatever the code page), with "--worker W/N" right after the program's name, where the C
// runtime's rule ends it: at the closing quote when it starts with one, else at the first blank.
std::wstring WorkerCommandLine(std::uint32_t worker, std::uint32_t jobs) {
  const std::wstring line = GetCommandLineW();
  std::size_t end = 0;
  if (!line.empty() && line[0] == L'"') {
    end = line.find(L'"', 1);
    end = end == std::wstring::npos ? line.size() : end + 1;
  } else {
    end = line.find_first_of(L" \t");
    if (end == std::wstring::npos) end = line.size();
  }
  return line.substr(0, end) + L" --worker " + std::to_wstring(worker) + L"/" +
         std::to_wstring(jobs) + line.substr(end);
}

struct Worker {
  HANDLE process = nullptr;
  HANDLE stop = nullptr;  // the write end of its standard input: closed to ask it to stop
  bool ended = false;
};

}  // namespace

bool RunTasks(int, char**, std::uint32_t total, std::uint32_t jobs,
              const std::function<bool(std::uint32_t, TaskReport&)>& task,
              const std::function<void(const TaskReport&)>& done) {
  if (jobs <= 1) return RunHere(total, task, done);
  const std::wstring program = ProgramPath().wstring();
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // One pipe for every worker's reports (each line is one write, so lines never mix); the
  // parent keeps only its read end.
  HANDLE reports = nullptr, reportsIn = nullptr;
  if (program.empty() || !CreatePipe(&reports, &reportsIn, &inherit, 0)) {
    std::fprintf(stderr, "cannot start workers: %s\n", LastError().c_str());
    return false;
  }
  SetHandleInformation(reports, HANDLE_FLAG_INHERIT, 0);
  // The workers write their messages where this process does.
  HANDLE errors = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &errors,
                  0, TRUE, DUPLICATE_SAME_ACCESS);

  std::vector<Worker> workers;
  for (std::uint32_t w = 0; w < jobs; ++w) {
    HANDLE stopOut = nullptr, stopIn = nullptr;
    if (!CreatePipe(&stopOut, &stopIn, &inherit, 0)) {
      std::fprintf(stderr, "cannot start workers: %s\n", LastError().c_str());
      break;
    }
    SetHandleInformation(stopIn, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = stopOut;
    start.hStdOutput = reportsIn;
    start.hStdError = errors;
    PROCESS_INFORMATION info{};
    std::wstring line = WorkerCommandLine(w, jobs);
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &start, &info);
    const std::string why = started ? std::string() : LastError();
    CloseHandle(stopOut);  // the worker's end: only the worker holds it now
    if (!started) {
      CloseHandle(stopIn);
      std::fprintf(stderr, "cannot start workers: %s\n", why.c_str());
      break;
    }
    CloseHandle(info.hThread);
    workers.push_back({info.hProcess, stopIn, false});
  }
  CloseHandle(reportsIn);  // end of the reports once every worker has ended
  if (errors != nullptr) CloseHandle(errors);

  bool failed = workers.size() < jobs;
  auto stopAll = [&] {
    for (Worker& worker : workers) {
      if (worker.stop != nullptr) CloseHandle(worker.stop);
      worker.stop = nullptr;
    }
  };
  if (failed) stopAll();
  std::string pending;
  char buffer[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(reports, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
    pending.append(buffer, n);
    for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      unsigned long long a = 0, b = 0;
      char tail = 0;
      if (std::sscanf(line.c_str(), "done %llu %llu%c", &a, &b, &tail) == 2) {
        done(TaskReport{a, b});
      } else {
        std::printf("%s\n", line.c_str());  // not a report: the worker's own output, passed on
      }
    }
    // A worker that ended badly stops the others (each after its current task).
    for (Worker& worker : workers) {
      DWORD code = 0;
      if (!worker.ended && WaitForSingleObject(worker.process, 0) == WAIT_OBJECT_0) {
        worker.ended = true;
        if (!(GetExitCodeProcess(worker.process, &code) && code == 0) && !failed) {
          failed = true;
          stopAll();
        }
      }
    }
  }
  CloseHandle(reports);
  for (Worker& worker : workers) {
    DWORD code = 1;
    WaitForSingleObject(worker.process, INFINITE);
    if (!(GetExitCodeProcess(worker.process, &code) && code == 0)) failed = true;
    CloseHandle(worker.process);
  }
  stopAll();
  return !failed;
}
#endif

}  // namespace fogliame
