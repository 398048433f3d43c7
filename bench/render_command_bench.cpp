// The whole render of an 8K picture from the shell, `tftsim-render --size native --speed 16
// IN.png OUT.png`, against the model's own run of the same picture on the same threads.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/engine.h"
#include "core/model_setting.h"
#include "core/picture_planes.h"
#include "median.h"
#include "photograph_like.h"
#include "pictures/picture_file.h"

extern char** environ;

namespace tftsim {
namespace {

// The program of that name in this program's folder.
std::string programBeside(const char* name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

struct CommandTimes {
  double wall = 0;
  double cpu = 0;  // user and system, of every thread
  bool ok = false;
};

CommandTimes runCommand(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto begin = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return {};
  CommandTimes times;
  times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec * 1e-6; };
  times.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  times.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return times;
}

// Each iteration runs the command and the engine on the same 7680 x 4320 picture, in turns, on
// the clock, at every hardware thread. Counters, medians over the iterations: `command_to_model`
// the command's time over the model's (at most 2 is the goal), `command_s` and `model_s` the two
// times, `command_cores` the command's processor time over its time on the clock.
void BM_RenderCommand8kAgainstModel(benchmark::State& bench) {
  const int threads = Engine::machineThreads();
  const PicturePlanes source = photographLike({7680, 4320});
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tftsim-render-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder, error);
  const std::string input = (folder / "8k.png").string();
  const std::string output = (folder / "out.png").string();
  {
    const std::vector<std::uint8_t> png = pictureFileBytes(source, PictureFileType::Png);
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  const std::vector<std::string> command{
      programBeside("tftsim-render"), "--size",  "native", "--speed", "16", "--threads",
      std::to_string(threads),        "--quiet", input,    output};
  ModelSetting setting;
  setting.motion.speed = 16;
  Engine& engine = modelEngine();
  PictureRendering rendering;
  engine.run(source, setting, rendering, {{}, threads});
  std::vector<double> ratios, commandTimes, modelTimes, cores;
  bool commandFirst = true;
  for (auto _ : bench) {
    auto model = [&] {
      const auto begin = std::chrono::steady_clock::now();
      engine.run(source, setting, rendering, {{}, threads});
      benchmark::DoNotOptimize(rendering.perceived.levels().data());
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    double modelTime = 0;
    if (!commandFirst) modelTime = model();
    const CommandTimes times = runCommand(command);
    if (commandFirst) modelTime = model();
    commandFirst = !commandFirst;
    if (!times.ok) {
      bench.SkipWithError("tftsim-render failed");
      break;
    }
    ratios.push_back(times.wall / modelTime);
    commandTimes.push_back(times.wall);
    modelTimes.push_back(modelTime);
    cores.push_back(times.cpu / times.wall);
  }
  std::filesystem::remove_all(folder, error);
  if (ratios.empty()) return;
  bench.counters["command_to_model"] = median(ratios);
  bench.counters["command_s"] = median(commandTimes);
  bench.counters["model_s"] = median(modelTimes);
  bench.counters["command_cores"] = median(cores);
}
BENCHMARK(BM_RenderCommand8kAgainstModel)->Iterations(5)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tftsim
