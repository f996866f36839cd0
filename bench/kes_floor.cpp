// The floor of a whole-process run: a program linked as the system's
// programs are that does nothing but start the next one in its place (exec,
// as a hand-over does) until the last, which reads the given files whole.
//   kes_floor HOPS FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const int hops = std::atoi(argv[1]);
    if (hops > 0) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string next = std::to_string(hops - 1);
        std::vector<char*> args = {const_cast<char*>(self.c_str()), const_cast<char*>(next.c_str())};
        for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execv(self.c_str(), args.data());
        return 3;
    }
    std::string data;
    char buf[65536];
    for (int i = 2; i < argc; ++i) {
        const int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 4;
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) data.append(buf, static_cast<size_t>(n));
        ::close(fd);
    }
    return argc > 2 && data.empty() ? 5 : 0;
}
