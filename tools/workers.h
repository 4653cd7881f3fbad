// Batches of numbered tasks spread over worker processes, for the fogliame tools.
//
// Each worker is a process of its own (the library's random source is one per process), takes
// every jobs-th task and reports each one done to the parent: two numbers a task (what it wrote).
// A task that fails (false, after its own message on stderr) ends its worker; the parent then
// asks the others to stop, and each stops after the task it is doing, so no task is left half
// done. On POSIX systems the workers are forked; a system without fork starts the program again
// with the hidden option --worker W/N, which WorkerShare takes out of the command line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace fogliame {

struct TaskReport {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
};

// Runs task(k) for k = 0 .. total-1 with `jobs` workers (in this process when jobs is 1),
// calling `done` in the parent once per finished task, in the order they finish. False when a
// task or a worker failed. `argc`/`argv` are the program's own, for systems that start workers
// by running it again.
bool RunTasks(int argc, char** argv, std::uint32_t total, std::uint32_t jobs,
              const std::function<bool(std::uint32_t k, TaskReport& report)>& task,
              const std::function<void(const TaskReport& report)>& done);

// The share of a worker started by running the program again: (W, N) when the command line holds
// --worker W/N (removed from argc/argv), nullopt otherwise. Such a process runs
// RunWorkerShare instead of its usual work.
struct WorkerShareOf {
  std::uint32_t worker = 0;
  std::uint32_t jobs = 1;
};
std::optional<WorkerShareOf> WorkerShare(int& argc, char** argv);
// Runs tasks worker, worker + jobs, ... and reports them on standard output; the exit code.
int RunWorkerShare(const WorkerShareOf& share, std::uint32_t total,
                   const std::function<bool(std::uint32_t k, TaskReport& report)>& task);

}  // namespace fogliame
