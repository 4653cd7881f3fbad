// bench-export: fogliame-export's cost, in the process and as users run it.
//
//   export/demo_bush            grow the demo's bush without GL (GrowPlant: record, replay),
//                               attach its pictures and write the .glb (what the tool does
//                               after start-up; pictures read once before)
//   export/demo_bush/capture    the same without the file: grow, record, replay
//   export/process/start        a fresh fogliame-export that only lists its presets (process
//                               start, no GL)
//   export/process/demo_bush    a fresh fogliame-export writing the demo's bush (no GL)
//   export/process/demo_bush_gl the same through a GL context (export-through-gl: EGL and
//                               llvmpipe, real display lists, pictures read back from GL)
//   export/levels               the demo's bush's levels of detail in the process
//                               (MakePlantLevels with the leaf picture's cut-out), CPU time
//   export/process/demo_bush_lod          a fresh fogliame-export --lod files (no GL)
//   export/process/demo_bush_lod_impostor the same with --impostor (an off-screen GL context,
//                               256 views drawn by llvmpipe)
//   export/process/100_seeds    a fresh fogliame-export --count 100 --jobs 1
//   export/process/100_seeds_2_jobs  the same with --jobs 2, not pinned: both cores
// The processes run pinned to one core (CPU 0), but for the two-job batch, and are timed by wall
// clock and by their CPU time (user + system, reported as the counter cpu_s), since other work
// shares the machine.
// Files go to a private temporary folder. Run in <build>/bin (the demo's pictures).
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <sched.h>  // Required for: CPU_SET (pinning the child)
#include <spawn.h>
#include <sys/resource.h>  // Required for: wait4's rusage
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>  // Required for: O_WRONLY

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "brevra/mesh/mesh.h"
#include "brevra/plants/levels.h"
#include "brevra/plants/plant.h"
#include "tools/plant_tool.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path g_binDir, g_outDir;
std::map<std::string, fogliame::Picture> g_pictures;  // by part name

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; }

// Runs `program` (fogliame-export) with `args` on CPU 0, or on every core when `pin` is false;
// returns its CPU seconds, or -1 on failure.
double RunTool(const std::vector<std::string>& args, bool pin = true,
               const char* program = "fogliame-export") {
  const std::string tool = (g_binDir / program).string();
  std::vector<char*> argv{const_cast<char*>(tool.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  cpu_set_t before;
  sched_getaffinity(0, sizeof before, &before);
  if (pin) sched_setaffinity(0, sizeof one, &one);  // inherited by the child
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  sched_setaffinity(0, sizeof before, &before);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

void ProcessBenchmark(benchmark::State& state, std::vector<std::string> args, bool pin = true,
                      const char* program = "fogliame-export") {
  double cpu = 0;
  for (auto _ : state) {
    const double used = RunTool(args, pin, program);
    if (used < 0) {
      state.SkipWithError("fogliame-export failed");
      return;
    }
    cpu += used;
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_ProcessStart(benchmark::State& state) { ProcessBenchmark(state, {"--list-presets"}); }
void BM_ProcessDemoBush(benchmark::State& state) {
  ProcessBenchmark(state, {"--out", (g_outDir / "process.glb").string()});
}
void BM_ProcessDemoBushThroughGL(benchmark::State& state) {
  ProcessBenchmark(state, {(g_outDir / "through-gl.glb").string()}, true, "export-through-gl");
}
void BM_ProcessLevels(benchmark::State& state) {
  ProcessBenchmark(state, {"--out", (g_outDir / "lod.glb").string(), "--lod", "files"});
}
void BM_ProcessLevelsImpostor(benchmark::State& state) {
  ProcessBenchmark(state,
                   {"--out", (g_outDir / "lodi.glb").string(), "--lod", "files", "--impostor"});
}
void BM_Process100Seeds(benchmark::State& state) {
  ProcessBenchmark(state,
                   {"--out", (g_outDir / "batch.glb").string(), "--count", "100", "--jobs", "1"});
}
void BM_Process100SeedsTwoJobs(benchmark::State& state) {
  ProcessBenchmark(
      state, {"--out", (g_outDir / "batch2.glb").string(), "--count", "100", "--jobs", "2"}, false);
}

void BM_DemoBush(benchmark::State& state) {
  const std::string path = (g_outDir / "bush.glb").string();
  std::size_t triangles = 0;
  for (auto _ : state) {
    brevra::Mesh mesh = brevra::GrowPlant(brevra::FindPlantPreset("demo")->Plant, 0);
    for (brevra::MeshPart& part : mesh.Parts) {
      part.ImageName = g_pictures[part.Name].name;
      part.ImagePng = g_pictures[part.Name].png;
    }
    if (!brevra::MeshWriteGLB(path, mesh)) state.SkipWithError("write failed");
    triangles = brevra::MeshTriangleCount(mesh);
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["bytes"] = static_cast<double>(fs::file_size(path));
}

void BM_Levels(benchmark::State& state) {
  const brevra::Mesh mesh = brevra::GrowPlant(brevra::FindPlantPreset("demo")->Plant, 0);
  const fogliame::Picture& leaf = g_pictures["leaves"];
  brevra::LeafCutout cutout;
  cutout.Width = leaf.width;
  cutout.Height = leaf.height;
  for (std::size_t i = 3; i < leaf.rgba.size(); i += 4) cutout.Alpha.push_back(leaf.rgba[i]);
  std::size_t last = 0;
  for (auto _ : state) {
    const std::vector<brevra::PlantLevel> levels = brevra::MakePlantLevels(mesh, cutout);
    last = brevra::MeshTriangleCount(levels.back().Plant);
  }
  state.counters["lod3_triangles"] = static_cast<double>(last);
}

void BM_DemoBushCapture(benchmark::State& state) {
  for (auto _ : state) {
    brevra::Mesh mesh = brevra::GrowPlant(brevra::FindPlantPreset("demo")->Plant, 0);
    benchmark::DoNotOptimize(mesh.Parts.data());
  }
}

}  // namespace

BENCHMARK(BM_DemoBush)->Name("export/demo_bush")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemoBushCapture)
    ->Name("export/demo_bush/capture")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Levels)->Name("export/levels")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessLevels)
    ->Name("export/process/demo_bush_lod")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ProcessLevelsImpostor)
    ->Name("export/process/demo_bush_lod_impostor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_ProcessStart)
    ->Name("export/process/start")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ProcessDemoBush)
    ->Name("export/process/demo_bush")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ProcessDemoBushThroughGL)
    ->Name("export/process/demo_bush_gl")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Process100Seeds)
    ->Name("export/process/100_seeds")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_Process100SeedsTwoJobs)
    ->Name("export/process/100_seeds_2_jobs")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_binDir = fs::canonical("/proc/self/exe").parent_path();
  std::string temp = (fs::temp_directory_path() / "bench-export-XXXXXX").string();
  if (mkdtemp(temp.data()) == nullptr) return 1;
  g_outDir = temp;
  fs::current_path(g_binDir);  // the demo's pictures

  fedisableexcept(FE_ALL_EXCEPT);
  for (const auto& [role, part] :
       {std::pair{fogliame::Role::Bark, "bark"}, std::pair{fogliame::Role::Leaves, "leaves"}}) {
    std::string why;
    if (!fogliame::LoadPicture(g_binDir, role, g_pictures[part], why)) {
      std::fprintf(stderr, "bench-export: %s: %s\n", fogliame::PictureFile(role), why.c_str());
      return 1;
    }
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(g_outDir);
  return 0;
}
