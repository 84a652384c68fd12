// Received text through the whole main loop into the console: poll, read, the receive hooks,
// the display routine and the console, on the test machine.
#include <benchmark/benchmark.h>

#include <string>

#include "core/program.h"
#include "support/test_machine.h"

namespace kestrel::testing {
namespace {

std::string text_lines(size_t bytes) {
    std::string s;
    const std::string line =
        "The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJKLMNOP\r\n";
    while (s.size() < bytes)
        s += line;
    s.resize(bytes);
    return s;
}

void run_program(const std::string& input, bool visible) {
    TestMachine tm;
    tm.stage_like_a_pty(PortId::J2);
    Program program(tm.machine());
    tm.env.then([&] {
        if (visible) {
            program.record()[Field::ctrl_visible] = 1;
            program.apply_echo_display();
        }
        tm.host(input);
    });
    try {
        program.run();
    } catch (const Halt&) {
    }
}

void BM_ReceiveDisplay(benchmark::State& state) {
    const std::string input = text_lines(4 << 20);
    for (auto _ : state)
        run_program(input, state.range(0) != 0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_ReceiveDisplay)->Arg(0)->Arg(1)->ArgName("visible")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrel::testing
