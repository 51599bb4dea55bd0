// The settings store at the program's own scale: the shut-down save writes 23 keys,
// one IniWriteValue call (one whole rewrite of config.ini) each, and the start-up load reads them
// back with 23 IniReadValue calls. Runs in a fresh directory under the system's temporary
// directory, on the relative path config.ini, as the program does in its working directory.
//
// Besides the harness table it prints "figure: <name> <value> <unit>" and "ratio: <name> <value>".
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "settings/Ini.h"

namespace {

constexpr const char* kFile = "config.ini";

struct Setting {
    const char* section;
    const char* key;
    std::string value;
};

// The 23 keys in the order of the shut-down save: the view's active index, then each page's
// eleven keys in table order, with the defaults and the given send text.
std::vector<Setting> ProgramSave(const std::string& sendData) {
    std::vector<Setting> save = {{"GeneralSettings", "n_activeIndex", "0"}};
    for (const char* section : {"TcpClientSettings", "UdpSettings"}) {
        const bool udp = std::string(section) == "UdpSettings";
        const Setting page[] = {
            {section, udp ? "m_nUdpType" : "m_TcpType", "0"},
            {section, "m_nPort", "2400"},
            {section, "m_bHexView", "1"},
            {section, "m_bAutoClear", "1"},
            {section, "m_bContinuous", "0"},
            {section, "m_nSendInterval", "100"},
            {section, "m_bAutoAck", "0"},
            {section, "m_bHexSend", "0"},
            {section, "m_bNoView", "0"},
            {section, "m_remoteIp", "127.0.0.1"},
            {section, "m_sendData", sendData},
        };
        save.insert(save.end(), std::begin(page), std::end(page));
    }
    return save;
}

const std::string kLongSendText(60000, 'A'); // the send box's limit; stored cut to one line

const std::vector<Setting>& SaveFor(int variant) {
    static const std::vector<Setting> defaults = ProgramSave("");
    static const std::vector<Setting> longText = ProgramSave(kLongSendText);
    return variant == 0 ? defaults : longText;
}

// Leaves config.ini as the program leaves it after a save, so every benchmark starts from a file
// of the program's size.
void SaveOnce(const std::vector<Setting>& save) {
    if (std::FILE* empty = std::fopen(kFile, "w")) // an empty file: no "Can't open" on the way
        std::fclose(empty);
    for (const Setting& s : save)
        IniWriteValue(kFile, s.section, s.key, s.value.c_str());
}

void BM_Save23Keys(benchmark::State& state) {
    const std::vector<Setting>& save = SaveFor(static_cast<int>(state.range(0)));
    SaveOnce(save);
    int failures = 0;
    for (auto _ : state)
        for (const Setting& s : save)
            failures += IniWriteValue(kFile, s.section, s.key, s.value.c_str()) != 0;
    if (failures != 0)
        state.SkipWithError("IniWriteValue failed");
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(kFile));
}

void BM_Load23Keys(benchmark::State& state) {
    const std::vector<Setting>& save = SaveFor(static_cast<int>(state.range(0)));
    SaveOnce(save);
    std::vector<char> text(kIniLineSize);
    std::int32_t number = 0;
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const Setting& s : save) {
            const bool isText =
                std::string(s.key) == "m_remoteIp" || std::string(s.key) == "m_sendData";
            found += isText ? IniReadValue(kFile, s.section, s.key, text.data(), 0, text.size())
                            : IniReadValue(kFile, s.section, s.key, &number, 4);
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != 23)
        state.SkipWithError("not all 23 keys read back");
}

BENCHMARK(BM_Save23Keys)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("long_send_text")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_Load23Keys)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("long_send_text")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Keeps the fastest real time per iteration of each benchmark, in microseconds, and the file size.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    explicit FigureReporter(OutputOptions options) : ConsoleReporter(options) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const double us =
                run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond  ? 1000.0
                                             : run.time_unit == benchmark::kNanosecond ? 0.001
                                                                                       : 1.0);
            const std::string name = run.benchmark_name();
            auto it = m_us.find(name);
            if (it == m_us.end() || us < it->second)
                m_us[name] = us;
            const auto bytes = run.counters.find("file_bytes");
            if (bytes != run.counters.end())
                m_bytes[name] = bytes->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    bool Has(const std::string& name) const { return m_us.count(name) != 0; }
    double Us(const std::string& name) const { return m_us.at(name); }
    double Bytes(const std::string& name) const {
        return m_bytes.count(name) ? m_bytes.at(name) : 0.0;
    }

private:
    std::map<std::string, double> m_us;
    std::map<std::string, double> m_bytes;
};

// A fresh working directory for the run, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvex-ini-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) {
            std::perror("scratch directory");
            std::exit(1);
        }
        m_path = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

private:
    std::string m_path;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ScratchDir scratch;
    // Colours only on a terminal, so that logs and pipes get plain text.
    FigureReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                    : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const struct {
        const char* suffix;
        const char* label;
    } variants[] = {{"/long_send_text:0/real_time", "defaults"},
                    {"/long_send_text:1/real_time", "long_send_text"}};
    for (const auto& v : variants) {
        const std::string save = std::string("BM_Save23Keys") + v.suffix;
        const std::string load = std::string("BM_Load23Keys") + v.suffix;
        if (reporter.Has(save)) {
            std::printf("figure: config_ini_size_%s %.0f bytes\n", v.label, reporter.Bytes(save));
            std::printf("figure: save_23_keys_%s %.3f ms\n", v.label, reporter.Us(save) / 1000.0);
            std::printf("figure: write_one_key_%s %.1f us\n", v.label, reporter.Us(save) / 23.0);
            std::printf("ratio: save_23_keys_%s_of_10ms_budget %.4f\n", v.label,
                        reporter.Us(save) / 10000.0);
        }
        if (reporter.Has(load)) {
            std::printf("figure: load_23_keys_%s %.3f ms\n", v.label, reporter.Us(load) / 1000.0);
            std::printf("figure: read_one_key_%s %.1f us\n", v.label, reporter.Us(load) / 23.0);
        }
        if (reporter.Has(save) && reporter.Has(load))
            std::printf("ratio: save_over_load_%s %.2f\n", v.label,
                        reporter.Us(save) / reporter.Us(load));
    }
    return 0;
}
