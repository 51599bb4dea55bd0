// The saved messages at a heavy user's scale: a file of 1000 messages (names of 12 bytes, texts
// of 40 to 200 bytes, some CJK, some hex) loaded as the program starts, searched as the manage
// dialog's search box would search it, and saved as a change saves it (fsync included). Runs in a
// fresh directory under the system's temporary directory. The Messages menu and the manage
// dialog at the same scale are bench_messages_ui's.
//
// Besides the harness table it prints "figure: <name> <value> <unit>".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "ThousandMessages.h"
#include "common/MessageList.h"

namespace {

std::string Folder() {
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() /
                          ("tarvex-messages-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

const std::string& SavedFile() {
    static const std::string path = [] {
        const std::string file = Folder() + "/messages.jsonl";
        std::string error;
        ThousandMessages().Save(file, error);
        return file;
    }();
    return path;
}

void BM_Load1000(benchmark::State& state) {
    const std::string& file = SavedFile();
    for (auto _ : state) {
        CMessageList list;
        std::string error;
        list.Load(file, error, nullptr);
        benchmark::DoNotOptimize(list.Count());
    }
}
BENCHMARK(BM_Load1000)->Unit(benchmark::kMillisecond);

void BM_Search1000(benchmark::State& state) {
    const CMessageList list = ThousandMessages();
    for (auto _ : state)
        benchmark::DoNotOptimize(list.Search("Sage 99"));
}
BENCHMARK(BM_Search1000)->Unit(benchmark::kMicrosecond);

void BM_Save1000(benchmark::State& state) {
    const CMessageList list = ThousandMessages();
    const std::string file = Folder() + "/saved.jsonl";
    for (auto _ : state) {
        std::string error;
        benchmark::DoNotOptimize(list.Save(file, error));
    }
}
BENCHMARK(BM_Save1000)->Unit(benchmark::kMillisecond);

// One timed run of what the figure names, in milliseconds.
template <class F> double Milliseconds(F run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const CMessageList list = ThousandMessages();
    std::string error;
    CMessageList loaded;
    std::printf("figure: load_1000_messages %.3f ms\n",
                Milliseconds([&] { loaded.Load(SavedFile(), error, nullptr); }));
    std::printf("figure: search_1000_messages %.3f ms\n",
                Milliseconds([&] { benchmark::DoNotOptimize(list.Search("Sage 99")); }));
    std::printf("figure: save_1000_messages %.3f ms\n",
                Milliseconds([&] { list.Save(Folder() + "/saved.jsonl", error); }));
    std::filesystem::remove_all(Folder());
    benchmark::Shutdown();
    return 0;
}
