// Decoding speed, one decoder and one file at a time: the program to
// profile (perf, callgrind). bench/run.sh takes its figures from
// compare.py, which times the same entries side by side with Pillow.
//
//   decode_bench [benchmark options]     files from $PIXKIT_BENCH_INPUTS
//
// Each file decode_*.gif of the folder gives the benchmarks <name>/pixkit,
// <name>/wuffs (where Wuffs is built in) and <name>/stb: the entries of
// codecs.h, each reading the file and decoding every frame. The counter
// pixels is the number of pixels of all the file's images, the figure
// every decoder's time is divided into.
#include "codecs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Input {
    std::string name, path;
    long pixels = 0; // of all its images
};

void BM_Decode(benchmark::State &state, const Input *input, BenchDecoder decode) {
    for (auto _ : state) {
        if (decode(input->path.c_str(), nullptr, 0) < 0) {
            state.SkipWithError("the decoder failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * input->pixels);
    state.counters["pixels"] = static_cast<double>(input->pixels);
}

std::vector<Input> LoadInputs(const fs::path &folder) {
    std::vector<Input> inputs;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("decode_", 0) != 0 || entry.path().extension() != ".gif") continue;
        Input input{entry.path().stem().string(), entry.path().string()};
        input.pixels = bench_decode_pixkit(input.path.c_str(), nullptr, 0);
        if (input.pixels <= 0) {
            std::fprintf(stderr, "decode_bench: %s does not decode\n", input.path.c_str());
            std::exit(1);
        }
        inputs.push_back(std::move(input));
    }
    std::sort(inputs.begin(), inputs.end(), [](const Input &a, const Input &b) { return a.name < b.name; });
    return inputs;
}

} // namespace

int main(int argc, char **argv) {
    const char *folder = std::getenv("PIXKIT_BENCH_INPUTS");
    if (folder == nullptr) {
        std::fprintf(stderr, "decode_bench: set PIXKIT_BENCH_INPUTS to the folder of bench/make_inputs.py\n");
        return 2;
    }
    static const std::vector<Input> inputs = LoadInputs(folder);
    for (const Input &input : inputs)
        for (const char *decoder : {"pixkit", "wuffs", "stb"})
            if (BenchDecoder decode = bench_decoder(decoder))
                benchmark::RegisterBenchmark((input.name + "/" + decoder).c_str(), BM_Decode, &input, decode);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
