// Speed of the hex codec on blocks the size the pages handle, against the "%02X " per byte
// conversion the table replaces; and of the text view's decoding of one block of Chinese and
// Latin text received as UTF-8 and as GBK. Prints the harness table, then one line per figure.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/BlockText.h"
#include "common/HexCodec.h"
#include "text/TextEncoding.h"

namespace {

// The largest block whose hex text fits a page's 204800-character display buffer.
constexpr int kBlockBytes = (204800 - 1) / 3;

std::vector<unsigned char> MakeBlock() {
    std::vector<unsigned char> block(kBlockBytes);
    unsigned state = 12345;
    for (auto& b : block) {
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>(state >> 16);
    }
    return block;
}

const std::vector<unsigned char>& Block() {
    static const std::vector<unsigned char> block = MakeBlock();
    return block;
}

void BM_BytesToHexText(benchmark::State& state) {
    const auto& block = Block();
    std::vector<char> text(3 * block.size() + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BytesToHexText(block.data(), text.data(), kBlockBytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBlockBytes);
}

void BM_SnprintfPerByte(benchmark::State& state) {
    const auto& block = Block();
    std::vector<char> text(3 * block.size() + 1);
    for (auto _ : state) {
        for (int i = 0; i < kBlockBytes; ++i) {
            std::snprintf(text.data() + 3 * i, 4, "%02X ", block[static_cast<std::size_t>(i)]);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBlockBytes);
}

void BM_HexTextToBytesSpacedPairs(benchmark::State& state) {
    const auto& block = Block();
    std::vector<char> text(3 * block.size() + 1);
    const int nLength = BytesToHexText(block.data(), text.data(), kBlockBytes);
    std::vector<unsigned char> bytes((static_cast<std::size_t>(nLength) + 1) / 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            HexTextToBytes(text.data(), bytes.data(), static_cast<std::uint32_t>(nLength)));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * nLength);
}

// Other programs share the machine; the median of several runs keeps one slow run out of the
// figures.
constexpr int kRepetitions = 5;
// A block of text as a GBK device and a UTF-8 one send it: Chinese and Latin characters, about
// 60000 bytes in UTF-8.
std::string MixedText() {
    std::string text;
    while (text.size() < 60000)
        text +=
            "\xE6\xB5\x8B\xE8\xAF\x95 test 123 \xE4\xB8\xAD\xE6\x96\x87\xE6\x95\xB0\xE6\x8D\xAE ";
    return text;
}

const std::string& Utf8Text() {
    static const std::string text = MixedText();
    return text;
}

const std::string& GbkText() {
    static const std::string text = [] {
        std::string gbk;
        AppendEncodedText(TextEncoding::Gbk, Utf8Text().data(), Utf8Text().size(), gbk);
        return gbk;
    }();
    return text;
}

// What the text view does with a UTF-8 block: the log decodes it into its lines. The rate is
// counted in bytes of the UTF-8 text shown, for both encodings alike.
void BM_TextViewUtf8(benchmark::State& state) {
    std::vector<std::string> lines;
    for (auto _ : state) {
        lines.clear();
        LogLinesOf(Utf8Text(), lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Utf8Text().size()));
}

// A GBK block: decoded to UTF-8 by the page, then into lines by the log.
void BM_TextViewGbk(benchmark::State& state) {
    std::vector<std::string> lines;
    std::string decoded;
    for (auto _ : state) {
        decoded.clear();
        AppendDecodedText(TextEncoding::Gbk, GbkText().data(), GbkText().size(), decoded);
        lines.clear();
        LogLinesOf(decoded, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Utf8Text().size()));
}

BENCHMARK(BM_TextViewUtf8)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_TextViewGbk)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_BytesToHexText)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_SnprintfPerByte)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_HexTextToBytesSpacedPairs)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// Keeps each benchmark's median input rate (or its only run's) while the table is printed. The
// table is coloured only on a terminal, so a script reading the figure lines sees no escape codes.
class RateReporter : public benchmark::ConsoleReporter {
public:
    RateReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (run.error_occurred || it == run.counters.end()) {
                continue;
            }
            const bool bMedian =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (bMedian || run.run_type == Run::RT_Iteration) {
                m_gbPerSecond[run.run_name.function_name] = it->second.value / 1e9;
            }
        }
    }

    // 0 for a benchmark that did not run (filtered out, or failed).
    double GbPerSecond(const std::string& name) const {
        const auto it = m_gbPerSecond.find(name);
        return it == m_gbPerSecond.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_gbPerSecond;
};

void PrintFigure(const char* name, double value, const char* unit) {
    if (value > 0.0) {
        std::printf("figure: %s %.3f %s\n", name, value, unit);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double table = reporter.GbPerSecond("BM_BytesToHexText");
    const double printf = reporter.GbPerSecond("BM_SnprintfPerByte");
    const double parse = reporter.GbPerSecond("BM_HexTextToBytesSpacedPairs");
    // The table went through std::cout; the figures must come after all of it.
    std::cout.flush();
    PrintFigure("BytesToHexText", table, "GB/s");
    PrintFigure("snprintf_per_byte", printf, "GB/s");
    PrintFigure("HexTextToBytes_spaced_pairs", parse, "GB/s");
    if (table > 0.0 && printf > 0.0) {
        std::printf("ratio: BytesToHexText_vs_snprintf %.1f\n", table / printf);
    }
    const double utf8 = reporter.GbPerSecond("BM_TextViewUtf8");
    const double gbk = reporter.GbPerSecond("BM_TextViewGbk");
    PrintFigure("textview_decode_utf8", utf8 * 1000.0, "MB/s");
    PrintFigure("textview_decode_gbk", gbk * 1000.0, "MB/s");
    if (utf8 > 0.0 && gbk > 0.0) {
        std::printf("ratio: textview_decode_gbk_vs_utf8 %.2f\n", gbk / utf8);
    }
    return 0;
}
