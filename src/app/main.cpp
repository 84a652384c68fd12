// kestrel: the terminal program on its machine. The wiring of backends and front ends comes
// with the command line.
#include <cstdio>

int main() {
    std::puts("kestrel " KESTREL_VERSION);
    return 0;
}
