// The cookie merge at growing sizes: time should grow with the number of
// parts, not with its square.
#include "net/http_access.h"

#include <benchmark/benchmark.h>

using namespace pelizo;

namespace {

// `count` old and `count` received parts, half of the received ones renewing
// an old name.
void BM_MergeCookies(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    std::string old, received;
    for (int i = 0; i < count; ++i) {
        old += "o" + std::to_string(i) + "=" + std::to_string(i) + "; ";
        received += (i % 2 ? "o" + std::to_string(i) : "r" + std::to_string(i)) + "=new; ";
    }
    for (auto _ : state) {
        std::string cookies = old;
        std::string fresh = received;
        benchmark::DoNotOptimize(mergeCookies(cookies, fresh));
    }
    state.SetItemsProcessed(state.iterations() * 2 * count);
}
BENCHMARK(BM_MergeCookies)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
