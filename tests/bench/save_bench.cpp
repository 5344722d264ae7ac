// A member's save in place beside a bare durable write in place of the same bytes, for 5 KB, 5 MB
// and 50 MB, in each folder given (mount a tmpfs, an ext4 and a btrfs image and pass a folder on
// each). The save goes through the file layer's public API; a second hard link to the file makes
// it one in place. The bare write opens the file for writing, writes it whole, cuts it, syncs it
// and closes it. Each round saves bytes that differ from the file's; the median of the rounds is
// printed in milliseconds, with the ratio.
//   save_bench DIR...
// The syncs of a save and of a bare write, counted by strace (the bench runs every size; keep to
// one with SAVE_BENCH_SIZES=5000000):
//   SAVE_BENCH_SIZES=5000000 strace -f -c -e trace=pread64,pwrite64,fsync,fdatasync,fallocate save_bench DIR
#include "runtime/files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double ms(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void bare_write(const fs::path& file, const std::string& bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
        ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0) {
        std::perror(file.c_str());
        std::exit(1);
    }
    ::close(fd);
}

std::string bytes_of(std::size_t size, char c)
{
    std::string out;
    out.reserve(size + 32);
    for (std::size_t i = 0; out.size() < size; ++i) out += "titulo" + std::to_string(i) + "=" + c + "\r\n";
    out.resize(size);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: save_bench DIR...\n");
        return 2;
    }
    std::vector<std::size_t> sizes{5000, 5000000, 50000000};
    if (const char* only = std::getenv("SAVE_BENCH_SIZES")) {
        sizes.clear();
        std::istringstream in(only);
        for (std::size_t s; in >> s;) sizes.push_back(s);
    }
    std::printf("%-28s %10s %12s %10s %7s\n", "folder", "bytes", "in place ms", "bare ms", "ratio");
    for (int i = 1; i < argc; ++i) {
        const fs::path dir = argv[i];
        for (const std::size_t size : sizes) {
            const int rounds = size >= 50000000 ? 5 : size >= 5000000 ? 11 : 31;
            const std::string a = bytes_of(size, 'a'), b = bytes_of(size, 'b');
            const fs::path file = dir / "remessa.rem", link = dir / "remessa-link.rem", bare = dir / "bare.rem";
            std::ofstream(file, std::ios::binary | std::ios::trunc) << a;
            std::ofstream(bare, std::ios::binary | std::ios::trunc) << a;
            fs::remove(link);
            fs::create_hard_link(file, link);
            std::vector<double> saved, written;
            for (int r = 0; r < rounds; ++r) {
                const std::string& bytes = r % 2 ? a : b;
                saved.push_back(ms([&] { runtime::replace_file(file, bytes); }));
                written.push_back(ms([&] { bare_write(bare, bytes); }));
            }
            const double s = median(saved), w = median(written);
            std::printf("%-28s %10zu %12.2f %10.2f %7.2f\n", dir.c_str(), size, s, w, s / w);
            std::fflush(stdout);
            fs::remove(file);
            fs::remove(link);
            fs::remove(bare);
        }
    }
    return 0;
}
