// The child that the Windows process tests start (Windows has no shell scripts to lean on):
// what it does is its first argument.
//   exit N        ends with code N
//   upper         copies its input to its output in capitals
//   args A B ...  writes each further argument as "[A]"
//   env NAME      writes the variable's value, or "(none)"
//   stderr TEXT   writes TEXT to its error stream
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>

int main(int argc, char** argv) {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 2)
        return 100;
    const char* what = argv[1];
    if (std::strcmp(what, "exit") == 0 && argc == 3)
        return std::atoi(argv[2]);
    if (std::strcmp(what, "upper") == 0) {
        for (int c; (c = std::getchar()) != EOF;)
            std::putchar(std::toupper(c));
        return 0;
    }
    if (std::strcmp(what, "args") == 0) {
        for (int i = 2; i < argc; ++i)
            std::printf("[%s]", argv[i]);
        return 0;
    }
    if (std::strcmp(what, "env") == 0 && argc == 3) {
        const char* value = std::getenv(argv[2]);
        std::fputs(value ? value : "(none)", stdout);
        return 0;
    }
    if (std::strcmp(what, "stderr") == 0 && argc == 3) {
        std::fputs(argv[2], stderr);
        return 0;
    }
    return 100;
}
