// Loaded into a program under test with LD_PRELOAD: the sync of the one folder that
// KOVA_TESTE_FSYNC_FALHA names (its full path, links resolved) fails with EIO, as a
// disk error would make it fail; every other sync is the C library's own.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto propria = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    const char* pasta = std::getenv("KOVA_TESTE_FSYNC_FALHA");
    struct stat estado {};
    if (pasta && ::fstat(fd, &estado) == 0 && S_ISDIR(estado.st_mode)) {
        char caminho[PATH_MAX];
        const std::string ligacao = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(ligacao.c_str(), caminho, sizeof caminho - 1);
        if (n > 0) {
            caminho[n] = '\0';
            if (std::strcmp(caminho, pasta) == 0) {
                errno = EIO;
                return -1;
            }
        }
    }
    return propria(fd);
}
