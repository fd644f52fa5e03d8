// A plain driver for a fuzz target, for builds without libFuzzer: feeds each
// given file and COUNT mutants of it (bits flipped, bytes changed, inserted,
// removed or repeated, the file cut short) to LLVMFuzzerTestOneInput, and
// reports the number of inputs and the slowest one. Deterministic: the same
// files and count give the same inputs. When an input crashes the process it
// is saved as "crash-input" in the current folder first; one that takes more
// than 20 seconds of processor time is saved as "timeout-input" and ends the run.
//
//   mutate-<target> COUNT FILE...
//   LUMIVO_MUTANT=N mutate-<target> COUNT FILE   saves mutant N as "mutant-N" only
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::uint8_t> current; // the input being run, for the crash handler

void saveCurrent(int signal) {
    const int fd = ::open("crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        (void)!::write(fd, current.data(), current.size());
        ::close(fd);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void saveSlow(int) {
    const int fd = ::open("timeout-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        (void)!::write(fd, current.data(), current.size());
        ::close(fd);
    }
    ::_exit(3);
}

std::vector<std::uint8_t> mutant(const std::vector<std::uint8_t>& seed, std::mt19937_64& random) {
    std::vector<std::uint8_t> data = seed;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !data.empty(); ++e) {
        const std::size_t at = random() % data.size();
        switch (random() % 7) {
        case 0:
            data[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            break;
        case 1:
            data[at] = static_cast<std::uint8_t>(random());
            break;
        case 2:
            data[at] = std::array<std::uint8_t, 4>{0x00, 0xFF, 0x7F, 0x80}[random() % 4];
            break;
        case 3:
            data.insert(data.begin() + static_cast<long>(at), static_cast<std::uint8_t>(random()));
            break;
        case 4:
            data.erase(data.begin() + static_cast<long>(at));
            break;
        case 5:
            data.resize(at);
            break;
        default: {
            const std::size_t length = std::min<std::size_t>(1 + random() % 16, data.size() - at);
            std::vector<std::uint8_t> piece(data.begin() + static_cast<long>(at),
                                            data.begin() + static_cast<long>(at + length));
            data.insert(data.begin() + static_cast<long>(random() % data.size()), piece.begin(),
                        piece.end());
        }
        }
    }
    return data;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s COUNT FILE...\n", argv[0]);
        return 2;
    }
    const long count = std::atol(argv[1]);
    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
        std::signal(s, saveCurrent);
    }
    std::signal(SIGPROF, saveSlow);
    const char* wanted = std::getenv("LUMIVO_MUTANT");
    long runs = 0;
    double slowest = 0;
    std::string slowestName;
    for (int f = 2; f < argc; ++f) {
        std::ifstream in(argv[f], std::ios::binary);
        const std::vector<std::uint8_t> seed((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
        std::mt19937_64 random(static_cast<std::uint64_t>(f) * 7919u + seed.size());
        for (long i = 0; i <= count; ++i) {
            current = i == 0 ? seed : mutant(seed, random);
            if (wanted) {
                if (i == std::atol(wanted)) {
                    std::ofstream("mutant-" + std::to_string(i), std::ios::binary)
                        .write(reinterpret_cast<const char*>(current.data()),
                               static_cast<std::streamsize>(current.size()));
                    return 0;
                }
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            itimerval limit{};
            limit.it_value.tv_sec = 20;
            ::setitimer(ITIMER_PROF, &limit, nullptr);
            LLVMFuzzerTestOneInput(current.data(), current.size());
            limit.it_value.tv_sec = 0;
            ::setitimer(ITIMER_PROF, &limit, nullptr);
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (took > slowest) {
                slowest = took;
                std::ostringstream name;
                name << argv[f] << " #" << i;
                slowestName = name.str();
            }
            ++runs;
        }
    }
    std::printf("%ld inputs, none crashed; slowest %.3f s (%s)\n", runs, slowest,
                slowestName.c_str());
    return 0;
}
