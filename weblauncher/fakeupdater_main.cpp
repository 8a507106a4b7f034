// A fake updater for the tests: it records what it was started with (its argument array, what
// arrived on its standard input, its own /proc/self/cmdline and /proc/self/environ) into "record"
// beside itself, written whole and then renamed, so a reader sees all of it or nothing.
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string ReadAll(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv)
{
    std::string input;
    char buffer[4096];
    for (ssize_t n; (n = read(0, buffer, sizeof buffer)) != 0;) {
        if (n < 0)
            break;
        input.append(buffer, static_cast<size_t>(n));
    }
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;
    self[n] = '\0';
    const std::string folder = std::string(self).substr(0, std::string(self).rfind('/') + 1);
    const std::string temporary = folder + "record.tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << argc << "\n";
        for (int k = 0; k < argc; ++k)
            out << Hex(argv[k]) << "\n";
        out << Hex(input) << "\n"
            << Hex(ReadAll("/proc/self/cmdline")) << "\n"
            << Hex(ReadAll("/proc/self/environ")) << "\n";
    }
    return std::rename(temporary.c_str(), (folder + "record").c_str()) == 0 ? 0 : 1;
}
