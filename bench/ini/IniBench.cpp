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
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "settings/Ini.h"

namespace {
// While set, fsync() returns at once: the save's cost without the wait for the disk.
bool g_skipFsync = false;
} // namespace

// The store's fsync() calls come here (this program's definition is preferred to the C
// library's), so the benchmark can show what the durable replace costs.
extern "C" int fsync(int fd) {
    return g_skipFsync ? 0 : static_cast<int>(::syscall(SYS_fsync, fd));
}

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

// Every key of save with another value of the same length, so that every rewrite changes the
// file and none is left out as unchanged.
std::vector<Setting> Changed(std::vector<Setting> save) {
    for (Setting& s : save)
        if (!s.value.empty())
            s.value.front() = s.value.front() == '0' ? '1' : '0';
    return save;
}

// Arguments: the file size; fsync done or skipped; every value changed at each save (every
// rewrite replaces the file) or the same values again (an exit after which nothing changed,
// where every rewrite is left out).
void BM_Save23Keys(benchmark::State& state) {
    const std::vector<Setting>& save = SaveFor(static_cast<int>(state.range(0)));
    const std::vector<Setting> other = state.range(2) != 0 ? Changed(save) : save;
    g_skipFsync = state.range(1) != 0;
    SaveOnce(save);
    int failures = 0;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        for (const Setting& s : flip ? other : save)
            failures += IniWriteValue(kFile, s.section, s.key, s.value.c_str()) != 0;
    }
    g_skipFsync = false;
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
            found += isText
                         ? IniReadValue(kFile, s.section, s.key, text.data(), kIniText, text.size())
                         : IniReadValue(kFile, s.section, s.key, &number, kIniLong);
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != 23)
        state.SkipWithError("not all 23 keys read back");
}

BENCHMARK(BM_Save23Keys)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"long_send_text", "skip_fsync", "changed"})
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
        const char* arg;
        const char* label;
    } variants[] = {{"/long_send_text:0", "defaults"}, {"/long_send_text:1", "long_send_text"}};
    for (const auto& v : variants) {
        const auto saveOf = [&](const char* fsync, const char* changed) {
            return std::string("BM_Save23Keys") + v.arg + "/skip_fsync:" + fsync +
                   "/changed:" + changed + "/real_time";
        };
        const std::string save = saveOf("0", "1");
        const std::string bare = saveOf("1", "1");
        const std::string same = saveOf("0", "0");
        const std::string load = std::string("BM_Load23Keys") + v.arg + "/real_time";
        if (reporter.Has(save)) {
            std::printf("figure: config_ini_size_%s %.0f bytes\n", v.label, reporter.Bytes(save));
            std::printf("figure: save_23_keys_%s %.3f ms\n", v.label, reporter.Us(save) / 1000.0);
            std::printf("figure: write_one_key_%s %.1f us\n", v.label, reporter.Us(save) / 23.0);
            std::printf("ratio: save_23_keys_%s_of_10ms_budget %.4f\n", v.label,
                        reporter.Us(save) / 10000.0);
        }
        if (reporter.Has(bare))
            std::printf("figure: save_23_keys_without_fsync_%s %.3f ms\n", v.label,
                        reporter.Us(bare) / 1000.0);
        if (reporter.Has(save) && reporter.Has(bare))
            std::printf("ratio: fsync_share_of_save_%s %.2f\n", v.label,
                        1.0 - reporter.Us(bare) / reporter.Us(save));
        if (reporter.Has(same))
            std::printf("figure: save_23_unchanged_keys_%s %.3f ms\n", v.label,
                        reporter.Us(same) / 1000.0);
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
