// The floor of a whole-process run: a program linked as the system's
// programs are that does nothing but start the next one in its place (exec,
// as a hand-over does; no state is passed) until the last, which does the
// given file steps and nothing else.
//   kes_floor HOPS STEP...
// Steps, in order:
//   -r FILE        read FILE whole
//   -w FILE BYTES  create FILE (new: it must not exist) and write BYTES in one write
//   -f             fsync the file written last
//   -d             fdatasync the file written last
//   -D DIR         fsync the directory DIR
//   -m FROM TO     rename FROM to TO
//   -u FILE        remove FILE
//   -M DIR         make the directory DIR
//   -R DIR         remove the (empty) directory DIR
//   -l DIR         read every entry of the directory DIR (as a file list does)
// Exits non-zero at the first step that fails.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::vector<char> out;
    char buf[65536];
    int last = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string op = argv[i];
        auto arg = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kes_floor: %s needs an argument\n", op.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (op == "-r") {
            const int fd = ::open(arg(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return 4;
            for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) data.append(buf, static_cast<size_t>(n));
            ::close(fd);
        } else if (op == "-w") {
            const char* name = arg();
            const size_t bytes = std::strtoull(arg(), nullptr, 10);
            if (last >= 0) ::close(last);
            last = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (last < 0) return 5;
            if (out.size() < bytes) out.resize(bytes, 'x');
            if (bytes > 0 && ::write(last, out.data(), bytes) != static_cast<ssize_t>(bytes)) return 6;
        } else if (op == "-f" || op == "-d") {
            if (last < 0 || (op == "-f" ? ::fsync(last) : ::fdatasync(last)) != 0) return 7;
        } else if (op == "-D") {
            const int fd = ::open(arg(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0) return 8;
            ::close(fd);
        } else if (op == "-m") {
            const char* from = arg();
            if (::rename(from, arg()) != 0) return 9;
        } else if (op == "-u") {
            if (::unlink(arg()) != 0) return 10;
        } else if (op == "-M") {
            if (::mkdir(arg(), 0755) != 0) return 11;
        } else if (op == "-l") {
            DIR* d = ::opendir(arg());
            if (!d) return 13;
            size_t names = 0;
            while (::readdir(d)) ++names;
            ::closedir(d);
            if (names == 0) return 13;
        } else if (op == "-R") {
            if (::rmdir(arg()) != 0) return 12;
        } else {
            std::fprintf(stderr, "kes_floor: unknown step %s\n", op.c_str());
            return 2;
        }
    }
    if (last >= 0) ::close(last);
    return 0;
}
