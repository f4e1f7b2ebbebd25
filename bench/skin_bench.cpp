// Start-up cost of the skin engine: loading its image from memory (headers,
// sections, relocations, imports, the entry point under the emulator) and
// one attach of a skin through its export.
#include "pe/guest_call.h"
#include "pe/host_kernel.h"
#include "pe/module_loader.h"
#include "skin/engine_image.h"
#include "skin/skin_data.h"
#include "skin/skin_engine.h"
#include "skin/skin_host.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace pelizo::pe;
using namespace pelizo::skin;

namespace {

// The skin handed to the engine: the default one, as at start-up.
std::span<const uint8_t> benchSkin() { return skinData(0); }

// The first load and attach of the run, as at start-up: the emulator is
// created and the engine's code translated for the first time.
void BM_SkinEngineFirstLoadAndAttach(benchmark::State& state)
{
    registerSkinHost();
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadSkinEngine());
        benchmark::DoNotOptimize(attachSkin(benchSkin()).answer);
    }
    skinEngine().unload();
}
BENCHMARK(BM_SkinEngineFirstLoadAndAttach)->Iterations(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SkinEngineLoadAndAttach(benchmark::State& state)
{
    registerSkinHost();
    for (auto _ : state) {
        benchmark::DoNotOptimize(skinEngine().load(engineImage()));
        benchmark::DoNotOptimize(attachSkin(benchSkin()).answer);
        state.PauseTiming();
        skinEngine().unload();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SkinEngineLoadAndAttach)->Unit(benchmark::kMicrosecond);

void BM_SkinEngineLoad(benchmark::State& state)
{
    registerSkinHost();
    for (auto _ : state) {
        ModuleLoader loader;
        benchmark::DoNotOptimize(loader.load(engineImage()));
        state.PauseTiming();
        loader.unload();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SkinEngineLoad)->Unit(benchmark::kMicrosecond);

void BM_SkinEngineAttach(benchmark::State& state)
{
    registerSkinHost();
    skinEngine().load(engineImage());
    for (auto _ : state)
        benchmark::DoNotOptimize(attachSkin(benchSkin()).answer);
    skinEngine().unload();
}
BENCHMARK(BM_SkinEngineAttach)->Unit(benchmark::kMicrosecond);

} // namespace
