// `kestrel render --tek` of 10,000 vectors: the replay of the stream through the receive path
// into the 4010 interpreter and renderer, and the PBM of the plane, in vectors per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/replay.h"
#include "ui/picture/picture_files.h"
#include "ui/picture/screen_picture.h"

namespace kestrel {
namespace {

constexpr int kVectors = 10000;

void add_point(std::vector<uint8_t>& s, unsigned x, unsigned y) {
    s.push_back(static_cast<uint8_t>(0x20 | (y >> 5)));
    s.push_back(static_cast<uint8_t>(0x60 | (y & 0x1F)));
    s.push_back(static_cast<uint8_t>(0x20 | (x >> 5)));
    s.push_back(static_cast<uint8_t>(0x40 | (x & 0x1F)));
}

// One GS and kVectors + 1 points: a plot of short segments, or vectors across the screen.
std::vector<uint8_t> vectors(bool across) {
    std::vector<uint8_t> s = {0x1B, 0x0C, 0x1D};
    uint32_t seed = 12345;
    for (int i = 0; i <= kVectors; ++i) {
        if (across) {
            seed = seed * 1103515245u + 12345u;
            add_point(s, (seed >> 8) % 1024, (seed >> 20) % 780);
        } else {
            const double t = static_cast<double>(i) / kVectors;
            add_point(s, static_cast<unsigned>(t * 1023),
                      static_cast<unsigned>(390 + 380 * std::sin(t * 40 * M_PI)));
        }
    }
    return s;
}

void BM_RenderTek(benchmark::State& state) {
    const std::vector<uint8_t> stream = vectors(state.range(0) != 0);
    ReplayOptions options;
    options.tek = true;
    for (auto _ : state) {
        Replay replay(options, stream);
        replay.run();
        ScreenPicture plane;
        plane_picture(replay.machine().video(), plane);
        benchmark::DoNotOptimize(pbm_image(plane));
    }
    state.SetItemsProcessed(state.iterations() * kVectors);
    state.SetLabel(state.range(0) ? "vectors across the screen" : "a plot of short segments");
}
BENCHMARK(BM_RenderTek)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrel
