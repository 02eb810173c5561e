// Loaded into a program under test with LD_PRELOAD, to make a call fail as a disk
// error or a busy file would:
//   KOVA_TESTE_FSYNC_FALHA=<folder>    the sync of that folder (its full path, links
//                                      resolved) fails with EIO;
//   KOVA_TESTE_FSYNC_FALHA_DESDE=N     ... only from its Nth sync on (1 by default);
//   KOVA_TESTE_REMOCAO_FALHA=<path>    the removal of that path, spelt as the program
//                                      spells it, fails with EBUSY.
// Every other call is the C library's own.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename F> F propria(const char* nome) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nome));
}

bool remocaoFalha(const char* caminho) {
    const char* alvo = std::getenv("KOVA_TESTE_REMOCAO_FALHA");
    if (!alvo || std::strcmp(alvo, caminho) != 0) return false;
    errno = EBUSY;
    return true;
}

} // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto original = propria<Fsync>("fsync");
    static int vezes = 0;
    const char* pasta = std::getenv("KOVA_TESTE_FSYNC_FALHA");
    struct stat estado {};
    if (pasta && ::fstat(fd, &estado) == 0 && S_ISDIR(estado.st_mode)) {
        char caminho[PATH_MAX];
        const std::string ligacao = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(ligacao.c_str(), caminho, sizeof caminho - 1);
        if (n > 0) {
            caminho[n] = '\0';
            const char* desde = std::getenv("KOVA_TESTE_FSYNC_FALHA_DESDE");
            if (std::strcmp(caminho, pasta) == 0 && ++vezes >= (desde ? std::atoi(desde) : 1)) {
                errno = EIO;
                return -1;
            }
        }
    }
    return original(fd);
}

extern "C" int remove(const char* caminho) {
    using Remove = int (*)(const char*);
    static const auto original = propria<Remove>("remove");
    return remocaoFalha(caminho) ? -1 : original(caminho);
}

extern "C" int unlink(const char* caminho) {
    using Unlink = int (*)(const char*);
    static const auto original = propria<Unlink>("unlink");
    return remocaoFalha(caminho) ? -1 : original(caminho);
}

extern "C" int unlinkat(int pasta, const char* caminho, int opcoes) {
    using Unlinkat = int (*)(int, const char*, int);
    static const auto original = propria<Unlinkat>("unlinkat");
    // A name relative to a folder's descriptor (as a removal of a whole tree gives
    // it) is compared as the folder's path and the name.
    std::string completo = caminho;
    if (caminho[0] != '/' && pasta != AT_FDCWD) {
        char lugar[PATH_MAX];
        const std::string ligacao = "/proc/self/fd/" + std::to_string(pasta);
        const ssize_t n = ::readlink(ligacao.c_str(), lugar, sizeof lugar - 1);
        if (n > 0) completo = std::string(lugar, size_t(n)) + "/" + caminho;
    }
    return remocaoFalha(completo.c_str()) ? -1 : original(pasta, caminho, opcoes);
}
